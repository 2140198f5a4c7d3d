#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config/FolderListHolder.h"
#include "request/HandlerContext.h"

namespace tolvex::testing {

// An application folder under the temp folder with the layout the handler expects (conf,
// logs, htdocs with its pages, httpd), removed at the end of the test. Paths are native and
// ASCII, so they serve as DiskPaths too.
class AppFolderFixture {
public:
    AppFolderFixture() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tolvex-request-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        root_ = pattern;
        app_ = root_ + "/app";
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
    ~AppFolderFixture() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    AppFolderFixture(const AppFolderFixture&) = delete;
    AppFolderFixture& operator=(const AppFolderFixture&) = delete;

    // The temp folder holding app/ and whatever shared folders a test makes beside it.
    const std::string& Root() const { return root_; }
    const std::string& App() const { return app_; }
    std::string Path(std::string_view relative) const { return root_ + "/" + std::string(relative); }

    // Writes the bytes to root/relative, creating the folders on the way; returns the path.
    std::string Write(std::string_view relative, std::string_view content) const {
        const std::string file = Path(relative);
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        return file;
    }
    std::string MakeFolder(std::string_view relative) const {
        const std::string folder = Path(relative);
        std::filesystem::create_directories(folder);
        return folder;
    }
    void Remove(std::string_view relative) const { std::filesystem::remove_all(Path(relative)); }

    static std::string Read(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::string root_;
    std::string app_;
};

// The application as the handler sees it.
class FakeContext final : public request::HandlerContext {
public:
    explicit FakeContext(std::string appFolder) : appFolder_(std::move(appFolder)) {}

    const std::string& AppFolder() const override { return appFolder_; }
    std::shared_ptr<const config::FolderList> FolderListSnapshot() const override { return Folders.Snapshot(); }
    int Icons() const override { return IconSet; }
    request::LiveRowFeed& LiveRows() const override { return Feed; }

    config::FolderListHolder Folders;
    int IconSet = 1;
    mutable request::LiveRowFeed Feed;

private:
    std::string appFolder_;
};

// A shared-folder record for a native folder path.
inline std::vector<std::string> Record(const std::string& folder, std::string linkName, std::string login = "",
                                       std::string password = "") {
    const std::size_t cut = folder.find('/');
    return {folder.substr(0, cut + 1), folder.substr(cut + 1), std::move(linkName), std::move(login),
            std::move(password)};
}

}  // namespace tolvex::testing
