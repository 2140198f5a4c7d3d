#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <functional>

#include "ui/LinkLabel.h"

namespace tolvex::ui {

// The welcome window of a first start ("Tolvex Mirrowind 1.1"): greets the user, says where
// the settings are, and "&Zakończ" (also Enter) marks the configuration as set up (Start=1).
// However it closes (also Escape), the program then starts normally; it deletes itself. Its
// size is the least of 553 x 401 and what its texts need in the desktop's font.
class WelcomeWizard final : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 553;
    static constexpr int kHeight = 401;

    // finishFirstRun: what "Zakończ" marks, with the router box's choice (it may throw
    // FileError, shown in a box, and the window stays); closed: the normal start, run once when
    // the window closes in any way.
    WelcomeWizard(std::function<void(bool routerPorts)> finishFirstRun, std::function<void()> closed);

    QPushButton* FinishButton() const { return finishButton_; }
    // "Otwieraj port na routerze": ticked, so friends on the internet can reach the server.
    QCheckBox* RouterPortsCheck() const { return routerPortsCheck_; }
    LinkLabel* MailLink() const { return mailLink_; }
    LinkLabel* SiteLink() const { return siteLink_; }

    // Escape: closed like the title bar's button, so the normal start follows.
    void reject() override { close(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Finish();

    const std::function<void(bool)> finishFirstRun_;
    std::function<void()> closed_;
    QPushButton* finishButton_;
    QCheckBox* routerPortsCheck_;
    LinkLabel* mailLink_;
    LinkLabel* siteLink_;
};

}  // namespace tolvex::ui
