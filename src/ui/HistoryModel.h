#pragma once

#include <deque>
#include <string>
#include <vector>

#include <QAbstractTableModel>

#include "ui/LogRows.h"

namespace tolvex::ui {

// The connection history as a table model: one row per access-log line, cut into the columns
// "IP", "Czas", "Operacja", "Zalog. jako" (a refused login marked so) only when a cell is drawn, so a million rows cost
// their bytes and nothing per cell. The loaded log is kept whole; of the rows added live only
// the newest kMaxLiveRows stay, so a window left open under a flood of requests does not grow
// without end.
class HistoryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kColumnCount = 4;
    static constexpr int kAddressColumn = 0;
    static constexpr int kLoginColumn = 3;
    static constexpr std::size_t kMaxLiveRows = 100000;
    // A cell shows at most this many characters: a path of a megabyte would stall every repaint.
    static constexpr int kMaxCellCharacters = 300;

    explicit HistoryModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void Replace(LogRows rows);
    // New rows at the end, in the order given, announced as one insertion; beyond kMaxLiveRows
    // the oldest live rows go.
    void Append(std::vector<std::string> rows);
    void Clear();

    // How "Zalog. jako" shows a login the server refused.
    static QString RefusedLogin(const QString& login);

private:
    std::string_view Row(std::size_t index) const;

    LogRows rows_;
    std::deque<std::string> liveRows_;
};

}  // namespace tolvex::ui
