/*
 * Reads and writes the per-folder rights file as a list of raw lines, so lines the code never
 * touches survive a load and save unchanged. Load or Parse fills the lines, and Find reads the
 * four keys of a link name's section through the profile helpers. Set and Remove edit the lines in
 * memory, and Text or Save write them back with CR LF endings. Link names are matched exactly;
 * keys are matched with letter case ignored.
 */
#include "config/RightsFile.h"

#include <stdexcept>
#include <string>

#include "config/Options.h"
#include "config/ProfileLine.h"
#include "config/TextLines.h"
#include "platform/AsciiText.h"
#include "platform/FileError.h"
#include "platform/FileSystem.h"

namespace tolvex::config {
namespace {

constexpr std::string_view kUpload = "Upload";
constexpr std::string_view kChange = "Change";
constexpr std::string_view kMaxFileMiB = "MaxFileMiB";
constexpr std::string_view kAnyoneMayUpload = "AnyoneMayUpload";

// Anything but a number that fits reads as 0, and so does a negative size.
std::int32_t NumberOf(const std::vector<std::string>& lines, const SectionSpan& span, std::string_view key) {
    const auto text = FindProfileValue(lines, span, key);
    const std::int32_t value = text ? ParseOptionValue(*text).value_or(0) : 0;
    return value < 0 ? 0 : value;
}

}  // namespace

RightsFile RightsFile::Load(std::string_view path) {
    // A path that is not there gives an empty file rather than an error, so the first Save creates
    // it.
    if (!platform::StatPath(path)) {
        return {};
    }
    return Parse(platform::ReadWholeFile(path));
}

RightsFile RightsFile::Parse(std::string_view text) {
    RightsFile file;
    file.lines_ = SplitLines(text);
    return file;
}

std::optional<FolderRights> RightsFile::Find(std::string_view linkName) const {
    const SectionSpan span = FindProfileSection(lines_, linkName, NameCase::Exact);
    if (!span.Found()) {
        return std::nullopt;
    }
    FolderRights rights;
    // A flag is set only by the exact value 1; any other number, such as 2, reads as false.
    rights.Upload = NumberOf(lines_, span, kUpload) == 1;
    rights.Change = NumberOf(lines_, span, kChange) == 1;
    rights.MaxFileMiB = NumberOf(lines_, span, kMaxFileMiB);
    rights.AnyoneMayUpload = NumberOf(lines_, span, kAnyoneMayUpload) == 1;
    return rights;
}

void RightsFile::Set(std::string_view linkName, const FolderRights& rights) {
    // These checks keep Set from writing a header that FindProfileSection could not match again:
    // blanks would be trimmed from the name when it is read back, and a line break would split the
    // header.
    if (linkName.empty() || linkName.find_first_of("\r\n") != std::string_view::npos ||
        linkName != platform::TrimText(linkName)) {
        throw std::invalid_argument("Nazwa folderu w pliku uprawnień nie może być pusta, zawierać znaku końca wiersza ani zaczynać się lub kończyć odstępem.");
    }
    // Each key goes through SetProfileEntry on its own, which rescans the lines every time. The
    // first call creates the section when it is missing, and the other three then find it.
    const auto set = [&](std::string_view key, std::int32_t value) {
        SetProfileEntry(lines_, linkName, NameCase::Exact, key, std::to_string(value));
    };
    set(kUpload, rights.Upload ? 1 : 0);
    set(kChange, rights.Change ? 1 : 0);
    set(kMaxFileMiB, rights.MaxFileMiB < 0 ? 0 : rights.MaxFileMiB);
    set(kAnyoneMayUpload, rights.AnyoneMayUpload ? 1 : 0);
}

void RightsFile::Remove(std::string_view linkName) {
    const SectionSpan span = FindProfileSection(lines_, linkName, NameCase::Exact);
    if (span.Found()) {
        // Erases from the header up to the next header, so comments and blank lines standing
        // before that next header go too.
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(span.Header),
                     lines_.begin() + static_cast<std::ptrdiff_t>(span.End));
    }
}

std::string RightsFile::Text() const { return JoinLinesCrLf(lines_); }

void RightsFile::Save(std::string_view path) const {
    if (!platform::ReplaceFile(path, Text())) {
        throw platform::FileError("Cannot create file " + std::string(path));
    }
}

}  // namespace tolvex::config
