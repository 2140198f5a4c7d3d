/*
 * Checks that HeadlessPresenter writes each message box and notification to its stream as one
 * line, prefixed with the application title and a colon. A multi-line text keeps its own line
 * break. The test also checks that the presenter declines the first-run wizard.
 */
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "app/AppTexts.h"
#include "main/HeadlessPresenter.h"

namespace tolvex {
namespace {

// What the presenter wrote to its stream.
std::string Written(std::FILE* stream) {
    // Flushes and rewinds the temporary file, then reads it back byte by byte to the end.
    std::fflush(stream);
    std::rewind(stream);
    std::string text;
    for (int c; (c = std::fgetc(stream)) != EOF;) {
        text.push_back(static_cast<char>(c));
    }
    return text;
}

TEST(HeadlessPresenterTest, BoxesAndAnnouncementsBecomeUtf8LinesOnTheStream) {
    std::FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    HeadlessPresenter presenter(stream);

    presenter.ShowMessageBox(ApplicationTitle(), "Could not bind socket. Address and port are already in use.",
                             MessageIcon::Error);
    presenter.ShowNotification(ServerStoppedText());
    presenter.ShowMessageBox(ApplicationTitle(), AlreadyRunningText(), MessageIcon::Information);

    EXPECT_EQ(Written(stream),
              "Tolvex Mirrowind: Could not bind socket. Address and port are already in use.\n"
              "Tolvex Mirrowind: Serwer został zatrzymany!\n"
              "Tolvex Mirrowind: Program jest już uruchomiony!\n"
              "Jeżeli brakuje ikonki programu przy zegarze wciśnij CTRL + ALT + DELETE i\n"
              "usuń proces o nazwie Tolvex Mirrowind, a następnie uruchom program ponownie.\n");
    // The headless presenter opens no wizard and reports false.
    EXPECT_FALSE(presenter.OpenFirstRunWizard());
    std::fclose(stream);
}

}  // namespace
}  // namespace tolvex
