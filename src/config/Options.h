#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace tolvex::config {

// Options of config.conf: integers and texts in the section [Tolvex] of a profile (INI) file.

inline constexpr std::string_view kOptionSection = "Tolvex";

struct OptionKey {
    std::string_view Name;
    std::int32_t Default;
};

inline constexpr OptionKey kOptionStart{"Start", 0};
inline constexpr OptionKey kOptionPort{"Port", 80};
inline constexpr OptionKey kOptionIcons{"Icons", 1};
inline constexpr OptionKey kOptionMessage{"Message", 1};
inline constexpr OptionKey kOptionMessageTime{"MessageTime", 2};
inline constexpr OptionKey kOptionMessageLayered{"MessageLayered", 0};
inline constexpr OptionKey kOptionNoIP{"NoIP", 0};
// HTTPS: the port (0: off), where the certificate comes from (0 generated, 1 files, 2 ACME),
// and what plain HTTP may still do.
inline constexpr OptionKey kOptionHttpsPort{"HttpsPort", 0};
inline constexpr OptionKey kOptionHttpsCert{"HttpsCert", 0};
inline constexpr OptionKey kOptionHttpsLoginsOnly{"HttpsLoginsOnly", 1};
inline constexpr OptionKey kOptionHttpsRedirectAll{"HttpsRedirectAll", 0};
// 1: the home router is asked to forward the ports to this machine.
inline constexpr OptionKey kOptionRouterPorts{"RouterPorts", 0};

// A text option: the value is the rest of its line, blanks around it dropped.
struct TextOptionKey {
    std::string_view Name;
    std::string_view Default;
};

inline constexpr TextOptionKey kOptionHttpsCertFile{"HttpsCertFile", ""};
inline constexpr TextOptionKey kOptionHttpsKeyFile{"HttpsKeyFile", ""};
inline constexpr TextOptionKey kOptionAcmeDomain{"AcmeDomain", ""};
inline constexpr TextOptionKey kOptionAcmeDirectory{"AcmeDirectory", "https://acme-v02.api.letsencrypt.org/directory"};
inline constexpr TextOptionKey kOptionAcmeEmail{"AcmeEmail", ""};

// An option value text as a signed 32-bit integer: leading blanks skipped, optional "+" or
// "-", "$" or "0x"/"0X" for hexadecimal digits; nullopt unless the whole text converts and
// the value fits 32 bits.
std::optional<std::int32_t> ParseOptionValue(std::string_view text);

// The value of key in [Tolvex] of the file at configPath (a DiskPath); defaultValue when the
// file, the section, the key or a valid integer is missing. Names compare without regard to
// case; the first matching section and key count. Never throws for file trouble.
std::int32_t ReadOption(std::string_view configPath, std::string_view key, std::int32_t defaultValue);
inline std::int32_t ReadOption(std::string_view configPath, const OptionKey& key) {
    return ReadOption(configPath, key.Name, key.Default);
}

// Writes key=value (decimal) into [Tolvex]: replaces the key's line in place, or appends it
// at the end of the section, or appends the section (creating the file). Other lines and
// sections stay; every line is written with CR LF. The file is replaced through a temporary
// file, so a crash leaves either the old or the new file. Throws FileError
// "Unable to write to <configPath>" on failure.
void WriteOption(std::string_view configPath, std::string_view key, std::int32_t value);

struct OptionEntry {
    std::string_view Name;
    std::variant<std::int32_t, std::string> Value;  // a text is written as it is, on one line
};
// Several keys as WriteOption writes each, in order, in one replacement of the file.
void WriteOptions(std::string_view configPath, std::span<const OptionEntry> entries);

// Every key, read from one reading of the file.
struct OptionValues {
    std::int32_t Start = kOptionStart.Default;
    std::int32_t Port = kOptionPort.Default;
    std::int32_t Icons = kOptionIcons.Default;
    std::int32_t Message = kOptionMessage.Default;
    std::int32_t MessageTime = kOptionMessageTime.Default;
    std::int32_t MessageLayered = kOptionMessageLayered.Default;
    std::int32_t NoIP = kOptionNoIP.Default;
    std::int32_t HttpsPort = kOptionHttpsPort.Default;
    std::int32_t HttpsCert = kOptionHttpsCert.Default;
    std::int32_t HttpsLoginsOnly = kOptionHttpsLoginsOnly.Default;
    std::int32_t HttpsRedirectAll = kOptionHttpsRedirectAll.Default;
    std::int32_t RouterPorts = kOptionRouterPorts.Default;
    std::string HttpsCertFile{kOptionHttpsCertFile.Default};
    std::string HttpsKeyFile{kOptionHttpsKeyFile.Default};
    std::string AcmeDomain{kOptionAcmeDomain.Default};
    std::string AcmeDirectory{kOptionAcmeDirectory.Default};
    std::string AcmeEmail{kOptionAcmeEmail.Default};
};
OptionValues ReadAllOptions(std::string_view configPath);

}  // namespace tolvex::config
