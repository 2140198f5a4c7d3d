#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config/FolderListHolder.h"
#include "request/HandlerContext.h"
#include "support/TempFolder.h"

namespace tolvex::testing {

// An application folder app/ with the layout the handler expects (conf, logs, htdocs with
// its pages, httpd) in a TempFolder, beside whatever shared folders a test makes there.
// Paths are native and ASCII, so they serve as DiskPaths too.
class AppFolderFixture {
public:
    AppFolderFixture() : app_(root_ / "app") {
        for (const char* folder : {"conf", "logs", "htdocs/icons", "htdocs/icons2", "httpd"}) {
            std::filesystem::create_directories(app_ + "/" + folder);
        }
        Write("app/htdocs/header.html", "<html><body>\n");
        Write("app/htdocs/bottom.html", "</body></html>\n");
        Write("app/htdocs/401.html", "401 page");
        Write("app/htdocs/404.html", "404 page");
        Write("app/conf/httpd.addr.conf", "SECRET\r\n");
        Write("app/logs/access.log", "");
    }

    // The temp folder holding app/ and the shared folders a test makes beside it.
    const std::string& Root() const { return root_.Path(); }
    const std::string& App() const { return app_; }
    std::string Path(std::string_view relative) const { return root_ / relative; }

    // Writes the bytes to root/relative, creating the folders on the way; returns the path.
    std::string Write(std::string_view relative, std::string_view content) const {
        std::filesystem::create_directories(std::filesystem::path(Path(relative)).parent_path());
        return root_.Write(relative, content);
    }
    std::string MakeFolder(std::string_view relative) const {
        const std::string folder = Path(relative);
        std::filesystem::create_directories(folder);
        return folder;
    }
    void Remove(std::string_view relative) const { std::filesystem::remove_all(Path(relative)); }

    static std::string Read(const std::string& file) { return TempFolder::Read(file); }

private:
    TempFolder root_;
    std::string app_;
};

// The application as the handler sees it.
class FakeContext final : public request::HandlerContext {
public:
    explicit FakeContext(std::string appFolder) : appFolder_(std::move(appFolder)), accessLog_(appFolder_) {}

    const std::string& AppFolder() const override { return appFolder_; }
    std::shared_ptr<const config::FolderList> FolderListSnapshot() const override { return Folders.Snapshot(); }
    int Icons() const override { return IconSet; }
    const request::AccessLogFile& AccessLog() const override { return accessLog_; }
    request::LiveRowFeed& LiveRows() const override { return Feed; }
    request::HttpsRule Https() const override { return HttpsNow; }
    const request::AcmeChallenges& Challenges() const override { return AcmeTokens; }

    config::FolderListHolder Folders;
    request::HttpsRule HttpsNow;
    int IconSet = 1;
    mutable request::LiveRowFeed Feed;
    request::AcmeChallenges AcmeTokens;

private:
    std::string appFolder_;
    request::AccessLogFile accessLog_;
};

// A shared-folder record for a native folder path.
inline std::vector<std::string> Record(const std::string& folder, std::string linkName, std::string login = "",
                                       std::string password = "") {
    const std::size_t cut = folder.find('/');
    return {folder.substr(0, cut + 1), folder.substr(cut + 1), std::move(linkName), std::move(login),
            std::move(password)};
}

}  // namespace tolvex::testing
