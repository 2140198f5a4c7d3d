// Serves the files of one folder through the engine, one request per connection, the way the
// request handler does: a file per GET handed to the response with its stamp (validators, gzip
// for text when asked), its type from the MIME table,
// and (with --log) one access-log line per request written as the peer server writes its own
// (one write on a descriptor kept open).
//
//   engine_bench_server PORT FOLDER [--log FILE]
#include <fcntl.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <unistd.h>

#include "http/Server.h"
#include "http/MimeTable.h"
#include "http/TlsCertificateSlot.h"
#include "platform/FileSystem.h"

using namespace tolvex;

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void OnSignal(int) { stopRequested = 1; }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s PORT FOLDER [--log FILE] [--tls CERT KEY]\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[2];
    std::string log;
    std::string certificate;
    std::string key;
    for (int i = 3; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--log" && i + 1 < argc) {
            log = argv[++i];
        } else if (option == "--tls" && i + 2 < argc) {
            certificate = argv[++i];
            key = argv[++i];
        }
    }
    const int logFd = log.empty() ? -1 : ::open(log.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);

    http::Server server;
    server.SetDefaultPort(std::atoi(argv[1]));
    if (!certificate.empty()) {
        server.Bindings.Add().Tls =
            std::make_shared<http::TlsCertificateSlot>(http::TlsContext::FromFiles(certificate, key));
    }
    server.ServerSoftware = "Tolvex Mirrowind (Brenwick)";
    server.OnRequest = [&](http::Request& request, http::Response& response) {
        if (logFd >= 0) {
            std::string line = request.PeerAddress + "|" + request.RequestPath + "|bench|-\r\n";
            [[maybe_unused]] ssize_t written = ::write(logFd, line.data(), line.size());
        }
        response.BodyType = response.MimeTable->LookupType(request.RequestPath);
        response.ReadConditions(request.Headers);
        platform::OpenedEntry file = platform::OpenEntry(folder + request.RequestPath);
        if (!file.IsFile()) {
            throw std::runtime_error("Cannot open file");
        }
        // stamped like the request handler's files: validators, and gzip for text
        response.UseFile(std::move(file.Fd), file.Size,
                         http::Response::FileStamp{file.ModifiedTime, file.ModifiedNs, file.Inode});
    };
    server.SetActive(true);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::printf("listening on %d\n", server.Bindings[0].Port);
    std::fflush(stdout);
    while (!stopRequested) {
        ::pause();
    }
    server.SetActive(false);
    return 0;
}
