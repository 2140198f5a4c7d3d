#pragma once

#include <QTimer>
#include <QDialog>

#include "ui/UpdateCheck.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTextEdit;

namespace tolvex::ui {

// "Informacje": what the program is, the update check, and where to get help. The check runs
// each time its tab is shown; leaving the tab or closing the window cancels it. Enter and
// Escape close it.
class InformationWindow : public QDialog {
    Q_OBJECT
public:
    explicit InformationWindow(QWidget* parent = nullptr);
    ~InformationWindow() override;

    // However it closes (OK, Enter, Escape, the title bar), a running check ends without a box.
    void done(int result) override;

    // What the "Aktualizacja" tab says when the maker's server cannot be reached.
    static QString UnreachableText();

private:
    QWidget* BuildInformationTab();
    QWidget* BuildUpdateTab();
    QWidget* BuildHelpTab();
    void OnTabChanged(int index);
    void StartCheck();
    void ResetUpdateTab();
    void SetVersionLabelsVisible(bool visible);

    QTabWidget* tabs_ = nullptr;
    QWidget* updateTab_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* newVersionCaption_ = nullptr;
    QLabel* newVersion_ = nullptr;
    QLabel* runningVersionCaption_ = nullptr;
    QLabel* runningVersion_ = nullptr;
    QTextEdit* news_ = nullptr;
    QPushButton* download_ = nullptr;
    QTimer progressTimer_;
    UpdateCheck check_;
    int shownTab_ = 0;
    // The maker's server could not be reached: the tab says so and is not checked again.
    bool unreachable_ = false;
    bool leavingUpdateTab_ = false;
};

}  // namespace tolvex::ui
