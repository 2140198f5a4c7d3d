#pragma once

#include <functional>
#include <vector>

#include <QString>
#include <QWidget>

#include "app/Settings.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace tolvex::ui {

// The tab "Udostępnianie": the list of shared folders and the editor below it. Selecting a
// row puts the editor into edit mode for that row; "Dodaj" then updates the row in place, or
// appends a new one outside edit mode; "Usuń" removes the row being edited. After either, and
// whenever Reset is called, the editor is back in add mode with empty fields. Passwords show
// as bullets, in the list always, in the field unless "Pokaż" is ticked.
class FolderEditor : public QWidget {
    Q_OBJECT
public:
    // Asks the user for a folder; an empty text when the choice was cancelled.
    using FolderChooser = std::function<QString(QWidget* parent)>;

    explicit FolderEditor(QWidget* parent = nullptr);

    void SetRows(const std::vector<app::SharedFolderRow>& rows);
    std::vector<app::SharedFolderRow> Rows() const;
    void Reset();

    bool EditMode() const { return editMode_; }
    int EditIndex() const { return editIndex_; }

    // The system's folder chooser titled "Wybieranie folderu", starting at ChooserStart.
    static QString ChooseFolder(QWidget* parent);
    // The desktop folder, or the home folder where there is no desktop folder.
    static QString ChooserStart();
    // The hint below shows a link at this address ("http://192.168.1.5:8080/"; "" when unknown).
    void SetVisitorAddress(const QString& address);
    // Without HTTPS a login typed is warned about: it would cross the network readable.
    void SetHttpsOn(bool on);
    void SetFolderChooser(FolderChooser chooser) { chooser_ = std::move(chooser); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnSelectionChanged();
    void Add();
    void Remove();
    void Browse();
    void ShowLoginWarning();

    QTreeWidget* list_ = nullptr;
    QLineEdit* path_ = nullptr;
    QLineEdit* linkName_ = nullptr;
    QLineEdit* login_ = nullptr;
    QLineEdit* password_ = nullptr;
    QLabel* help_ = nullptr;
    QLabel* loginWarning_ = nullptr;
    bool httpsOn_ = false;
    bool editMode_ = false;
    int editIndex_ = 0;
    FolderChooser chooser_ = &FolderEditor::ChooseFolder;
};

}  // namespace tolvex::ui
