/*
 * Chooses the application folder from the executable's location, XDG_DATA_HOME and HOME, and for
 * an installed program lays out the user's copy from the default folder below <prefix>/share.
 * PrepareAppFolder reads the environment, falling back to the password database for the home
 * folder, then calls ChooseAppFolder. It runs LayOut only when a default folder was chosen. LayOut
 * creates the target with its parents, copies the default tree without replacing anything already
 * present, ensures the standard subfolders exist and checks write access. Every failure leaves
 * through an AppFolderError whose Polish message names the target folder.
 */
#include "platform/AppFolderSetup.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/AppFolderLayout.h"
#include "platform/UniqueFd.h"

namespace tolvex::platform {
namespace {

using namespace app_folder;

std::string Join(std::string_view folder, std::string_view name) {
    std::string path(folder);
    path += '/';
    path += name;
    return path;
}

std::string Reason(int error) { return std::strerror(error); }

bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A lone "/" is kept so the root never becomes an empty string, while "/a//" becomes "/a".
std::string WithoutTrailingSlashes(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') {
        path.remove_suffix(1);
    }
    return std::string(path);
}

// Builds the messages of one lay-out, all naming the folder the user will look for.
class LayOut {
public:
    LayOut(std::string_view defaultFolder, std::string_view folder)
        : source_(WithoutTrailingSlashes(defaultFolder)), target_(WithoutTrailingSlashes(folder)) {}

    // The order matters: the target must exist before anything is copied into it. The standard
    // folders are made after the copy, so those the default folder already brought are simply
    // found, because an existing folder counts as success.
    void Run() {
        MakeFolderWithParents(target_);
        CopyFolder(source_, target_, "");
        for (const std::string_view name : kLaidOutFolders) {
            MakeFolder(Join(target_, name), 0755);
        }
        // AT_EACCESS checks with the effective ids the program writes with; W_OK together with
        // X_OK is what creating files inside a folder needs.
        for (const std::string& path : {target_, Join(target_, kConfFolder), Join(target_, kLogsFolder)}) {
            if (::faccessat(AT_FDCWD, path.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
                Fail("brak prawa zapisu w " + path, errno);
            }
        }
    }

private:
    // Every failure of the lay-out ends here with an AppFolderError whose message names target_,
    // whichever path actually failed, and adds the strerror text of error.
    [[noreturn]] void Fail(const std::string& what, int error) const {
        throw AppFolderError("Nie można przygotować folderu programu " + target_ + ": " + what + " (" + Reason(error) +
                             ").");
    }

    // An existing folder counts as success, so repeated starts pass; an existing non-folder is
    // reported as ENOTDIR rather than EEXIST.
    void MakeFolder(const std::string& path, mode_t mode) const {
        if (::mkdir(path.c_str(), mode) == 0) {
            return;
        }
        const int error = errno;
        if (error == EEXIST && IsFolder(path)) {
            return;
        }
        Fail("nie można utworzyć folderu " + path, error == EEXIST ? ENOTDIR : error);
    }

    // The data home itself may be missing on a fresh account; what is created on the way is
    // the user's own (0700, as the XDG base directories want it).
    void MakeFolderWithParents(const std::string& path) const {
        // The search starts at index 1 so a leading slash yields no empty parent; for
        // /home/u/.local/share/x it checks /home, /home/u, /home/u/.local and
        // /home/u/.local/share, then creates x.
        for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
            const std::string parent = path.substr(0, slash);
            if (!IsFolder(parent)) {
                MakeFolder(parent, 0700);
            }
        }
        MakeFolder(path, 0700);
    }

    void CopyFolder(const std::string& from, const std::string& to, const std::string& relative) const {
        DIR* dir = ::opendir(from.c_str());
        if (dir == nullptr) {
            Fail("nie można odczytać folderu " + from, errno);
        }
        // Names are collected and the directory is closed before recursing, so a deep tree holds
        // only one open directory stream at a time.
        std::vector<std::string> names;
        // readdir returns null both at the end and on error, so errno is cleared first and only a
        // real error leaves it nonzero.
        errno = 0;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string_view name(entry->d_name);
            if (name != "." && name != "..") {
                names.emplace_back(name);
            }
        }
        const int readError = errno;
        ::closedir(dir);
        if (readError != 0) {
            Fail("nie można odczytać folderu " + from, readError);
        }
        for (const std::string& name : names) {
            const std::string source = Join(from, name);
            const std::string target = Join(to, name);
            // sub is the path relative to the folder root, such as conf/httpd.addr.conf; comparing
            // it with kFolderListFile gives that one file mode 0600.
            const std::string sub = relative.empty() ? name : relative + "/" + name;
            struct stat st {};
            if (::stat(source.c_str(), &st) != 0) {
                Fail("nie można odczytać " + source, errno);
            }
            // stat follows links, so a link in the default folder is copied as what it points to;
            // entries that are neither folders nor regular files are skipped.
            if (S_ISDIR(st.st_mode)) {
                MakeFolder(target, 0755);
                CopyFolder(source, target, sub);
            } else if (S_ISREG(st.st_mode)) {
                CopyNewFile(source, target, sub == kFolderListFile ? 0600 : 0644);
            }
        }
    }

    void CopyNewFile(const std::string& source, const std::string& target, mode_t mode) const {
        struct stat st {};
        // lstat is used rather than stat so that a dangling link at the target still counts as
        // present; any error other than ENOENT is a failure, not a reason to copy.
        if (::lstat(target.c_str(), &st) == 0) {
            return;  // whatever the user has there stays, even a link that leads nowhere
        }
        if (errno != ENOENT) {
            Fail("nie można sprawdzić pliku " + target, errno);
        }
        UniqueFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
        if (!in.IsValid()) {
            Fail("nie można odczytać pliku " + source, errno);
        }
        // The unnamed-file route is tried first. Only when it is unavailable is the file written
        // under its final name, where O_EXCL refuses to overwrite.
        if (CopyAsUnnamedFile(in, source, target, mode)) {
            return;
        }
        UniqueFd out(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
        if (!out.IsValid()) {
            if (errno == EEXIST) {
                return;  // another start of the program made it meanwhile
            }
            Fail("nie można utworzyć pliku " + target, errno);
        }
        // A failed copy removes the partial file so that a later start does not find it and keep
        // it.
        if (const int error = CopyContent(in, out); error != 0) {
            ::unlink(target.c_str());
            Fail("nie można zapisać pliku " + target, error);
        }
        // Release hands the descriptor over so the result of close can be checked, since an error
        // there can mean the data was not written.
        if (::close(out.Release()) != 0) {
            const int error = errno;
            ::unlink(target.c_str());
            Fail("nie można zapisać pliku " + target, error);
        }
    }

    // An unnamed file in the target folder, given its name only once it is complete, so an
    // interrupted first start never leaves half a file that later starts would keep. False
    // when the file system cannot do it (the caller then writes the file under its name).
    bool CopyAsUnnamedFile(const UniqueFd& in, const std::string& source, const std::string& target,
                           mode_t mode) const {
        // The target's folder is everything before its last slash; target always has one because
        // it comes from Join.
        const std::string folder = target.substr(0, target.rfind('/'));
        UniqueFd out(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
        if (!out.IsValid()) {
            return false;
        }
        if (const int error = CopyContent(in, out); error != 0) {
            Fail("nie można zapisać pliku " + target, error);
        }
        // linkat with AT_SYMLINK_FOLLOW on /proc/self/fd/N gives the unnamed file its name. EEXIST
        // means the file appeared there first, which also counts as done.
        const std::string handle = "/proc/self/fd/" + std::to_string(out.Get());
        if (::linkat(AT_FDCWD, handle.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0 || errno == EEXIST) {
            return true;
        }
        // No /proc: start the copy again the plain way.
        if (::lseek(in.Get(), 0, SEEK_SET) != 0) {
            Fail("nie można odczytać pliku " + source, errno);
        }
        // The input was already read to its end, so it is rewound before the caller reads it
        // again; the unnamed file disappears when out closes.
        return false;
    }

    // 0 or the errno of the failed read or write.
    static int CopyContent(const UniqueFd& in, const UniqueFd& out) {
        // Uses a 64 KiB stack buffer. EINTR retries the same read or write, and short writes loop
        // until every byte read has been written.
        char buffer[65536];
        for (;;) {
            const ssize_t got = ::read(in.Get(), buffer, sizeof buffer);
            if (got == 0) {
                return 0;
            }
            if (got < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return errno;
            }
            for (ssize_t done = 0; done < got;) {
                const ssize_t put = ::write(out.Get(), buffer + done, static_cast<std::size_t>(got - done));
                if (put < 0) {
                    if (errno == EINTR) {
                        continue;
                    }
                    return errno;
                }
                done += put;
            }
        }
    }

    std::string source_;
    std::string target_;
};

// Calls getpwuid_r with a 16 KiB buffer; an error, a missing entry or an empty home field give an
// empty string, which ChooseAppFolder then rejects.
std::string HomeFromPasswordDatabase() {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr) {
        return std::string();
    }
    return found->pw_dir;
}

}  // namespace

AppFolderChoice ChooseAppFolder(std::string_view executableFolder, std::string_view xdgDataHome,
                                std::string_view home) {
    const std::string exeFolder = WithoutTrailingSlashes(executableFolder);
    // A conf folder beside the executable means the program runs from its own tree, which is used
    // as it stands and never laid out.
    if (!exeFolder.empty() && IsFolder(Join(exeFolder, kConfFolder))) {
        return {exeFolder, ""};
    }

    // A relative XDG_DATA_HOME is invalid and is ignored, as the base directories say.
    std::string dataHome;
    if (!xdgDataHome.empty() && xdgDataHome.front() == '/') {
        dataHome = WithoutTrailingSlashes(xdgDataHome);
    } else if (!home.empty() && home.front() == '/') {
        dataHome = WithoutTrailingSlashes(home);
        // For a home of "/" the suffix drops its slash, giving "/.local/share" rather than
        // "//.local/share".
        dataHome += dataHome == "/" ? ".local/share" : "/.local/share";
    } else {
        throw AppFolderError(
            "Nie można ustalić folderu programu: nie ustawiono ani XDG_DATA_HOME, ani HOME; "
            "podaj folder opcją --app-folder.");
    }
    // A data home of "/" is cleared so that Join yields "/tolvex-mirrowind" rather than
    // "//tolvex-mirrowind".
    if (dataHome == "/") {
        dataHome.clear();
    }
    const std::string folder = Join(dataHome, kAppFolderName);

    // The prefix is the parent of the executable folder, so /usr/bin gives
    // /usr/share/tolvex-mirrowind; a folder without a slash gives the prefix "" and thus
    // /share/tolvex-mirrowind.
    const std::size_t lastSlash = exeFolder.rfind('/');
    const std::string prefix = exeFolder.substr(0, lastSlash == std::string::npos ? 0 : lastSlash);
    const std::string defaultFolder = Join(Join(prefix, "share"), kAppFolderName);
    // When the default folder exists, the lay-out runs on every start, even over a user folder
    // made earlier, so new files arrive while existing ones stay.
    if (IsFolder(defaultFolder)) {
        return {folder, defaultFolder};
    }
    if (IsFolder(Join(folder, kConfFolder))) {
        return {folder, ""};
    }
    throw AppFolderError("Nie znaleziono domyślnego folderu programu " + defaultFolder +
                         ", z którego powstaje folder " + folder + "; podaj folder opcją --app-folder.");
}

void LayOutAppFolder(std::string_view defaultFolder, std::string_view folder) { LayOut(defaultFolder, folder).Run(); }

std::string PrepareAppFolder(std::string_view executableFolder) {
    const char* xdgDataHome = std::getenv("XDG_DATA_HOME");
    const char* homeVariable = std::getenv("HOME");
    std::string home = homeVariable != nullptr ? homeVariable : "";
    // An empty HOME is treated like an unset one.
    if (home.empty()) {
        home = HomeFromPasswordDatabase();
    }
    const AppFolderChoice choice = ChooseAppFolder(executableFolder, xdgDataHome != nullptr ? xdgDataHome : "", home);
    if (!choice.DefaultFolder.empty()) {
        LayOutAppFolder(choice.DefaultFolder, choice.Folder);
    }
    return choice.Folder;
}

}  // namespace tolvex::platform
