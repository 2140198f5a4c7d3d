/*
 * Fills every slot from the table's defaults. Flag turns the stored integer into on or off
 * according to the row.
 */
#include "config/OptionValues.h"

namespace tolvex::config {

OptionValues::OptionValues() {
    for (const OptionRow& row : kOptionTable) {
        numbers_[Index(row.Id)] = row.Default;
        texts_[Index(row.Id)] = std::string(row.DefaultText);
    }
}

bool OptionValues::Flag(OptionId id) const {
    const std::int32_t value = Number(id);
    // With OnUnlessZero a stored 5 reads as on; otherwise only exactly 1 is on, so 5 reads as off.
    return RowOf(id).OnUnlessZero ? value != 0 : value == 1;
}

}  // namespace tolvex::config
