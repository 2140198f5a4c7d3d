#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "request/Confinement.h"
#include "request/ZipLayout.h"

namespace tolvex::http {
class BodyBudget;
}  // namespace tolvex::http

namespace tolvex::request {

// A whole folder in one download: the ZIP of exactly what the listings of the folder and of
// its sub-folders show, entry paths relative to the folder. The tree is walked before the
// first byte, so that the archive's length and validator are known; each folder is listed
// when its turn comes and only one folder and one file are open at a time, and what is kept
// of every entry is the layout's compact record, within the budget of all archives.
class FolderArchive {
public:
    // Whether the login of the request admits an opened file or folder, judged on its real
    // place; left out of the archive when not.
    using Admits = std::function<bool(const platform::OpenedEntry&)>;

    FolderArchive(ProtectedFolders protectedFolders, Admits admits);

    // A folder whose content goes into the archive under name ("": at the top, with no
    // entry of its own; else as a folder of that name). folder: the folder as the request
    // opened it (already judged), or nothing: diskPath is opened, judged and left out when it
    // is no readable folder. diskPath ends with a separator.
    void AddRoot(std::string name, std::string diskPath, platform::OpenedEntry folder = {});
    // An entry of a top root that is left out: another root takes its name.
    void LeaveOutOfTop(std::string name);

    // The archive's layout, its bookkeeping taken from budget (nullptr: none). A file that
    // cannot be opened on the way is left out. Throws NoRoomForArchive when the budget is
    // spent.
    std::unique_ptr<ZipLayout> LayOut(std::shared_ptr<http::BodyBudget> budget);

private:
    struct Root {
        std::string Name;
        std::string DiskPath;
        platform::OpenedEntry Folder;
    };
    struct Walk;

    // Allowed here: not in conf or logs, and admitted by the login.
    bool Allowed(const platform::OpenedEntry& entry) const;
    // The entries of folder, which is closed before its sub-folders are walked.
    void WalkFolder(Walk& walk, platform::OpenedEntry folder, const std::string& diskPath, const std::string& prefix,
                    bool top) const;

    ProtectedFolders protected_;
    Admits admits_;
    std::vector<Root> roots_;
    std::set<std::string> leftOutOfTop_;
};

}  // namespace tolvex::request
