#pragma once

class QApplication;
class QTranslator;

namespace tolvex::ui {

// Qt's own texts (the folder chooser, a text field's context menu, the buttons of standard
// dialogs) in Polish, from the catalogue qtbase_pl in Qt's translations folder (Debian:
// qt6-translations-l10n). Call once, after the application object exists. The translator
// installed (the application owns it), or nullptr with a warning on stderr when the catalogue
// is not there: those texts then stay English.
QTranslator* InstallPolishQtTranslation(QApplication& application);

}  // namespace tolvex::ui
