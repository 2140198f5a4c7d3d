#pragma once

#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <functional>

#include "ui/LinkLabel.h"

namespace tolvex::ui {

// The welcome window of a first start ("Tolvex Mirrowind 1.1"): greets the user, says where
// the settings are, and "&Zakończ" marks the configuration as set up (Start=1). However it
// closes, the program then starts normally; it deletes itself.
class WelcomeWizard final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 553;
    static constexpr int kHeight = 401;

    // finishFirstRun: what "Zakończ" marks (it may throw FileError, shown in a box, and the
    // window stays); closed: the normal start, run once when the window closes in any way.
    WelcomeWizard(std::function<void()> finishFirstRun, std::function<void()> closed);

    QPushButton* FinishButton() const { return finishButton_; }
    LinkLabel* MailLink() const { return mailLink_; }
    LinkLabel* SiteLink() const { return siteLink_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Finish();

    const std::function<void()> finishFirstRun_;
    std::function<void()> closed_;
    QPushButton* finishButton_;
    LinkLabel* mailLink_;
    LinkLabel* siteLink_;
};

}  // namespace tolvex::ui
