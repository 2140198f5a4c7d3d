/*
 * Starts a server over one shared folder "wspolny" in a fixture application folder and asks it for
 * names that are links into the application's conf folder, or special files, and checks that no
 * answer carries conf bytes or hangs. The fixture's constructor builds the folder list, binds to a
 * kernel-chosen port and activates the server. Each test then sends one GET per connection through
 * Get. The first test races a thread that keeps swapping names between a plain file and a link to
 * the secret file against two client threads.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "http/Server.h"
#include "request/RequestHandler.h"
#include "support/AppFolderFixture.h"
#include "support/LoopbackClient.h"

namespace tolvex::request {
namespace {

using namespace std::chrono_literals;
using testing::AppFolderFixture;
using testing::FakeContext;
using testing::LoopbackClient;
using testing::Record;

// A shared folder whose content someone else may write: every answer about a name must be
// the answer about the one thing that was opened, never about a name checked before.
class OneLookUpTest : public ::testing::Test {
protected:
    OneLookUpTest() : context_(std::make_shared<FakeContext>(app_.App())) {
        app_.Write("wspolny/plik.txt", "public bytes");
        // Record splits the native path at its first '/' into the two leading fields of a
        // shared-folder record named "wspolny".
        const auto record = Record(app_.Path("wspolny"), "wspolny");
        context_->Folders.Replace(config::FolderList(std::vector<std::string>(record.begin(), record.end())));
        // One request per connection: each exchange reads its answer to the end of the connection.
        server_.Limits.MaxRequestsPerConnection = 1;
        // Port 0 lets the kernel choose a free port; the port actually bound is read back from
        // Bindings[0] once the server is active.
        server_.SetDefaultPort(0);
        server_.OnRequest = RequestHandler::MakeRequestCallback(std::make_shared<const RequestHandler>(context_));
        server_.SetActive(true);
        port_ = server_.Bindings[0].Port;
    }
    // Deactivating here, before any member is destroyed, stops request handling while app_ and
    // context_ still exist.
    ~OneLookUpTest() override { server_.SetActive(false); }

    std::string Get(const std::string& path) const {
        return LoopbackClient::Exchange(port_, "GET " + path + " HTTP/1.1\r\nHost: x\r\n\r\n");
    }

    AppFolderFixture app_;
    std::shared_ptr<FakeContext> context_;
    http::Server server_;
    int port_ = 0;
};

TEST_F(OneLookUpTest, NameSwappedForALinkIntoConfNeverYieldsAByteOfIt) {
    // each name flips between a plain file and a link to the folder list, as fast as it can
    const std::string secret = app_.Path("app/conf/httpd.addr.conf");
    // These files make lista/ and indeks/ real folders, so their folder requests reach the swapped
    // names inside them.
    app_.Write("wspolny/lista/a.txt", "a");
    app_.Write("wspolny/indeks/a.txt", "a");
    const std::vector<std::string> names = {app_.Path("wspolny/x.txt"), app_.Path("wspolny/lista/readme.webinfo"),
                                            app_.Path("wspolny/indeks/index.html")};
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        const std::string spareLink = app_.Path("wspolny/.spare-link");
        const std::string spareFile = app_.Path("wspolny/.spare-file");
        while (!stop) {
            for (const std::string& name : names) {
                ::unlink(spareLink.c_str());
                // rename replaces the name atomically, so the name always exists and is either the
                // link or the plain file. The rename is skipped when the link could not be made.
                if (::symlink(secret.c_str(), spareLink.c_str()) == 0) ::rename(spareLink.c_str(), name.c_str());
                // The plain file is rewritten each time because the rename below moves it away.
                app_.Write("wspolny/.spare-file", "public bytes");
                ::rename(spareFile.c_str(), name.c_str());
            }
        }
    });

    const auto deadline = std::chrono::steady_clock::now() + 3s;
    std::vector<std::thread> clients;
    std::atomic<int> answeredShared{0};
    std::atomic<int> leakedShared{0};
    for (int c = 0; c < 2; ++c) {
        clients.emplace_back([&] {
            const char* paths[] = {"/wspolny/x.txt", "/wspolny/lista/", "/wspolny/indeks/"};
            for (int k = 0; std::chrono::steady_clock::now() < deadline; ++k) {
                const std::string response = Get(paths[k % 3]);
                if (response.starts_with("HTTP/1.1 ")) ++answeredShared;
                // "SECRET" is the content the fixture wrote into httpd.addr.conf, so finding it
                // means conf bytes were served.
                if (response.find("SECRET") != std::string::npos) ++leakedShared;
            }
        });
    }
    for (std::thread& client : clients)
        client.join();
    // The swapper stops only after every client has passed the 3 s deadline, so the names keep
    // flipping for every request.
    stop = true;
    swapper.join();
    EXPECT_GT(answeredShared.load(), 100);
    EXPECT_EQ(leakedShared.load(), 0) << "of " << answeredShared << " answers";
}

TEST_F(OneLookUpTest, FifoDeviceAndUnreadableFileAreNotFoundAtOnce) {
    ASSERT_EQ(::mkfifo(app_.Path("wspolny/fifo").c_str(), 0644), 0);
    std::filesystem::create_symlink("/dev/zero", app_.Path("wspolny/zero"));
    std::vector<std::string> paths = {"/wspolny/fifo", "/wspolny/zero"};
    // chmod 0 would not keep root from reading, so the unreadable-file case is added only for
    // other users.
    if (::geteuid() != 0) {  // root reads every file
        const std::string closed = app_.Write("wspolny/zamkniety.txt", "x");
        ::chmod(closed.c_str(), 0);
        paths.push_back("/wspolny/zamkniety.txt");
    }
    for (const std::string& path : paths) {
        const auto start = std::chrono::steady_clock::now();
        const std::string response = Get(path);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 2s) << path;
        EXPECT_TRUE(response.starts_with("HTTP/1.1 404 Not Found\r\n")) << path << ": " << response.substr(0, 40);
        EXPECT_TRUE(response.ends_with("\r\n\r\n404 page")) << path;
        // The 404 answer must not reveal the fixture's root path.
        EXPECT_EQ(response.find(app_.Root()), std::string::npos) << path;
    }
    // An ordinary file in the same folder is still served, so the 404s are not a broken share.
    EXPECT_TRUE(Get("/wspolny/plik.txt").ends_with("\r\n\r\npublic bytes"));
}

TEST_F(OneLookUpTest, FolderLeadingIntoConfIsNeitherListedNorRedirected) {
    app_.Write("wspolny/f/jeden.txt", "1");
    // A directory link inside the share that points into conf.
    std::filesystem::create_directory_symlink(app_.Path("app/conf"), app_.Path("wspolny/c"));
    // the folder leads into conf: neither listed nor redirected, with or without the "/"
    for (const char* path : {"/wspolny/c/", "/wspolny/c", "/wspolny/c/httpd.addr.conf"}) {
        const std::string response = Get(path);
        EXPECT_TRUE(response.starts_with("HTTP/1.1 404 Not Found\r\n")) << path;
        EXPECT_EQ(response.find("SECRET"), std::string::npos) << path;
        EXPECT_EQ(response.find("httpd.addr.conf"), std::string::npos) << path;
    }
    // A real subfolder is still listed, so the 404s are specific to the link.
    EXPECT_NE(Get("/wspolny/f/").find("jeden.txt"), std::string::npos);
}

}  // namespace
}  // namespace tolvex::request
