#pragma once

#include <QDialog>

#include "app/Settings.h"

class QCheckBox;
class QRadioButton;
class QSlider;
class QSpinBox;
class QTabWidget;

namespace tolvex::app {
class AppCore;
}  // namespace tolvex::app

namespace tolvex::ui {

class FolderEditor;
class HttpsSettingsTab;

// "Ustawienia": every setting of the program and the shared folders. It opens with the values
// in memory, never the files; "OK" (also Enter) and "Zastosuj" save (AppCore::ApplySettings),
// "Anuluj", Escape and the title bar close without saving.
class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    explicit SettingsDialog(app::AppCore& core, QWidget* parent = nullptr);

    FolderEditor& Folders() { return *folders_; }
    // The controls as values, and back.
    app::SettingsValues Values() const;
    void Show(const app::SettingsValues& values);

    // OK and Enter: saves, and closes only when the save went through.
    void accept() override;
    // Escape and the title bar: closes without saving, after asking when shared folders were
    // added or changed and not saved ("Nie", the default, keeps editing).
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* BuildSettingsTab();
    // Saves; false (with the message shown) when a value was refused or a step failed.
    bool Save();
    void Apply();
    void ShowFingerprint();
    void ShowVisitorAddress();
    void SetTransparencyCaption();

    app::AppCore& core_;
    QTabWidget* tabs_ = nullptr;
    QCheckBox* autostartCheck_ = nullptr;
    QSpinBox* port_ = nullptr;
    QCheckBox* routerPortsCheck_ = nullptr;
    QRadioButton* windowsIcons_ = nullptr;
    QRadioButton* linuxIcons_ = nullptr;
    QCheckBox* messageCheck_ = nullptr;
    QSpinBox* messageTime_ = nullptr;
    QCheckBox* transparencyCheck_ = nullptr;
    QSlider* transparency_ = nullptr;
    QCheckBox* noIPCheck_ = nullptr;
    FolderEditor* folders_ = nullptr;
    HttpsSettingsTab* https_ = nullptr;
};

}  // namespace tolvex::ui
