#include <QApplication>
#include <QTranslator>

#include <gtest/gtest.h>

#include "ui/QtTranslation.h"

namespace tolvex::ui {
namespace {

// Qt's own button texts, as its dialogs and context menus use them, come out Polish.
TEST(QtTranslationTest, QtsOwnTextsArePolish) {
    QTranslator* translator = InstallPolishQtTranslation(*qApp);
    ASSERT_NE(translator, nullptr) << "qtbase_pl.qm missing: install qt6-translations-l10n";
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Anuluj");
    EXPECT_EQ(QCoreApplication::translate("QWidgetTextControl", "&Copy"), "S&kopiuj");
    // The other tests of this program see Qt's texts as they were.
    QCoreApplication::removeTranslator(translator);
    delete translator;
}

}  // namespace
}  // namespace tolvex::ui
