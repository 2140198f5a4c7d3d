#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace tolvex::platform {

// Where the application folder is when --app-folder is not given, and the first start of an
// installed program, which lays the user's own folder out from the installed default one.
// Every path here is native (UTF-8, "/" only) and has no trailing "/".

// The name of the folder under the user's data home and under <prefix>/share.
inline constexpr std::string_view kAppFolderName = "tolvex-mirrowind";

// The application folder cannot be found, created or written. The message (UTF-8, Polish)
// names the folder and the reason; the program prints it and ends with status 1.
class AppFolderError : public std::runtime_error {
public:
    explicit AppFolderError(const std::string& message) : std::runtime_error(message) {}
};

struct AppFolderChoice {
    std::string Folder;
    // The installed default folder to lay Folder out from; "" when Folder is used as it stands.
    std::string DefaultFolder;
};

// The folder of the executable when it holds conf/ (a build tree, an unpacked archive);
// otherwise <data home>/tolvex-mirrowind, laid out from <executable folder>/../share/
// tolvex-mirrowind, so an install moved to another prefix still finds its default folder.
// The data home is xdgDataHome when that is an absolute path, else <home>/.local/share.
// When the default folder is missing, a data-home folder that already holds conf/ is used as
// it stands. Throws AppFolderError when no folder can be chosen.
AppFolderChoice ChooseAppFolder(std::string_view executableFolder, std::string_view xdgDataHome, std::string_view home);

// Copies into folder every file and folder of defaultFolder that folder does not have yet
// and never touches one that exists: a user's edits survive every start, and files a newer
// install brings arrive. folder and missing parents are created 0700 (the folder holds
// passwords and the access log), conf/httpd.addr.conf is created 0600, and conf, htdocs,
// httpd, logs and no-ip always exist afterwards. A file appears whole or not at all. Throws
// AppFolderError when something cannot be created or read, or folder, conf or logs cannot
// be written.
void LayOutAppFolder(std::string_view defaultFolder, std::string_view folder);

// The whole step for a start without --app-folder: the choice from $XDG_DATA_HOME and $HOME
// (the password database when HOME is unset), then the lay-out when one is due. Returns the
// application folder; throws AppFolderError.
std::string PrepareAppFolder(std::string_view executableFolder);

}  // namespace tolvex::platform
