#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "http/TIdHTTPDispatch.h"
#include "http/TIdHTTPSessionCleanerThread.h"
#include "http/TIdHTTPSessionList.h"
#include "http/TIdTCPServer.h"

namespace tolvex {

class TIdMimeTable;

// The HTTP server: one request per connection, answered by OnCommandGet for GET, POST and
// HEAD; every other method gets its connection closed without a byte (or OnCommandOther).
// The properties are read when the server is activated: set them before Active.
class TIdHTTPServer : public TIdTCPServer {
public:
    TIdHTTPServer();  // DefaultPort 80
    ~TIdHTTPServer() override;

    TIdHTTPGetEvent OnCommandGet;
    TIdHTTPOtherEvent OnCommandOther;
    bool ParseParams = true;
    std::string ServerSoftware;  // Server header; blank: the engine's own product token

    bool AutoStartSession = false;
    int SessionTimeOut = 0;  // ms; 0 or less switches sessions off at activation
    TIdHTTPSessionEvent OnSessionStart;
    TIdHTTPSessionEvent OnSessionEnd;
    bool SessionState() const { return sessionState_; }
    // Throws EIdHTTPCannotSwitchSessionStateWhenActive while the server is active.
    void SetSessionState(bool value);

    std::shared_ptr<TIdHTTPSessionList> SessionList;
    std::shared_ptr<TIdMimeTable> MimeTable;  // for ServeDiskFile when BodyType is empty

    void SetActive(bool value) override;

    // Answers with the file at DiskPath (Windows-1250, "\" or "/"): Content-Length, then the
    // bytes (a small file in the header's own send, a larger one by sendfile()). A GET or HEAD
    // Range of one span gives 206 or 416. Returns the bytes of the file sent (0 for HEAD). Throws FileError "Cannot open file <DiskPath>" before anything is written.
    // Static: a request still running after a stop never needs the server object.
    static std::int64_t ServeDiskFile(TIdPeerThread& AThread, TIdHTTPResponseInfo& ResponseInfo,
                                      std::string_view DiskPath);

protected:
    TIdConnectionHandler MakeConnectionHandler() override;

private:
    void StopCleaner();

    bool sessionState_ = false;
    std::unique_ptr<TIdHTTPSessionCleanerThread> cleaner_;
};

}  // namespace tolvex
