#pragma once

#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <functional>
#include <string>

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

    // configPath: the DiskPath of config.conf; closed: the normal start, run once when the
    // window closes in any way.
    WelcomeWizard(std::string configPath, std::function<void()> closed);

    QPushButton* FinishButton() const { return finishButton_; }
    LinkLabel* MailLink() const { return mailLink_; }
    LinkLabel* SiteLink() const { return siteLink_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Finish();

    const std::string configPath_;
    std::function<void()> closed_;
    QPushButton* finishButton_;
    LinkLabel* mailLink_;
    LinkLabel* siteLink_;
};

}  // namespace tolvex::ui
