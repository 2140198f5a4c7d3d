#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "config/OptionTable.h"

namespace tolvex::config {

// One value for every row of kOptionTable, the table's defaults until set. Numbers and flags
// keep the integer as read; Flag() says what it means.
class OptionValues {
public:
    OptionValues();

    std::int32_t Number(OptionId id) const { return numbers_[Index(id)]; }
    bool Flag(OptionId id) const;
    const std::string& Text(OptionId id) const { return texts_[Index(id)]; }

    void SetNumber(OptionId id, std::int32_t value) { numbers_[Index(id)] = value; }
    void SetFlag(OptionId id, bool on) { numbers_[Index(id)] = on ? 1 : 0; }
    void SetText(OptionId id, std::string value) { texts_[Index(id)] = std::move(value); }

    bool operator==(const OptionValues&) const = default;

private:
    static constexpr std::size_t Index(OptionId id) { return static_cast<std::size_t>(id); }

    std::array<std::int32_t, kOptionTable.size()> numbers_{};
    std::array<std::string, kOptionTable.size()> texts_;
};

}  // namespace tolvex::config
