#include "ui/HistoryModel.h"

#include <limits>

#include "ui/CoreText.h"

namespace tolvex::ui {
namespace {

// Qt counts rows in int.
int ClampedCount(std::size_t count) {
    return count > static_cast<std::size_t>(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                             : static_cast<int>(count);
}

}  // namespace

HistoryModel::HistoryModel(QObject* parent) : QAbstractTableModel(parent) {}

int HistoryModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ClampedCount(rows_.Count());
}

int HistoryModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

QVariant HistoryModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || static_cast<std::size_t>(index.row()) >= rows_.Count()) {
        return {};
    }
    return FromCoreText(std::string(app::RowField(rows_.Row(static_cast<std::size_t>(index.row())), index.column())));
}

QVariant HistoryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    static const char* const titles[kColumnCount] = {"IP", "Czas", "Operacja", "Zalog. jako"};
    return section >= 0 && section < kColumnCount ? QString::fromUtf8(titles[section]) : QVariant();
}

void HistoryModel::Replace(app::LogRows rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

void HistoryModel::Append(const std::vector<std::string>& rows) {
    const int first = ClampedCount(rows_.Count());
    const int last = ClampedCount(rows_.Count() + rows.size()) - 1;
    if (rows.empty() || last < first) {
        return;
    }
    beginInsertRows(QModelIndex(), first, last);
    for (const std::string& row : rows) {
        rows_.Append(row);
    }
    endInsertRows();
}

void HistoryModel::Clear() {
    beginResetModel();
    rows_.Clear();
    endResetModel();
}

}  // namespace tolvex::ui
