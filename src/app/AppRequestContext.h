#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "config/FolderListHolder.h"
#include "request/HandlerContext.h"
#include "request/LiveRowFeed.h"

namespace tolvex::app {

// The part of the application's state that connection threads read. It is shared (held by a
// std::shared_ptr) with the server's request routine, so a request that outlives a stop or
// the core itself still reads valid memory.
class AppRequestContext final : public request::HandlerContext {
public:
    explicit AppRequestContext(std::string appFolder) : appFolder_(std::move(appFolder)), accessLog_(appFolder_) {}

    const std::string& AppFolder() const override { return appFolder_; }
    std::shared_ptr<const config::FolderList> FolderListSnapshot() const override { return folders_.Snapshot(); }
    int Icons() const override { return icons_.load(std::memory_order_relaxed); }
    const request::AccessLogFile& AccessLog() const override { return accessLog_; }
    request::LiveRowFeed& LiveRows() const override { return liveRows_; }
    request::HttpsRule Https() const override { return Unpacked(https_.load(std::memory_order_relaxed)); }
    const request::AcmeChallenges& Challenges() const override { return challenges_; }
    // Where the ACME client puts the tokens the CA will ask for.
    request::AcmeChallenges& Challenges() { return challenges_; }

    // Swaps in a whole new list; requests under way keep the one they started with.
    void ReplaceFolderList(config::FolderList list) { folders_.Replace(std::move(list)); }
    void SetIcons(std::int32_t icons) { icons_.store(icons, std::memory_order_relaxed); }
    void SetHttps(const request::HttpsRule& rule) { https_.store(Packed(rule), std::memory_order_relaxed); }

private:
    const std::string appFolder_;
    const request::AccessLogFile accessLog_;
    config::FolderListHolder folders_;
    std::atomic<std::int32_t> icons_{0};
    mutable request::LiveRowFeed liveRows_;
    // The rule in one word: every plain request reads it, and no request sees half a change.
    static std::uint32_t Packed(const request::HttpsRule& rule) {
        return static_cast<std::uint32_t>(rule.Port & 0xFFFF) | (rule.Serving ? 1u << 16 : 0u) |
               (rule.LoginsOnly ? 1u << 17 : 0u) | (rule.RedirectAll ? 1u << 18 : 0u) | (rule.TrustedCertificate ? 1u << 19 : 0u);
    }
    static request::HttpsRule Unpacked(std::uint32_t word) {
        return {static_cast<int>(word & 0xFFFF), (word & 1u << 16) != 0, (word & 1u << 17) != 0,
                (word & 1u << 18) != 0, (word & 1u << 19) != 0};
    }
    std::atomic<std::uint32_t> https_{Packed(request::HttpsRule{})};
    request::AcmeChallenges challenges_;
};

}  // namespace tolvex::app
