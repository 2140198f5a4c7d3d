#pragma once

#include <atomic>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "certs/HttpsSettings.h"
#include "platform/FileSystem.h"

namespace tolvex::http {
class TlsCertificateSlot;
}  // namespace tolvex::http

namespace tolvex::request {
class AcmeChallenges;
}  // namespace tolvex::request

namespace tolvex::certs {

// The certificate of the HTTPS port, kept current while the program runs: the generated one is
// made when missing and made anew 30 days before its end; chosen files are read again when
// they change; an ACME certificate is asked for on a worker thread (its challenge answered by
// the HTTP port) when missing or 30 days before its end. Driven from the core's thread
// (Prepare, Tend); the worker hands over its result under a lock.
class HttpsService {
public:
    // Something to tell the user: a failure for a box, else a short announcement.
    struct Notice {
        bool Failure = false;
        std::string Text;
    };

    // challenges: where an ACME order puts the tokens the HTTP port answers; outlives the service.
    HttpsService(std::string tlsFolder, request::AcmeChallenges& challenges);
    HttpsService(const HttpsService&) = delete;
    HttpsService& operator=(const HttpsService&) = delete;
    ~HttpsService();

    // Puts the certificate of these settings into the slot, made or read now; an ACME
    // certificate that is missing or near its end is asked for on the worker, and until it
    // comes the slot keeps what it held (nothing, the first time). Throws an exception with a
    // Polish text when the certificate cannot be made or read; the slot then holds nothing.
    void Prepare(const HttpsSettings& settings, std::time_t now);
    // HTTPS off: an ACME order under way is cancelled, the slot emptied.
    void Stop();
    // What every ACME order waits on before the CA looks at the challenge (see
    // AcmeRequest::BeforeChallenge); set before the first Prepare.
    void SetChallengeGate(std::function<void(const std::atomic<bool>&)> gate) { challengeGate_ = std::move(gate); }

    // The slot the HTTPS binding serves from.
    const std::shared_ptr<http::TlsCertificateSlot>& Slot() const { return slot_; }
    bool HasCertificate() const;
    // Whether an ACME order is under way (its HTTP-01 answer must be reachable on port 80).
    bool AcmeOrderRunning() const { return acmeWorker_.joinable(); }
    // The SHA-256 fingerprint of the certificate in the slot; "" when none.
    const std::string& Fingerprint() const { return fingerprint_; }

    // Called every second or so: files read again within a few seconds of a change, every
    // certificate checked every 12 hours, an ACME result taken in. Returns what to tell.
    std::vector<Notice> Tend(std::time_t now);

private:
    struct AcmeOutcome {
        std::optional<std::string> Error;  // else the certificate obtained
        std::string ChainPath;
        std::string KeyPath;
    };

    // Loads the PEM files into the slot and remembers their fingerprint and stamps.
    void Load(const std::string& chainPath, const std::string& keyPath);
    void PrepareGenerated(std::time_t now, bool announce, std::vector<Notice>* notices);
    void StartAcmeOrder();
    void JoinAcmeWorker();

    const std::string tlsFolder_;
    request::AcmeChallenges& challenges_;
    const std::shared_ptr<http::TlsCertificateSlot> slot_;
    HttpsSettings settings_;
    bool on_ = false;
    std::string fingerprint_;
    std::string chainPath_;
    std::string keyPath_;
    // What the files were when last read: a change of either reads both again.
    std::optional<platform::FileStatus> chainStamp_;
    std::optional<platform::FileStatus> keyStamp_;
    std::time_t lastFileCheck_ = 0;
    std::time_t lastExpiryCheck_ = 0;
    std::string lastReloadError_;

    std::function<void(const std::atomic<bool>&)> challengeGate_;
    std::thread acmeWorker_;
    std::atomic<bool> acmeCancelled_{false};
    std::mutex acmeLock_;
    std::vector<std::string> acmeProgress_;   // under acmeLock_
    std::optional<AcmeOutcome> acmeOutcome_;  // under acmeLock_
};

}  // namespace tolvex::certs
