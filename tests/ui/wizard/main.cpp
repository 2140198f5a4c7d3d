/*
 * Entry point for the wizard UI tests; it hands the arguments to the shared Qt test runner.
 */
#include "support/QtTestSupport.h"

int main(int argc, char** argv) { return tolvex::testing::RunQtTests(argc, argv); }
