/*
 * Keeps the HTTPS certificate slot filled from one of three sources and turns background events
 * into notices. Prepare applies new settings and Load reads a PEM pair into the slot; an ACME
 * order runs on a worker thread. The worker passes progress lines and one outcome through
 * acmeProgress_ and acmeOutcome_ under acmeLock_. Tend, called repeatedly from the same thread as
 * Prepare and Stop, drains them and joins the finished worker. It also rereads chosen files when
 * their stamps change, and every 12 hours remakes the generated certificate or starts a renewal
 * order.
 */
#include "certs/HttpsService.h"

#include <unistd.h>

#include <exception>
#include <utility>

#include "certs/AcmeClient.h"
#include "certs/SelfSignedCertificate.h"
#include "certs/CertTexts.h"
#include "http/TlsCertificateSlot.h"
#include "http/TlsContext.h"
#include "platform/NetworkAddresses.h"
#include "request/AcmeChallenges.h"

namespace tolvex::certs {
namespace {

// Tend rereads files at most this often: with lastFileCheck_ at 98, a call at 100 checks and one
// at 99 does not.
constexpr std::time_t kFileCheckSeconds = 2;
// The expiry check runs when 43200 seconds have passed since the last one, counted from Prepare.
constexpr std::time_t kExpiryCheckSeconds = 12 * 60 * 60;
constexpr std::time_t kRenewalWindow = 30 * 24 * 60 * 60;

// The buffer is zeroed and gethostname gets one byte less than its size, so a truncated name still
// ends in a zero byte.
std::string HostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) {
        return "localhost";
    }
    return name;
}

std::string GeneratedChainPath(const std::string& tlsFolder) { return tlsFolder + "/cert.pem"; }
std::string GeneratedKeyPath(const std::string& tlsFolder) { return tlsFolder + "/key.pem"; }

}  // namespace

HttpsService::HttpsService(std::string tlsFolder, request::AcmeChallenges& challenges)
    : tlsFolder_(std::move(tlsFolder)), challenges_(challenges), slot_(std::make_shared<http::TlsCertificateSlot>()) {}

HttpsService::~HttpsService() { JoinAcmeWorker(); }

bool HttpsService::HasCertificate() const { return slot_->Current() != nullptr; }

// Stamps, paths and fingerprint_ are set before the slot, and FromFiles throws before any of
// fingerprint_ or the slot is touched. A failed read therefore leaves the old context serving,
// while the stamps already match the new files.
void HttpsService::Load(const std::string& chainPath, const std::string& keyPath) {
    // The stamps first: a change while the files are read is seen at the next check.
    chainStamp_ = platform::StatPath(chainPath);
    keyStamp_ = platform::StatPath(keyPath);
    chainPath_ = chainPath;
    keyPath_ = keyPath;
    std::shared_ptr<http::TlsContext> context = http::TlsContext::FromFiles(chainPath, keyPath);
    fingerprint_ = CertificateFingerprint(chainPath);
    slot_->Replace(std::move(context));
}

// The certificate names the loopback addresses, every local network address, the host name and
// localhost. The slot is reloaded only when a new certificate was made or the slot is empty, so a
// kept certificate is not read again.
void HttpsService::PrepareGenerated(std::time_t now, bool announce, std::vector<Notice>* notices) {
    std::vector<std::string> addresses = {"127.0.0.1", "::1"};
    for (std::string& address : platform::LocalNetworkAddresses()) {
        addresses.push_back(std::move(address));
    }
    const std::string host = HostName();
    const CertificateSummary summary =
        EnsureSelfSignedCertificate(tlsFolder_, host, {host, "localhost"}, addresses, now);
    if (summary.MadeNow || !HasCertificate()) {
        Load(GeneratedChainPath(tlsFolder_), GeneratedKeyPath(tlsFolder_));
    }
    if (announce && summary.MadeNow && notices != nullptr) {
        notices->push_back({false, GeneratedCertificateText(fingerprint_)});
    }
}

void HttpsService::Prepare(const HttpsSettings& settings, std::time_t now) {
    // An order already running for the same domain and directory keeps going across a settings
    // change; any other change cancels it and joins its thread.
    const bool sameOrder = on_ && settings_.Source == CertificateSource::Acme &&
                           settings.Source == CertificateSource::Acme && settings_.AcmeDomain == settings.AcmeDomain &&
                           settings_.AcmeDirectory == settings.AcmeDirectory;
    if (!sameOrder) {
        JoinAcmeWorker();
    }
    // With the same source as before, the slot keeps serving the old certificate until the new one
    // loads; a different source empties it first.
    const bool sameSource = on_ && settings_.Source == settings.Source;
    settings_ = settings;
    on_ = true;
    lastExpiryCheck_ = now;
    lastFileCheck_ = now;
    lastReloadError_.clear();
    if (!sameSource) {
        slot_->Replace(nullptr);
        fingerprint_.clear();
    }
    try {
        switch (settings.Source) {
            case CertificateSource::Generated: PrepareGenerated(now, false, nullptr); break;
            case CertificateSource::Files: Load(settings.CertificateFile, settings.KeyFile); break;
            case CertificateSource::Acme:
                // A certificate at hand serves, also one near its end while the next is
                // asked for (the 30 days counted from a month ago: any time left at all).
                if (const auto current =
                        CurrentAcmeCertificate(tlsFolder_, settings.AcmeDomain, now - kRenewalWindow)) {
                    Load(current->ChainPath, current->KeyPath);
                }
                // The check here uses now itself, not the earlier cutoff. A certificate that the
                // previous call accepted can still trigger an order here, and that certificate
                // serves meanwhile.
                if (!acmeWorker_.joinable() && !CurrentAcmeCertificate(tlsFolder_, settings.AcmeDomain, now)) {
                    StartAcmeOrder();
                }
                break;
        }
    } catch (...) {
        slot_->Replace(nullptr);
        fingerprint_.clear();
        throw;
    }
}

void HttpsService::Stop() {
    JoinAcmeWorker();
    on_ = false;
    slot_->Replace(nullptr);
    fingerprint_.clear();
}

// The request is copied from settings_ into the lambda, so the worker never reads settings_ while
// Prepare may change it. acmeCancelled_ is cleared before the thread exists.
void HttpsService::StartAcmeOrder() {
    acmeCancelled_ = false;
    AcmeRequest order{settings_.AcmeDomain, settings_.AcmeDirectory, settings_.AcmeEmail, tlsFolder_, challengeGate_};
    acmeWorker_ = std::thread([this, order = std::move(order)] {
        AcmeOutcome outcome;
        // Only std::exception is caught, and its text becomes the outcome's Error. On success
        // ChainPath and KeyPath carry the obtained files instead.
        try {
            AcmeClient client(challenges_, [this](const std::string& step) {
                const std::lock_guard lock(acmeLock_);
                acmeProgress_.push_back(step);
            });
            const AcmeCertificate obtained = client.Obtain(order, acmeCancelled_);
            outcome.ChainPath = obtained.ChainPath;
            outcome.KeyPath = obtained.KeyPath;
        } catch (const std::exception& error) {
            outcome.Error = error.what();
        }
        // The outcome is stored as the last step, so Tend seeing it means the thread is about to
        // end and its join returns promptly.
        const std::lock_guard lock(acmeLock_);
        acmeOutcome_ = std::move(outcome);
    });
}

// acmeCancelled_ is set before joining so that Obtain can stop early. Progress and any outcome are
// then dropped, so a cancelled order's result is never loaded by a later Tend.
void HttpsService::JoinAcmeWorker() {
    if (acmeWorker_.joinable()) {
        acmeCancelled_ = true;
        acmeWorker_.join();
    }
    const std::lock_guard lock(acmeLock_);
    acmeProgress_.clear();
    acmeOutcome_.reset();
}

std::vector<HttpsService::Notice> HttpsService::Tend(std::time_t now) {
    std::vector<Notice> notices;
    if (!on_) {
        return notices;
    }

    std::optional<AcmeOutcome> outcome;
    {
        const std::lock_guard lock(acmeLock_);
        for (std::string& step : acmeProgress_) {
            notices.push_back({false, std::move(step)});
        }
        acmeProgress_.clear();
        // std::exchange takes the outcome and leaves nullopt, so each outcome is handled exactly
        // once.
        outcome = std::exchange(acmeOutcome_, std::nullopt);
    }
    if (outcome) {
        acmeWorker_.join();
        if (outcome->Error) {
            notices.push_back({true, *outcome->Error});
        } else {
            try {
                Load(outcome->ChainPath, outcome->KeyPath);
            } catch (const std::exception& error) {
                notices.push_back({true, error.what()});
            }
        }
    }

    // Chosen files are read again once both have settled into a new pair.
    if (settings_.Source == CertificateSource::Files && now - lastFileCheck_ >= kFileCheckSeconds) {
        lastFileCheck_ = now;
        // Either stamp differing reloads both files. Since Load records the stamps before reading,
        // a failed reload is not retried until a file changes again.
        if (platform::StatPath(chainPath_) != chainStamp_ || platform::StatPath(keyPath_) != keyStamp_) {
            try {
                Load(settings_.CertificateFile, settings_.KeyFile);
                lastReloadError_.clear();
                notices.push_back({false, ReloadedCertificateText(fingerprint_)});
            } catch (const std::exception& error) {
                // Said once per change; the certificate before it goes on serving.
                if (lastReloadError_ != error.what()) {
                    lastReloadError_ = error.what();
                    notices.push_back({true, KeptPreviousCertificateText(lastReloadError_)});
                }
            }
        }
    }

    if (now - lastExpiryCheck_ >= kExpiryCheckSeconds) {
        lastExpiryCheck_ = now;
        try {
            // A generated certificate is remade here, with a notice, once it is near its end. An
            // ACME order starts only when none runs and the slot is empty or the chain needs
            // renewal.
            if (settings_.Source == CertificateSource::Generated) {
                PrepareGenerated(now, true, &notices);
            } else if (settings_.Source == CertificateSource::Acme && !acmeWorker_.joinable() &&
                       (!HasCertificate() || NeedsRenewal(chainPath_, now))) {
                StartAcmeOrder();
            }
        } catch (const std::exception& error) {
            notices.push_back({true, error.what()});
        }
    }
    return notices;
}

}  // namespace tolvex::certs
