#pragma once

#include <string>
#include <vector>

#include <QAbstractTableModel>

#include "app/LogRows.h"

namespace tolvex::ui {

// The connection history as a table model: one row per access-log line, cut into the columns
// "IP", "Czas", "Operacja", "Zalog. jako" only when a cell is drawn, so a million rows cost
// their bytes and nothing per cell.
class HistoryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kColumnCount = 4;

    explicit HistoryModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void Replace(app::LogRows rows);
    // New rows at the end, in the order given, announced as one insertion.
    void Append(const std::vector<std::string>& rows);
    void Clear();

private:
    app::LogRows rows_;
};

}  // namespace tolvex::ui
