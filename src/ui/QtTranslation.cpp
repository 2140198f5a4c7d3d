/*
 * Loads Qt's Polish qtbase catalogue and installs it on the application, which then owns the
 * translator.
 */
#include "ui/QtTranslation.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace tolvex::ui {

QTranslator* InstallPolishQtTranslation(QApplication& application) {
    auto* translator = new QTranslator(&application);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // Looks in Qt's translations folder for qtbase, then "_", then a Polish locale suffix.
    if (!translator->load(QLocale(QLocale::Polish, QLocale::Poland), QStringLiteral("qtbase"), QStringLiteral("_"),
                          folder)) {
        qWarning("The Polish translation of Qt (qtbase_pl.qm) is not in %s; Qt's own texts stay English.",
                 qPrintable(folder));
        // The translator was never installed, so it is freed here rather than left to the
        // application.
        delete translator;
        return nullptr;
    }
    QApplication::installTranslator(translator);
    return translator;
}

}  // namespace tolvex::ui
