#pragma once

#include <string>
#include <string_view>

namespace tolvex::platform {

// Where the program's own files lie below the application folder: the one place that names
// them. Paths are relative, with "/" only; InAppFolder puts the folder in front.
namespace app_folder {

// The folders the build and the first start lay out.
inline constexpr std::string_view kConfFolder = "conf";
inline constexpr std::string_view kOwnPagesFolder = "htdocs";  // also the first segment of its addresses
inline constexpr std::string_view kMainFolder = "httpd";       // what "/" serves
inline constexpr std::string_view kLogsFolder = "logs";
inline constexpr std::string_view kNoIPFolder = "no-ip";
inline constexpr std::string_view kLaidOutFolders[] = {kConfFolder, kOwnPagesFolder, kMainFolder, kLogsFolder,
                                                       kNoIPFolder};

inline constexpr std::string_view kConfigFile = "conf/config.conf";
inline constexpr std::string_view kFolderListFile = "conf/httpd.addr.conf";  // holds passwords: private
inline constexpr std::string_view kRightsFile = "conf/rights.conf";  // what visitors may upload, per shared folder
inline constexpr std::string_view kTlsFolder = "conf/tls";
inline constexpr std::string_view kAccessLogFile = "logs/access.log";
inline constexpr std::string_view kTempLogFile = "logs/temp.log";  // the history window's copy of the log
inline constexpr std::string_view kNoIPClientFile = "no-ip/No-IP DUC20.exe";

// The server's own pages, below kOwnPagesFolder.
inline constexpr std::string_view kRefusalPage = "401.html";
inline constexpr std::string_view kNotFoundPage = "404.html";
inline constexpr std::string_view kListingHeader = "header.html";
inline constexpr std::string_view kListingFooter = "bottom.html";
inline constexpr std::string_view kIconsFolder = "icons";  // the "Windows" set; "icons2" the "Linux" one

// appFolder + "/" + relative (a DiskPath: appFolder has no trailing separator).
inline std::string InAppFolder(std::string_view appFolder, std::string_view relative) {
    std::string path;
    path.reserve(appFolder.size() + 1 + relative.size());
    path.append(appFolder).append("/").append(relative);
    return path;
}

// A page of kOwnPagesFolder below appFolder.
inline std::string OwnPage(std::string_view appFolder, std::string_view name) {
    std::string path = InAppFolder(appFolder, kOwnPagesFolder);
    path.append("/").append(name);
    return path;
}

}  // namespace app_folder
}  // namespace tolvex::platform
