/*
 * Talks NAT-PMP, for TCP forwardings only, to the gateway the library picks from the default
 * route. The constructor opens the library handle and sends the public-address question without
 * waiting. Answered then collects that answer and stores the external address, so it must succeed
 * before ExternalAddress returns anything. Add and Remove each send one mapping question and wait
 * up to two seconds through Session::Await, which lets the library resend and sleeps on the socket
 * in between. A session that could not be opened or could not send is dropped, and Answered then
 * reports false.
 */
#include "router/NatPmpGateway.h"

#include <arpa/inet.h>
#include <natpmp.h>
#include <sys/select.h>

#include <algorithm>
#include <string>

namespace tolvex::router {
namespace {

// One question's answer; the library repeats the question on its own schedule.
constexpr auto kAnswerTime = std::chrono::seconds(2);

}  // namespace

// Owns the library handle; Open records whether initnatpmp succeeded, so the destructor closes
// only a handle that was opened.
struct NatPmpGateway::Session {
    natpmp_t Handle{};
    bool Open = false;

    ~Session() {
        if (Open) {
            closenatpmp(&Handle);
        }
    }

    // The answer to the question sent last, or the error; NATPMP_TRYAGAIN when the deadline passed.
    int Await(natpmpresp_t& response, std::chrono::steady_clock::time_point deadline) {
        for (;;) {
            // The library either returns the answer or resends the question once its own timer has
            // run out, so looping on this call follows its retry schedule.
            const int code = readnatpmpresponseorretry(&Handle, &response);
            if (code != NATPMP_TRYAGAIN) {
                return code;
            }
            const auto left = deadline - std::chrono::steady_clock::now();
            if (left <= std::chrono::steady_clock::duration::zero()) {
                return NATPMP_TRYAGAIN;
            }
            timeval retry{};
            getnatpmprequesttimeout(&Handle, &retry);
            const auto leftUs = std::chrono::duration_cast<std::chrono::microseconds>(left).count();
            const long long retryUs = std::max<long long>(0, retry.tv_sec * 1000000LL + retry.tv_usec);
            // Sleeps until the library's next retry or the deadline, whichever comes first, but at
            // least 1 ms so a zero retry time cannot spin: with 2 s left and a 250 ms retry it
            // waits 250000 us, and with 300 us left it waits 300 us.
            const long long waitUs = std::min<long long>(leftUs, std::max<long long>(retryUs, 1000));
            timeval wait{static_cast<time_t>(waitUs / 1000000), static_cast<suseconds_t>(waitUs % 1000000)};
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(Handle.s, &readable);
            // Returns early when an answer reaches the socket; either way the loop reads again.
            select(Handle.s + 1, &readable, nullptr, nullptr, &wait);
        }
    }
};

NatPmpGateway::NatPmpGateway() : session_(std::make_unique<Session>()) {
    // With no forced gateway the library uses the default route's; a failure leaves the session
    // null.
    if (initnatpmp(&session_->Handle, 0, 0) == 0) {
        session_->Open = true;
        if (sendpublicaddressrequest(&session_->Handle) < 0) {
            // A question that could not be sent leaves nothing to wait for, so the session goes;
            // its destructor still closes the handle, because Open is already true.
            session_.reset();
        }
    } else {
        session_.reset();  // no default route
    }
}

NatPmpGateway::~NatPmpGateway() = default;

bool NatPmpGateway::Answered(std::chrono::steady_clock::time_point deadline) {
    if (!session_) {
        return false;
    }
    natpmpresp_t response{};
    // An error code, a passed deadline or any other answer type all count as no NAT-PMP router.
    if (session_->Await(response, deadline) != 0 || response.type != NATPMP_RESPTYPE_PUBLICADDRESS) {
        return false;
    }
    char text[INET_ADDRSTRLEN] = "";
    // The address comes in network byte order, and inet_ntop writes it as dotted text.
    inet_ntop(AF_INET, &response.pnu.publicaddress.addr, text, sizeof text);
    external_ = text;
    return true;
}

AddResult NatPmpGateway::Add(int externalPort, int internalPort, const std::string& /*description*/,
                             int leaseSeconds) {
    // The description is not sent, since NAT-PMP has no field for it; ports are narrowed to 16
    // bits and the lease to 32 to fit the request fields.
    if (sendnewportmappingrequest(&session_->Handle, NATPMP_PROTOCOL_TCP, static_cast<uint16_t>(internalPort),
                                  static_cast<uint16_t>(externalPort), static_cast<uint32_t>(leaseSeconds)) < 0) {
        throw RouterError("NAT-PMP: the question could not be sent");
    }
    natpmpresp_t response{};
    const int code = session_->Await(response, std::chrono::steady_clock::now() + kAnswerTime);
    // No answer is thrown, so the caller treats it like any silent router; refusals by the router
    // come back as outcomes instead.
    switch (code) {
        case 0: break;
        case NATPMP_TRYAGAIN: throw RouterError("NAT-PMP: no answer");
        case NATPMP_ERR_NOTAUTHORIZED: return {AddOutcome::PortNotAllowed, "NAT-PMP 2 Not Authorized/Refused"};
        case NATPMP_ERR_OUTOFRESOURCES: return {AddOutcome::Failed, "NAT-PMP 4 Out of resources"};
        default: return {AddOutcome::Failed, "NAT-PMP " + std::to_string(code)};
    }
    if (response.pnu.newportmapping.mappedpublicport != externalPort) {
        // The router offers another port: ours is held by someone else. The one offered goes back.
        Remove(response.pnu.newportmapping.mappedpublicport, internalPort);
        // The Reason names only the protocol, because NAT-PMP does not say who holds the port.
        return {AddOutcome::HeldByOther, "NAT-PMP"};
    }
    return {AddOutcome::Added, {}};
}

void NatPmpGateway::Remove(int externalPort, int internalPort) {
    // Lifetime 0 removes the forwarding of the internal port.
    if (sendnewportmappingrequest(&session_->Handle, NATPMP_PROTOCOL_TCP, static_cast<uint16_t>(internalPort),
                                  static_cast<uint16_t>(externalPort), 0) < 0) {
        throw RouterError("NAT-PMP: the question could not be sent");
    }
    natpmpresp_t response{};
    const int code = session_->Await(response, std::chrono::steady_clock::now() + kAnswerTime);
    // Every nonzero code, no answer included, is thrown; unlike the UPnP removal, no code is
    // accepted as already gone.
    if (code != 0) {
        throw RouterError("NAT-PMP removal: " + std::to_string(code));
    }
}

}  // namespace tolvex::router
