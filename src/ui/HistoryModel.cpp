/*
 * Serves the access history to a table view as four columns over two stores: the LogRows loaded
 * first, then a bounded list of live rows appended afterwards. Row maps a table index to either
 * store, data cuts each cell to kMaxCellCharacters and marks refused logins, and Append keeps
 * liveRows_ within kMaxLiveRows by dropping the oldest live rows, with matching remove and insert
 * notifications. Replace and Clear reset both stores at once.
 */
#include "ui/HistoryModel.h"

#include <algorithm>
#include <limits>

namespace tolvex::ui {
namespace {

// Qt counts rows in int.
int ClampedCount(std::size_t count) {
    // A count above INT_MAX is reported as INT_MAX rather than wrapping to a negative number.
    return count > static_cast<std::size_t>(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                             : static_cast<int>(count);
}

}  // namespace

HistoryModel::HistoryModel(QObject* parent) : QAbstractTableModel(parent) {}

// A flat table: only the invisible root has rows.
int HistoryModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ClampedCount(rows_.Count() + liveRows_.size());
}

int HistoryModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

std::string_view HistoryModel::Row(std::size_t index) const {
    // Indexes below the loaded count read LogRows and the rest read liveRows_, e.g. with 10 loaded
    // rows index 12 is live row 2.
    return index < rows_.Count() ? rows_.Row(index) : std::string_view(liveRows_[index - rows_.Count()]);
}

QVariant HistoryModel::data(const QModelIndex& index, int role) const {
    // Only the display and tooltip roles are answered, and only for rows within rowCount; anything
    // else gets an empty variant.
    if ((role != Qt::DisplayRole && role != Qt::ToolTipRole) || !index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const std::string_view row = Row(static_cast<std::size_t>(index.row()));
    const std::string_view field = RowField(row, index.column());
    // Enough bytes for kMaxCellCharacters characters of up to four bytes each, and a cut one.
    const std::size_t bytes = std::min<std::size_t>(field.size(), kMaxCellCharacters * 4 + 3);
    const QString text = QString::fromUtf8(field.data(), static_cast<qsizetype>(bytes)).left(kMaxCellCharacters);
    // A login the server refused (answered 401) is never shown as if it had logged in.
    const bool refused = index.column() == kLoginColumn && !text.isEmpty() && RowField(row, 4) == "401";
    if (role == Qt::ToolTipRole) {
        // Only refused logins get a tooltip.
        return refused ? QStringLiteral("Logowanie jako „%1” odrzucone: złe hasło lub login.").arg(text) : QVariant();
    }
    return refused ? RefusedLogin(text) : text;
}

QString HistoryModel::RefusedLogin(const QString& login) { return QStringLiteral("✗ %1 (odrzucony)").arg(login); }

QVariant HistoryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    static const char* const titles[kColumnCount] = {"IP", "Czas", "Operacja", "Zalog. jako"};
    // Sections outside 0 to 3 get no title.
    return section >= 0 && section < kColumnCount ? QString::fromUtf8(titles[section]) : QVariant();
}

// A full reset: live rows appended before belong to the old history and go with it.
void HistoryModel::Replace(LogRows rows) {
    beginResetModel();
    rows_ = std::move(rows);
    liveRows_.clear();
    endResetModel();
}

void HistoryModel::Append(std::vector<std::string> rows) {
    // An empty batch sends no notifications.
    if (rows.empty()) {
        return;
    }
    // Of a batch larger than the bound only its newest rows are ever shown.
    if (rows.size() > kMaxLiveRows) {
        // Keeps the batch's last kMaxLiveRows rows, so it alone never goes past the bound.
        rows.erase(rows.begin(), rows.end() - static_cast<std::ptrdiff_t>(kMaxLiveRows));
    }
    const std::size_t dropped =
        liveRows_.size() + rows.size() > kMaxLiveRows ? liveRows_.size() + rows.size() - kMaxLiveRows : 0;
    if (dropped > 0) {
        const int first = ClampedCount(rows_.Count());
        // Live rows sit right after the loaded rows, so the range of removed rows starts at the
        // loaded count.
        beginRemoveRows(QModelIndex(), first, ClampedCount(rows_.Count() + dropped) - 1);
        liveRows_.erase(liveRows_.begin(), liveRows_.begin() + static_cast<std::ptrdiff_t>(dropped));
        endRemoveRows();
    }
    const int first = rowCount();
    const int last = ClampedCount(rows_.Count() + liveRows_.size() + rows.size()) - 1;
    // When the count is already at the int cap the range is empty, and nothing is inserted or
    // stored.
    if (last < first) {
        return;
    }
    beginInsertRows(QModelIndex(), first, last);
    for (std::string& row : rows) {
        liveRows_.push_back(std::move(row));
    }
    endInsertRows();
}

// Both stores are emptied under one reset.
void HistoryModel::Clear() {
    beginResetModel();
    rows_.Clear();
    liveRows_.clear();
    endResetModel();
}

}  // namespace tolvex::ui
