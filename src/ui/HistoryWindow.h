#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QMainWindow>
#include <QTimer>

class QAction;
class QFrame;
class QTableView;

namespace tolvex::app {
class AppCore;
}  // namespace tolvex::app

namespace tolvex::ui {

class HistoryModel;
class LogRows;

// "Połączenia": the access log as a table. On showing it loads the log through logs/temp.log
// (on a thread of its own, behind the loading panel); once loaded, every request logged
// afterwards arrives as a live row, gathered from the connection threads and added in
// batches, at most ten a second; the view opens at the newest row and follows new rows while
// it is at the end.
class HistoryWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit HistoryWindow(app::AppCore& core, QWidget* parent = nullptr);
    ~HistoryWindow() override;

    HistoryModel& Model() { return *model_; }
    bool Loading() const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Inbox;
    void StartLoading();
    void FinishLoading(std::shared_ptr<LogRows> rows, bool failed, bool copyRemoved);
    // "Wyczyść": asks first ("Nie" is the default), then empties the log.
    void AskToClearLog();
    void ClearLog();
    void SetPanelShown(bool shown);
    void CentrePanel();
    void Listen();
    void StopListening();
    void FlushLiveRows();

    app::AppCore& core_;
    HistoryModel* model_ = nullptr;
    QTableView* table_ = nullptr;
    QFrame* panel_ = nullptr;
    QAction* clear_ = nullptr;
    QAction* onTop_ = nullptr;
    QTimer flushTimer_;
    std::shared_ptr<Inbox> inbox_;
    std::thread loader_;
    bool windowShown_ = false;
};

}  // namespace tolvex::ui
