/*
 * Shows the server's state in a small top-level window, with an icon and a text set through
 * ShowState. Its Menu button, or a press anywhere in the window, opens the shared TrayMenu.
 * Closing the window only minimises it.
 */
#include "ui/StatusWindow.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QMouseEvent>

#include "app/AppTexts.h"
#include "ui/CoreText.h"
#include "ui/TrayMenu.h"

namespace tolvex::ui {

// Passing no parent makes this a top-level window of its own.
StatusWindow::StatusWindow(TrayMenu& menu) : QWidget(nullptr), menu_(menu) {
    setObjectName(QStringLiteral("statusWindow"));
    setWindowTitle(FromCoreText(app::ApplicationTitle()));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);

    iconLabel_ = new QLabel(this);
    iconLabel_->setObjectName(QStringLiteral("stateIcon"));
    iconLabel_->setFixedSize(32, 32);
    stateLabel_ = new QLabel(this);
    stateLabel_->setObjectName(QStringLiteral("stateLabel"));
    auto* note = new QLabel(QStringLiteral("Ten pulpit nie ma obszaru powiadomień, więc program pokazuje się "
                                           "w tym oknie."),
                            this);
    note->setObjectName(QStringLiteral("noteLabel"));
    note->setWordWrap(true);
    menuButton_ = new QPushButton(QStringLiteral("&Menu"), this);
    menuButton_->setObjectName(QStringLiteral("menuButton"));
    connect(menuButton_, &QPushButton::clicked, this,
            [this] { menu_.OpenAt(menuButton_->mapToGlobal(QPoint(0, menuButton_->height()))); });

    auto* layout = new QGridLayout(this);
    layout->addWidget(iconLabel_, 0, 0, 2, 1, Qt::AlignTop);
    layout->addWidget(stateLabel_, 0, 1);
    layout->addWidget(note, 1, 1);
    layout->addWidget(menuButton_, 2, 1, Qt::AlignRight);
    layout->setColumnStretch(1, 1);
    // Wider when the state's text needs it in the desktop's font.
    setMinimumWidth(340);
}

void StatusWindow::ShowState(const QIcon& icon, const QString& text) {
    setWindowIcon(icon);
    // The pixmap size matches the label's fixed 32×32 size.
    iconLabel_->setPixmap(icon.pixmap(32, 32));
    stateLabel_->setText(text);
}

void StatusWindow::mousePressEvent(QMouseEvent* event) {
    // A press anywhere in the window opens the menu at the cursor's screen position. The event is
    // accepted so no parent handles it.
    menu_.OpenAt(event->globalPosition().toPoint());
    event->accept();
}

void StatusWindow::closeEvent(QCloseEvent* event) {
    // The close is refused, so the window and the program stay alive.
    event->ignore();
    showMinimized();
}

}  // namespace tolvex::ui
