#pragma once

#include <QLabel>
#include <QPushButton>
#include <QWidget>

namespace tolvex::ui {

class TrayMenu;

// The program's face on a desktop without a notification area: a small window titled
// "Tolvex Mirrowind" showing the server's state, whose "Menu" button (or a click anywhere in
// it) opens the tray menu. Closing it only minimises it: the server keeps running and
// "Zamknij" in the menu ends the program.
class StatusWindow final : public QWidget {
    Q_OBJECT
public:
    explicit StatusWindow(TrayMenu& menu);

    void ShowState(const QIcon& icon, const QString& text);
    QLabel* StateLabel() const { return stateLabel_; }
    QPushButton* MenuButton() const { return menuButton_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    TrayMenu& menu_;
    QLabel* iconLabel_;
    QLabel* stateLabel_;
    QPushButton* menuButton_;
};

}  // namespace tolvex::ui
