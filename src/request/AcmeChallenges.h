#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace tolvex::http {
class Response;
}  // namespace tolvex::http

namespace tolvex::request {

// The http-01 challenges of a certificate being obtained: each token the CA will ask for at
// /.well-known/acme-challenge/<token> with the key authorization to answer it with. The
// ACME client puts a token in while the CA checks the domain and takes it out after;
// connection threads read it. Thread-safe.
class AcmeChallenges {
public:
    static constexpr std::string_view kPathPrefix = "/.well-known/acme-challenge/";

    void Put(const std::string& token, const std::string& keyAuthorization);
    void Remove(const std::string& token);
    std::optional<std::string> Find(std::string_view token) const;
    // How many tokens are held: none once every obtaining has ended, however it ended.
    std::size_t Count() const;

    // Answers a GET or HEAD of the challenge path of a token held here: 200, text/plain, the
    // key authorization. False (the response untouched) for every other request, so that a
    // folder of the user's own named .well-known is served as before.
    bool Answer(std::string_view command, std::string_view requestPath, http::Response& response) const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::string, std::less<>> answers_;
};

}  // namespace tolvex::request
