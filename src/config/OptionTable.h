#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

namespace tolvex::config {

// Every key of config.conf, in the order a save writes them. A new option is a name here and a
// row of kOptionTable below; reading, checking and saving follow from the row.
enum class OptionId : std::size_t {
    Start,  // written alone, when the welcome window is done
    Port,
    Icons,
    Message,
    MessageTime,
    MessageLayered,
    NoIP,
    HttpsPort,
    HttpsCert,
    HttpsCertFile,
    HttpsKeyFile,
    AcmeDomain,
    AcmeDirectory,
    AcmeEmail,
    HttpsLoginsOnly,
    HttpsRedirectAll,
    RouterPorts,
    Count
};

// Number: a signed 32-bit integer in Min..Max. Flag: 0 or 1; OnUnlessZero says a value other
// than 0 and 1 reads as on (else as off). Text: the rest of its line, blanks around it dropped.
enum class OptionKind { Number, Flag, Text };

struct OptionRow {
    OptionId Id;
    std::string_view Key;
    OptionKind Kind;
    std::int32_t Default = 0;
    std::int32_t Min = 0;
    std::int32_t Max = 0;
    std::string_view DefaultText = {};
    bool OnUnlessZero = false;
    bool SavedWithSettings = true;  // false: the program writes it alone (Start)
};

inline constexpr std::string_view kOptionSection = "Tolvex";

namespace option_rows {
inline constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
inline constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

constexpr OptionRow Number(OptionId id, std::string_view key, std::int32_t value, std::int32_t min, std::int32_t max) {
    return {id, key, OptionKind::Number, value, min, max};
}
constexpr OptionRow Flag(OptionId id, std::string_view key, bool on, bool onUnlessZero = false) {
    return {id, key, OptionKind::Flag, on ? 1 : 0, 0, 1, {}, onUnlessZero};
}
constexpr OptionRow Text(OptionId id, std::string_view key, std::string_view value = {}) {
    return {id, key, OptionKind::Text, 0, 0, 0, value};
}
}  // namespace option_rows

// The one table of config.conf: key, type, default, range. Port 0 and negative display times
// are read as they are (a port the system chooses; a popup that rests until closed): the
// range is what a save accepts.
inline constexpr auto kOptionTable = [] {
    using namespace option_rows;
    using enum OptionId;
    std::array<OptionRow, static_cast<std::size_t>(Count)> rows = {{
        {Start, "Start", OptionKind::Number, 0, 0, 1, {}, false, false},
        Number(Port, "Port", 80, 1, 65535),
        Number(Icons, "Icons", 1, 1, 2),  // 1 the "Windows" icon set, 2 the "Linux" one
        Flag(Message, "Message", true),
        Number(MessageTime, "MessageTime", 2, 0, kMax),
        Number(MessageLayered, "MessageLayered", 0, kMin, kMax),  // 0 opaque, else 255 minus the low byte
        Flag(NoIP, "NoIP", false),
        Number(HttpsPort, "HttpsPort", 0, 0, 65535),  // 0: no HTTPS
        Number(HttpsCert, "HttpsCert", 0, 0, 2),      // 0 generated, 1 files, 2 ACME
        Text(HttpsCertFile, "HttpsCertFile"),
        Text(HttpsKeyFile, "HttpsKeyFile"),
        Text(AcmeDomain, "AcmeDomain"),
        Text(AcmeDirectory, "AcmeDirectory", "https://acme-v02.api.letsencrypt.org/directory"),
        Text(AcmeEmail, "AcmeEmail"),
        Flag(HttpsLoginsOnly, "HttpsLoginsOnly", true, /*onUnlessZero=*/true),
        Flag(HttpsRedirectAll, "HttpsRedirectAll", false),
        Flag(RouterPorts, "RouterPorts", false),
    }};
    return rows;
}();

constexpr const OptionRow& RowOf(OptionId id) { return kOptionTable[static_cast<std::size_t>(id)]; }

// Each row stands at the place of its name.
static_assert([] {
    for (std::size_t i = 0; i < kOptionTable.size(); ++i) {
        if (static_cast<std::size_t>(kOptionTable[i].Id) != i) {
            return false;
        }
    }
    return true;
}());

}  // namespace tolvex::config
