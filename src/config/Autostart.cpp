/*
 * Keeps the XDG autostart desktop entry that starts the program with the session. EntryPath turns
 * an optional config home into the entry's path. SetAutostart quotes the executable and its
 * arguments into one Exec= line and writes the whole file. AutostartPresent parses the file back
 * and looks for a non-empty Exec= in the [Desktop Entry] group. ClearAutostart deletes the entry.
 * An empty configHome resolves through DefaultConfigHome on every call, so a changed environment
 * is seen by the next call.
 */
#include "config/Autostart.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "config/ConfigTexts.h"
#include "config/TextLines.h"
#include "platform/FileError.h"
#include "platform/NativeFile.h"

namespace tolvex::config {

namespace {

std::string EntryPath(const std::string& configHome) {
    const std::string home = configHome.empty() ? DefaultConfigHome() : configHome;
    return home + "/autostart/" + std::string(kAutostartName) + ".desktop";
}

platform::FileError SetFailure() {
    return platform::FileError("Failed to set data for '" + std::string(kAutostartName) + "'");
}

// One argument of an Exec= line: quoted when it holds a character the launcher treats
// specially, with the escapes of a quoted argument and then those of a desktop-file string.
std::string ExecArgument(std::string_view argument) {
    // Any of these characters forces quoting. An empty argument is quoted too, so it stays as ""
    // instead of disappearing from the command line.
    constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
    std::string quoted;
    const bool quote = argument.empty() || argument.find_first_of(kReserved) != std::string_view::npos;
    if (quote) {
        quoted.push_back('"');
        for (const char c : argument) {
            // Inside double quotes only these four characters need a backslash. For example, x$y
            // becomes "x\$y".
            if (c == '"' || c == '`' || c == '$' || c == '\\') {
                quoted.push_back('\\');
            }
            quoted.push_back(c);
        }
        quoted.push_back('"');
    } else {
        quoted.assign(argument);
    }
    // Second pass: desktop-file string escaping doubles each backslash, and doubles each % so it
    // is not taken as a field code. For example, x$y becomes "x\$y" and then "x\\$y", and a b%
    // becomes "a b%%" inside quotes.
    std::string escaped;
    for (const char c : quoted) {
        if (c == '\\') {
            escaped += "\\\\";
        } else if (c == '%') {
            escaped += "%%";
        } else {
            escaped.push_back(c);
        }
    }
    return escaped;
}

}  // namespace

std::string DefaultConfigHome() {
    // Only an absolute XDG_CONFIG_HOME counts; an empty or relative value is ignored.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') {
        return xdg;
    }
    const char* home = std::getenv("HOME");
    // When HOME is unset or empty, the password database is used. If that has no entry either, the
    // result is "/.config".
    if (home == nullptr || *home == '\0') {
        const passwd* entry = ::getpwuid(::getuid());
        home = entry != nullptr ? entry->pw_dir : "";
    }
    return std::string(home) + "/.config";
}

bool AutostartPresent(const std::string& configHome) {
    const auto content = platform::ReadNativeFile(EntryPath(configHome));
    if (!content) {
        return false;
    }
    bool inEntryGroup = false;
    for (const auto& line : SplitLines(*content)) {
        // A line opening with '[' starts a group, and only keys inside [Desktop Entry] count. For
        // example, an Exec= under [Desktop Action x] is ignored.
        if (!line.empty() && line.front() == '[') {
            inEntryGroup = line == "[Desktop Entry]";
        } else if (inEntryGroup && line.rfind("Exec", 0) == 0) {
            // After "Exec" only blanks may come before '=', so "Exec = x" matches and "ExecFoo=x"
            // is skipped. The first matching Exec decides the result, so a blank value returns
            // false.
            const auto equals = line.find_first_not_of(" \t", 4);
            if (equals != std::string::npos && line[equals] == '=') {
                return line.find_first_not_of(" \t", equals + 1) != std::string::npos;
            }
        }
    }
    return false;
}

void SetAutostart(std::string_view exePath, const std::vector<std::string>& arguments, const std::string& configHome) {
    std::string exec = ExecArgument(exePath);
    for (const auto& argument : arguments) {
        exec += " " + ExecArgument(argument);
    }
    // The check runs after quoting because a CR or LF in any argument would end the Exec= line and
    // start a key of its own.
    if (exePath.empty() || exec.find_first_of("\r\n") != std::string::npos) {
        throw SetFailure();
    }
    const std::string content =
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=Tolvex Mirrowind\n"
        "Comment=" +
        ProgramSummaryText() +
        "\n"
        "Exec=" +
        exec +
        "\n"
        "Terminal=false\n"
        "X-GNOME-Autostart-enabled=true\n";
    const std::string path = EntryPath(configHome);
    const std::string folder = path.substr(0, path.rfind('/'));
    if (!platform::MakeFolderTree(folder) || !platform::ReplaceNativeFile(path, content, /*privateFile=*/false)) {
        throw SetFailure();
    }
}

// The result of the removal is ignored, so a missing entry and a failure look the same.
void ClearAutostart(const std::string& configHome) { platform::RemoveNativeFile(EntryPath(configHome)); }

}  // namespace tolvex::config
