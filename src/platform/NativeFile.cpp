/*
 * Reads, atomically replaces, creates and deletes files on native paths with plain POSIX calls.
 * Reading goes through OpenRegularFile and ReadToEnd. Replacement writes a uniquely named sibling,
 * renames it over the target and then syncs the folder that FolderOf finds. MakeFolderTree uses
 * FolderOf as well, to climb to the first existing ancestor.
 */
#include "platform/NativeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/FileIo.h"
#include "platform/UniqueFd.h"

namespace tolvex::platform {

namespace {

// The parent folder is found from the text alone: "a/b" gives "a", "/a" gives "/", and a bare "a"
// gives ".".
std::string FolderOf(const std::string& nativePath) {
    const auto slash = nativePath.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : nativePath.substr(0, slash);
}

}  // namespace

std::optional<std::string> ReadNativeFile(const std::string& nativePath) {
    const UniqueFd fd = OpenRegularFile(nativePath);
    if (!fd.IsValid()) {
        return std::nullopt;
    }
    return ReadToEnd(fd.Get());
}

bool ReplaceNativeFile(const std::string& nativePath, std::string_view content, bool privateFile) {
    // mkostemp replaces the six X's with a unique suffix. Keeping the file in the target's folder
    // lets rename swap it in as one step.
    std::string temporary = nativePath + ".tmp-XXXXXX";
    UniqueFd fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!fd.IsValid()) {
        return false;
    }
    const bool written =
        ::fchmod(fd.Get(), privateFile ? 0600 : 0644) == 0 && WriteAll(fd.Get(), content) && ::fsync(fd.Get()) == 0;
    const bool closed = ::close(fd.Release()) == 0;
    if (!written || !closed || ::rename(temporary.c_str(), nativePath.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    // The rename itself must reach the disk too, or a crash could bring back the old file.
    const UniqueFd folder(::open(FolderOf(nativePath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.IsValid()) {
        ::fsync(folder.Get());
    }
    return true;
}

bool MakeFolderTree(const std::string& nativePath) {
    struct stat st {};
    if (::stat(nativePath.c_str(), &st) == 0) {
        return S_ISDIR(st.st_mode);
    }
    const std::string parent = FolderOf(nativePath);
    // Recursion stops at "." and "/", which never need creating. For "a/b/c" with nothing present
    // it makes "a", then "a/b", then "a/b/c" as it unwinds.
    if (parent != nativePath && parent != "." && parent != "/" && !MakeFolderTree(parent)) {
        return false;
    }
    // EEXIST counts as success, so a folder made by someone else after the stat above does not
    // fail the call.
    return ::mkdir(nativePath.c_str(), 0755) == 0 || errno == EEXIST;
}

bool RemoveNativeFile(const std::string& nativePath) { return ::unlink(nativePath.c_str()) == 0; }

}  // namespace tolvex::platform
