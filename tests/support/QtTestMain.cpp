// The main() of every UI test program: an offscreen QApplication around the tests.
#include "support/QtTestSupport.h"

int main(int argc, char** argv) { return tolvex::testing::RunQtTests(argc, argv); }
