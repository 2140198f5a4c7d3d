/*
 * Keeps resolved disk paths inside their root. NormaliseSubPath removes dot segments as text
 * before the file system sees them. ProtectedFolders compares the canonical place of what was
 * actually opened with the canonical conf and logs folders.
 */
#include "request/Confinement.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/AppFolderLayout.h"
#include "platform/FileSystem.h"

namespace tolvex::request {
namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace

std::string CanonicalNativePath(std::string_view diskPath) {
    const std::string nativePath = platform::NativePath(diskPath);
    std::error_code error;
    std::filesystem::path path = std::filesystem::canonical(nativePath, error);
    if (error) {
        path = std::filesystem::absolute(nativePath, error).lexically_normal();
    }
    std::string text = path.string();
    // Trailing slashes are dropped, except for the root "/", so that IsSameOrInside can compare
    // plain prefixes: "/srv/app/conf/" becomes "/srv/app/conf".
    while (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    return text;
}

bool IsSameOrInside(std::string_view path, std::string_view folder) {
    // The boundary check stops "/srv/conference" from counting as inside "/srv/conf". A folder of
    // "/" already ends in a separator, so it contains every absolute path.
    return path.starts_with(folder) && (path.size() == folder.size() || path[folder.size()] == '/' || folder == "/");
}

std::optional<std::string> NormaliseSubPath(std::string_view subPath) {
    if (!subPath.empty() && !IsSeparator(subPath.front())) {
        return std::nullopt;
    }
    std::string out;
    out.reserve(subPath.size());
    std::vector<std::size_t> segmentStarts;
    std::size_t at = 0;
    // For "/a/./b/../c//", "a" is kept, "." is dropped, "b" is kept and then removed by "..", and
    // "c" is kept. The inner empty segment is dropped and the final one kept, giving "/a/c/". Each
    // kept segment keeps its own separator, whether "\" or "/".
    while (at < subPath.size()) {
        std::size_t end = at + 1;
        while (end < subPath.size() && !IsSeparator(subPath[end])) {
            ++end;
        }
        const std::string_view name = subPath.substr(at + 1, end - at - 1);
        if (name == "..") {
            if (segmentStarts.empty()) {
                return std::nullopt;
            }
            out.resize(segmentStarts.back());
            segmentStarts.pop_back();
        } else if (name.empty()) {
            if (end == subPath.size()) {
                out.push_back(subPath[at]);
            }
        } else if (name != ".") {
            segmentStarts.push_back(out.size());
            out.append(subPath.substr(at, end - at));
        }
        at = end;
    }
    return out;
}

ProtectedFolders::ProtectedFolders(std::string_view appFolder) {
    // each folder resolved itself: conf may well be a link to somewhere else
    using namespace platform::app_folder;
    conf_ = CanonicalNativePath(InAppFolder(appFolder, kConfFolder));
    logs_ = CanonicalNativePath(InAppFolder(appFolder, kLogsFolder));
    // When rfind finds no "/", it returns npos, and npos + 1 wraps to 0, so the whole text is
    // taken.
    confName_ = conf_.substr(conf_.rfind('/') + 1);
    logsName_ = logs_.substr(logs_.rfind('/') + 1);
}

bool ProtectedFolders::Contains(const platform::OpenedEntry& entry) const {
    const std::optional<std::string> path = platform::OpenedNativePath(entry);
    return !path || IsSameOrInside(*path, conf_) || IsSameOrInside(*path, logs_);
}

bool ProtectedFolders::LeadsInside(const platform::OpenedEntry& folder, const platform::FolderEntry& entry) const {
    // Only links and entries named like conf or logs are opened, so a listing does not have to
    // open every entry.
    if (!entry.Link && entry.Name != confName_ && entry.Name != logsName_) {
        return false;
    }
    return Contains(platform::OpenEntryAt(folder, entry.Name));
}

}  // namespace tolvex::request
