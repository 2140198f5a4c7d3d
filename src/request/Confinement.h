#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/FileSystem.h"

namespace tolvex::request {

// Keeping every DiskPath inside the root it was resolved to.

// The part of a DiskPath after its root with "." and ".." segments taken out; "\" and "/" both
// separate. Empty segments collapse, except a trailing one, which keeps the separator that
// marks a folder request. nullopt when a ".." would climb above the root, or when the text
// does not start with a separator (it would extend the root's own name). The result is what
// the file system gets: a ".." after a symbolic link can then never lead anywhere the check
// did not see.
std::optional<std::string> NormaliseSubPath(std::string_view subPath);

// The application's conf and logs folders, which are never served nor listed, whatever
// shared folder or symbolic link leads there.
class ProtectedFolders {
public:
    explicit ProtectedFolders(std::string_view appFolder);

    // True when what was actually opened lies inside conf or logs (or is one of them),
    // wherever the name led: the answer holds for the descriptor that is then sent, whatever
    // happens to the name. Something whose place cannot be told counts as inside.
    bool Contains(const platform::OpenedEntry& entry) const;
    // True when an entry of this opened folder leads into conf or logs (or is one of them),
    // so that a listing leaves it out: a symbolic link is followed and judged on where it
    // leads (where that cannot be told, it counts as inside); any other entry is inside only
    // by being conf or logs itself, which only an entry of that name can be.
    bool LeadsInside(const platform::OpenedEntry& folder, const platform::FolderEntry& entry) const;

private:
    std::string conf_;  // canonical native paths
    std::string logs_;
    std::string confName_;  // their last names
    std::string logsName_;
};

// The canonical native path of a DiskPath, every symbolic link resolved; one that does not
// exist (yet) is made absolute and normal as text.
std::string CanonicalNativePath(std::string_view diskPath);

// True when path is folder or lies inside it (both canonical native paths).
bool IsSameOrInside(std::string_view path, std::string_view folder);

}  // namespace tolvex::request
