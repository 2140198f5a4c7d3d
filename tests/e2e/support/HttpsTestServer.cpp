// The engine with the real request handler on two ports of 127.0.0.1, plain HTTP and HTTPS, for
// the end-to-end tests of HTTPS with real clients. It shares one folder as "publiczny" without
// a login, logs to the application folder's access log, prints its ports and serves until
// SIGTERM or SIGINT.
//
//   https_test_server APP_FOLDER SHARED_FOLDER CERT_PEM KEY_PEM
//   -> "http PORT" and "https PORT" on stdout
#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <unistd.h>

#include "http/Server.h"
#include "http/TlsCertificateSlot.h"
#include "request/RequestHandler.h"
#include "support/AppFolderFixture.h"

using namespace tolvex;

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void OnSignal(int) { stopRequested = 1; }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s APP_FOLDER SHARED_FOLDER CERT_PEM KEY_PEM\n", argv[0]);
        return 2;
    }
    std::signal(SIGPIPE, SIG_IGN);
    try {
        auto context = std::make_shared<testing::FakeContext>(argv[1]);
        context->Folders.Replace(config::FolderList(testing::Record(argv[2], "publiczny")));
        http::Server server;
        server.ServerSoftware = "Tolvex Mirrowind (Brenwick)";
        server.OnRequest =
            request::RequestHandler::MakeRequestCallback(std::make_shared<const request::RequestHandler>(context));
        http::Binding& plain = server.Bindings.Add();
        plain.IP = "127.0.0.1";
        plain.Port = 0;
        http::Binding& secure = server.Bindings.Add();
        secure.IP = "127.0.0.1";
        secure.Port = 0;
        secure.Tls = std::make_shared<http::TlsCertificateSlot>(http::TlsContext::FromFiles(argv[3], argv[4]));
        server.SetActive(true);
        std::signal(SIGINT, OnSignal);
        std::signal(SIGTERM, OnSignal);
        std::printf("http %d\nhttps %d\n", server.Bindings[0].Port, server.Bindings[1].Port);
        std::fflush(stdout);
        while (!stopRequested) {
            ::pause();
        }
        server.SetActive(false);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
