#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QRect>
#include <QWidget>
#include <optional>

#include "ui/NotificationSlide.h"

namespace tolvex::ui {

// The close picture of a notification: a grey cross, orange while the mouse is over it.
// A button, so that assistive technologies can press it ("Zamknij").
class NotificationCloseButton final : public QAbstractButton {
    Q_OBJECT
public:
    explicit NotificationCloseButton(QWidget* parent);
    bool Highlighted() const { return highlighted_; }
    void SetHighlighted(bool highlighted);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    bool highlighted_ = false;
};

// One announcement: a borderless window of 240 x 48, or as much more as its text needs (a big
// font, several lines), that slides in at the bottom right of the screen's free area, rests, slides out and deletes itself. Several may be on screen at
// once, the newest on top; each runs its own clock.
class NotificationPopup final : public QWidget {
    Q_OBJECT
public:
    // The status picture beside the text.
    enum class Kind { Started, Stopped, Info, Warning, Error };

    static constexpr int kWidth = 240;
    static constexpr int kHeight = 48;

    // area: where it rests (the primary screen's available area when empty).
    explicit NotificationPopup(QRect area = {});

    // Prepares the window before it is shown: the text (unless empty), the status picture for
    // the kind, and how long it rests (0: until closed).
    void SetMessage(const QString& text, Kind kind, int seconds);
    // 0: opaque; otherwise opacity 255 minus the low byte of amount, out of 255.
    void SetTransparency(int amount) { transparency_ = amount; }

    const NotificationSlide& Slide() const { return *slide_; }
    QLabel* MessageLabel() const { return messageLabel_; }
    QLabel* StatusPicture() const { return statusPicture_; }
    // Which status picture shows: "started", "stopped", "info", "warning", "error" or "".
    const QString& StatusName() const { return statusName_; }
    NotificationCloseButton* CloseButton() const { return closeButton_; }
    // The top every position uses: 10 pixels above the bottom of the free area.
    int Top() const { return top_; }

    static QRect PrimaryScreenArea();
    // Where the card's title and its rule are drawn, the same at every size of the card.
    static QRect TitleArea();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void ShowStatus(const QString& name);

    QRect area_;
    int top_ = 0;
    NotificationSlide* slide_ = nullptr;
    int transparency_ = 0;
    QString statusName_;
    QLabel* statusPicture_;
    QLabel* messageLabel_;
    NotificationCloseButton* closeButton_;
};

}  // namespace tolvex::ui
