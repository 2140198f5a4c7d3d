// A request path and a login of arbitrary bytes through the whole request handler on a real
// application folder whose shared folder holds links into conf and logs, a FIFO, a device
// and names of every script: whatever the bytes, what is sent is a readable regular file that
// lies outside conf and logs, and nothing waits.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "http/MimeTable.h"
#include "http/Request.h"
#include "http/Response.h"
#include "platform/FileError.h"
#include "platform/FileSystem.h"
#include "request/RequestHandler.h"
#include "support/AppFolderFixture.h"

namespace {

using namespace tolvex;

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

bool IsInside(const std::string& path, const std::string& folder) {
    return path == folder || path.starts_with(folder + "/");
}

struct Site {
    Site() : context(std::make_shared<testing::FakeContext>(app.App())), handler(context) {
        app.Write("wspolny/plik.txt", "public");
        app.Write("wspolny/Привет/日本 ñ.txt", "public");
        app.Write("wspolny/żółw/index.html", "public");
        app.Write("wspolny/lista/readme.webinfo", "public");
        app.Write("app/httpd/index.txt", "public");
        std::filesystem::create_directory_symlink(app.Path("app/conf"), app.Path("wspolny/c"));
        std::filesystem::create_directory_symlink(app.Path("app"), app.Path("wspolny/a"));
        std::filesystem::create_symlink(app.Path("app/conf/httpd.addr.conf"), app.Path("wspolny/lista/index.html"));
        std::filesystem::create_symlink(app.Path("app/logs/access.log"), app.Path("wspolny/log.txt"));
        std::filesystem::create_symlink("/dev/zero", app.Path("wspolny/zero"));
        ::mkfifo(app.Path("wspolny/fifo").c_str(), 0644);
        std::vector<std::string> lines;
        for (const auto& record : {testing::Record(app.Path("wspolny"), "wspolny"),
                                   testing::Record(app.Path("wspolny"), "tajny", "jan", "hasło")}) {
            lines.insert(lines.end(), record.begin(), record.end());
        }
        context->Folders.Replace(config::FolderList(std::move(lines)));
        conf = std::filesystem::canonical(app.Path("app/conf")).string();
        logs = std::filesystem::canonical(app.Path("app/logs")).string();
    }

    testing::AppFolderFixture app;
    std::shared_ptr<testing::FakeContext> context;
    request::RequestHandler handler;
    std::shared_ptr<http::MimeTable> mimeTable = std::make_shared<http::MimeTable>();
    std::string conf;
    std::string logs;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Site site;
    const std::string input(reinterpret_cast<const char*>(data), size);
    // the first line is the path, the rest the login
    const std::size_t cut = input.find('\n');
    http::Request request;
    request.PeerAddress = "127.0.0.1";
    request.RequestPath = "/" + input.substr(0, cut);
    request.LoginName = cut == std::string::npos ? "" : input.substr(cut + 1);
    request.LoginPassword = "hasło";
    http::Response response(nullptr);
    response.MimeTable = site.mimeTable;
    try {
        site.handler.Handle(request, response);
    } catch (const platform::FileError&) {
        // a listing whose note cannot be read fails as a whole; nothing was sent
    }
    if (response.File().IsValid()) {
        struct stat status {};
        Check(::fstat(response.File().Get(), &status) == 0 && S_ISREG(status.st_mode));
        std::error_code error;
        const auto where =
            std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(response.File().Get()), error);
        Check(!error);
        Check(!IsInside(where.string(), site.conf) && !IsInside(where.string(), site.logs));
    }
    Check(response.Body().find("SECRET") == std::string_view::npos);
    return 0;
}
