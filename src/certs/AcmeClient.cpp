/*
 * Runs one ACME certificate issuance as a fixed sequence inside the file-local Obtaining class,
 * which AcmeClient::Obtain builds fresh for each call and runs once. Run fetches the directory,
 * loads or makes the account key, registers, and places an order. It then answers each
 * authorization through a token published in the shared challenges table, finalizes with a new
 * key's CSR, and downloads, checks and writes the chain. All waiting on the CA goes through
 * WaitFor and Pause, which poll the cancel flag, and reporting a step checks that flag too. Two
 * free functions read the saved files back to judge whether renewal is due.
 */
#include "certs/AcmeClient.h"

#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "certs/AcmeCsr.h"
#include "certs/AcmeJws.h"
#include "certs/AcmeMessages.h"
#include "certs/AcmeSession.h"
#include "certs/AcmeTransport.h"
#include "certs/PemFiles.h"
#include "certs/CertTexts.h"
#include "platform/ShortDate.h"

namespace tolvex::certs {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// File names inside TlsFolder; CurrentAcmeCertificate reads the same chain and key names that Save
// writes, so the two must stay in step.
constexpr std::string_view kAccountKeyFile = "acme-account.key";
constexpr std::string_view kChainFile = "acme-cert.pem";
constexpr std::string_view kKeyFile = "acme-key.pem";
// Accept type for the download POST, so the CA returns the chain as PEM text that ReadChain can
// parse.
constexpr const char* kPemChain = "application/pem-certificate-chain";

// Waiting for the CA: first a short look, then ever longer ones, or what it asks for within
// bounds; never longer than kWaitLimit in all.
constexpr milliseconds kFirstPause{250};
// Without Retry-After the pauses run 250, 500, 1000 and 2000 ms, then 4000 ms each time until
// kWaitLimit passes.
constexpr milliseconds kLongestPause{4000};
// Upper bound on a pause the CA asks for through Retry-After: a request for 30 s still waits only
// 10 s.
constexpr milliseconds kLongestRetryAfter{10000};
constexpr auto kWaitLimit = std::chrono::seconds(90);

std::string InFolder(const std::string& folder, std::string_view name) { return folder + "/" + std::string(name); }

// Puts a token in for the CA to find, and takes it out again however the check ends.
class PublishedToken {
public:
    // The token goes in on construction, so it exists before the CA is told to look; copying is
    // deleted so that only one destructor removes it.
    PublishedToken(request::AcmeChallenges& challenges, std::string token, const std::string& keyAuthorization)
        : challenges_(challenges), token_(std::move(token)) {
        challenges_.Put(token_, keyAuthorization);
    }
    ~PublishedToken() { challenges_.Remove(token_); }
    PublishedToken(const PublishedToken&) = delete;
    PublishedToken& operator=(const PublishedToken&) = delete;

private:
    request::AcmeChallenges& challenges_;
    std::string token_;
};

using CertificateChain = std::vector<CertificatePtr>;

// Reads PEM certificates one after another until the first one fails to parse, and ignores any
// text after it; if the memory BIO cannot be made, the chain is empty.
CertificateChain ReadChain(const std::string& pem) {
    CertificateChain chain;
    const BioPtr in(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    while (in) {
        CertificatePtr certificate(PEM_read_bio_X509(in.get(), nullptr, nullptr, nullptr));
        if (!certificate) {
            break;
        }
        chain.push_back(std::move(certificate));
    }
    return chain;
}

// One obtaining, step by step.
class Obtaining {
public:
    // progress is held by reference, so an Obtaining must not outlive the client's callback; the
    // transport shares the cancel flag so transfers can be stopped as well.
    Obtaining(const AcmeRequest& request, const std::atomic<bool>& cancelled, request::AcmeChallenges& challenges,
              const std::function<void(const std::string&)>& progress)
        : domain_(AcmeDomainName(request.Domain)),
          directoryUrl_(request.DirectoryUrl.empty() ? kDefaultAcmeDirectory : request.DirectoryUrl),
          email_(request.Email),
          tlsFolder_(request.TlsFolder),
          beforeChallenge_(request.BeforeChallenge),
          cancelled_(cancelled),
          challenges_(challenges),
          progress_(progress),
          transport_(cancelled) {}

    // Each status check below relies on the wait before it: WaitFor returns only once the object
    // has left the waited-for states, so any status other than the expected one counts as a
    // refusal.
    AcmeCertificate Run() {
        // Checked before a byte goes out, so that a wrong address costs no account.
        NewAccountPayload(email_);
        Report(AcmeConnectingText(directoryUrl_));
        const AcmeDirectory directory = FetchDirectory();
        if (directory.ExternalAccountRequired) {
            throw AcmeError(AcmeFailureText(ExternalAccountRequiredText(directoryUrl_)));
        }
        if (!MakePrivateFolder(tlsFolder_)) {
            throw AcmeError(AcmeFailureText(CannotCreateFolderText(tlsFolder_)));
        }
        // The account key is read or made only after the folder exists, so a new key can be
        // written into it.
        const AcmeAccountKey accountKey = AcmeAccountKey::LoadOrCreate(InFolder(tlsFolder_, kAccountKeyFile));
        AcmeSession session(transport_, accountKey, directory.NewNonce);

        Report(AcmeRegisteringText());
        RegisterAccount(session, directory.NewAccount);

        Report(AcmeOrderingText(domain_));
        const AcmeReply placed = session.Post(directory.NewOrder, NewOrderPayload(domain_), OrderStepText(domain_));
        // The order's URL comes only from the Location header, and every later poll of the order
        // uses it.
        const std::string orderUrl = placed.Location;
        if (orderUrl.empty()) {
            throw AcmeError(AcmeFailureText(NoOrderAddressText(domain_)));
        }
        AcmeOrder order = ParseAcmeOrder(placed.Body);

        // The authorizations run one after another, each to completion, before the order is
        // polled.
        for (const std::string& authorization : order.Authorizations) {
            Authorize(session, authorization, accountKey.Thumbprint());
        }
        // Polls while the order is still pending; any other status (ready, invalid, ...) ends the
        // wait and is judged below.
        order = WaitFor<AcmeOrder>(
            session, orderUrl, [](const AcmeOrder& o) { return o.Status == AcmeStatus::Pending; }, ParseAcmeOrder,
            OrderStepText(domain_), OrderAwaitedText(domain_));
        if (order.Status != AcmeStatus::Ready) {
            ThrowRejected(OrderStepText(domain_), order.Error);
        }

        Report(AcmeIssuingText(domain_));
        // A fresh certificate key for every issuance; it reaches disk only in Save, after the
        // chain proves to match it.
        const KeyPtr key = MakeP256Key();
        if (!key) {
            throw AcmeError(AcmeFailureText(CannotCreateCertificateKeyText()));
        }
        const std::string issuing = IssuingStepText(domain_);
        order = ParseAcmeOrder(
            session.Post(order.Finalize, FinalizePayload(Base64Url(MakeCsr(key.get(), domain_))), issuing).Body);
        // The finalize reply may already show the order valid; otherwise the order is polled while
        // it is processing or still ready.
        if (order.Status != AcmeStatus::Valid) {
            order = WaitFor<AcmeOrder>(
                session, orderUrl,
                [](const AcmeOrder& o) { return o.Status == AcmeStatus::Processing || o.Status == AcmeStatus::Ready; },
                ParseAcmeOrder, issuing, IssuingAwaitedText(domain_));
        }
        if (order.Status != AcmeStatus::Valid) {
            ThrowRejected(issuing, order.Error);
        }

        Report(AcmeDownloadingText());
        // The empty payload makes this a POST-as-GET of the certificate URL.
        const AcmeReply download = session.Post(order.Certificate, "", DownloadStepText(), kPemChain);
        const AcmeCertificate saved = Save(download.Body, key.get());
        Report(AcmeIssuedText(platform::FormatShortDate(saved.NotAfter)));
        return saved;
    }

private:
    // Checks cancellation before reporting, so every reported step is a cancellation point even
    // when no progress callback is set.
    void Report(const std::string& step) {
        CheckCancelled();
        if (progress_) {
            progress_(step);
        }
    }
    void CheckCancelled() const {
        if (cancelled_.load()) {
            ThrowAcmeCancelled();
        }
    }

    // Fetched with a plain GET, before any nonce or account exists; any status other than 200
    // stops the run.
    AcmeDirectory FetchDirectory() {
        const AcmeReply reply = transport_.Get(directoryUrl_);
        if (reply.Status != 200) {
            throw AcmeError(AcmeFailureText(NoDirectoryText(directoryUrl_, reply.Status)));
        }
        return ParseAcmeDirectory(reply.Body);
    }

    // The account URL from Location becomes the kid of every later request; an account whose
    // status is not valid stops the run instead of being used.
    void RegisterAccount(AcmeSession& session, const std::string& newAccountUrl) {
        const AcmeReply reply = session.Post(newAccountUrl, NewAccountPayload(email_), RegistrationStepText());
        if (reply.Location.empty()) {
            throw AcmeError(AcmeFailureText(NoAccountAddressText()));
        }
        if (ParseAcmeAccount(reply.Body).Status != AcmeStatus::Valid) {
            throw AcmeError(
                AcmeFailureText(AccountDisabledText(directoryUrl_, InFolder(tlsFolder_, kAccountKeyFile))));
        }
        session.SetAccountUrl(reply.Location);
    }

    // One authorization of the order: done already, or proven by the http-01 challenge.
    void Authorize(AcmeSession& session, const std::string& url, const std::string& thumbprint) {
        const std::string check = VerificationStepText(domain_);
        AcmeAuthorization authorization = ParseAcmeAuthorization(session.Post(url, "", check).Body);
        // An authorization that is already valid needs no token published and no challenge
        // triggered.
        if (authorization.Status == AcmeStatus::Valid) {
            return;
        }
        if (authorization.Status != AcmeStatus::Pending) {
            ThrowRejected(check, ChallengeProblem(authorization));
        }
        const auto challenge = std::find_if(authorization.Challenges.begin(), authorization.Challenges.end(),
                                            [](const AcmeChallenge& c) { return c.Type == "http-01"; });
        if (challenge == authorization.Challenges.end()) {
            throw AcmeError(AcmeFailureText(NoHttp01ChallengeText(domain_)));
        }
        // The key authorization is token "." thumbprint; the token stays published until this
        // method returns or throws, which covers the whole wait below.
        const PublishedToken published(challenges_, challenge->Token, challenge->Token + "." + thumbprint);
        Report(AcmeVerifyingText(domain_));
        // A challenge that is already processing or valid is not triggered again, but the
        // authorization is still awaited.
        if (challenge->Status == AcmeStatus::Pending) {
            if (beforeChallenge_) {
                beforeChallenge_(cancelled_);
            }
            // The challenge's own "{}" tells the CA to look now.
            ParseAcmeChallenge(session.Post(challenge->Url, "{}", check).Body);
        }
        // Polls the authorization, not the challenge, while it is pending; any final status but
        // valid is a refusal, explained by the first challenge error that carries a detail.
        authorization = WaitFor<AcmeAuthorization>(
            session, url, [](const AcmeAuthorization& a) { return a.Status == AcmeStatus::Pending; },
            ParseAcmeAuthorization, check, VerificationAwaitedText(domain_));
        if (authorization.Status != AcmeStatus::Valid) {
            ThrowRejected(check, ChallengeProblem(authorization));
        }
    }

    // Returns the first challenge error with a non-empty detail, or nullopt when no challenge has
    // one.
    static std::optional<AcmeProblem> ChallengeProblem(const AcmeAuthorization& authorization) {
        for (const AcmeChallenge& challenge : authorization.Challenges) {
            if (challenge.Error && !challenge.Error->Detail.empty()) {
                return challenge.Error;
            }
        }
        return std::nullopt;
    }

    // Asks for the object at url (POST-as-GET) until waiting says it is done, pausing between
    // looks. rejected: the step in the accusative, for a refusal; awaited: in the genitive, for
    // a CA that takes too long.
    template <typename Object>
    Object WaitFor(AcmeSession& session, const std::string& url, bool (*waiting)(const Object&),
                   Object (*parse)(std::string_view), const std::string& rejected, const std::string& awaited) {
        // The deadline is checked only after a reply that still shows waiting, so at least one
        // poll always happens; the last pause can carry the wait past kWaitLimit by up to one
        // pause.
        const Clock::time_point deadline = Clock::now() + kWaitLimit;
        milliseconds pause = kFirstPause;
        for (;;) {
            const AcmeReply reply = session.Post(url, "", rejected);
            Object object = parse(reply.Body);
            if (!waiting(object)) {
                return object;
            }
            if (Clock::now() >= deadline) {
                throw AcmeError(
                    AcmeFailureText(NotFinishedText(awaited, std::chrono::seconds(kWaitLimit).count())));
            }
            Pause(reply.RetryAfter, pause);
            // The doubling continues even when Retry-After overrode the pause, so the fallback
            // delay keeps growing.
            pause = std::min(pause * 2, kLongestPause);
        }
    }

    // pause is a by-value copy, so a Retry-After value replaces it for this one wait only.
    void Pause(const std::string& retryAfter, milliseconds pause) const {
        if (const std::optional<std::int64_t> asked = ParseRetryAfter(retryAfter, std::time(nullptr))) {
            // The asked seconds are clamped to an hour before multiplying, which keeps the
            // millisecond count from overflowing, and then to kLongestRetryAfter; for example, 2
            // gives 2000 ms and 120 gives 10000 ms.
            pause = std::min(milliseconds(std::min<std::int64_t>(*asked, 3600) * 1000), kLongestRetryAfter);
        }
        const Clock::time_point until = Clock::now() + pause;
        // Sleeps in slices of at most 50 ms, so a cancellation is noticed within about that long.
        while (Clock::now() < until) {
            CheckCancelled();
            std::this_thread::sleep_for(std::min<Clock::duration>(milliseconds(50), until - Clock::now()));
        }
        CheckCancelled();
    }

    // The chain as sent, checked to belong to our key and to name the domain; then the key
    // and the chain written.
    AcmeCertificate Save(const std::string& pem, EVP_PKEY* key) const {
        const CertificateChain chain = ReadChain(pem);
        if (chain.empty()) {
            throw AcmeError(AcmeFailureText(UnreadableCertificateText()));
        }
        // The leaf is taken to be the first certificate of the chain.
        X509* leaf = chain.front().get();
        // Both the key pairing and the host name must hold, so a chain for another key or another
        // name is never written.
        if (X509_check_private_key(leaf, key) != 1 ||
            X509_check_host(leaf, domain_.data(), domain_.size(), 0, nullptr) != 1) {
            throw AcmeError(AcmeFailureText(CertificateNotMatchingText(domain_)));
        }
        const AcmeCertificate saved{InFolder(tlsFolder_, kChainFile), InFolder(tlsFolder_, kKeyFile), NotAfter(leaf)};
        // The key is written before the chain, so a failure here leaves the chain file as it was.
        if (!WriteKeyFile(saved.KeyPath, key)) {
            throw AcmeError(AcmeFailureText(CannotWriteFileText(saved.KeyPath)));
        }
        // Mode 0644 for the chain; the writer puts out every certificate in order, leaf first, and
        // returns 0 at the first failed write.
        const bool written = WritePemFile(saved.ChainPath, 0644, [&chain](BIO* out) {
            for (const CertificatePtr& certificate : chain) {
                if (PEM_write_bio_X509(out, certificate.get()) != 1) {
                    return 0;
                }
            }
            return 1;
        });
        if (!written) {
            throw AcmeError(AcmeFailureText(CannotWriteFileText(saved.ChainPath)));
        }
        return saved;
    }

    // domain_ is the AcmeDomainName form of the request's domain; the order, the CSR and the host
    // check all use this form.
    const std::string domain_;
    const std::string directoryUrl_;
    const std::string email_;
    const std::string tlsFolder_;
    const std::function<void(const std::atomic<bool>&)> beforeChallenge_;
    const std::atomic<bool>& cancelled_;
    request::AcmeChallenges& challenges_;
    const std::function<void(const std::string&)>& progress_;
    AcmeTransport transport_;
};

}  // namespace

AcmeClient::AcmeClient(request::AcmeChallenges& challenges, std::function<void(const std::string&)> progress)
    : challenges_(challenges), progress_(std::move(progress)) {}

// Each call builds a fresh Obtaining, so no state carries over between calls except the shared
// challenges table.
AcmeCertificate AcmeClient::Obtain(const AcmeRequest& request, const std::atomic<bool>& cancelled) {
    return Obtaining(request, cancelled, challenges_, progress_).Run();
}

std::optional<AcmeCertificate> CurrentAcmeCertificate(const std::string& tlsFolder, const std::string& domain,
                                                      std::time_t now) {
    // NotAfter starts at 0 and is filled in only after the certificate passes every check.
    AcmeCertificate current{InFolder(tlsFolder, kChainFile), InFolder(tlsFolder, kKeyFile), 0};
    const CertificatePtr certificate = ReadCertificateWithKey(current.ChainPath, current.KeyPath);
    // Rejects a certificate that cannot be read together with its key, that FarFromItsEnd judges
    // too close to its end at now, or that does not name the domain.
    if (!certificate || !FarFromItsEnd(certificate.get(), now) ||
        X509_check_host(certificate.get(), domain.data(), domain.size(), 0, nullptr) != 1) {
        return std::nullopt;
    }
    current.NotAfter = NotAfter(certificate.get());
    return current;
}

bool NeedsRenewal(const std::string& certificatePath, std::time_t now) {
    const CertificatePtr certificate = ReadCertificate(certificatePath);
    // A missing or unreadable file counts as due, so a first run obtains a certificate.
    return !certificate || !FarFromItsEnd(certificate.get(), now);
}

}  // namespace tolvex::certs
