// A request path of arbitrary bytes through decoding, splitting, folder resolution and
// confinement: whatever the bytes, the decoded path is UTF-8 and the path that reaches the
// file system stays inside the root the request was resolved to.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "config/FolderList.h"
#include "platform/CodePage.h"
#include "request/Confinement.h"
#include "request/FolderResolution.h"
#include "request/PathDecoding.h"
#include "request/PathSplitting.h"

namespace {

using namespace tolvex;

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

std::filesystem::path Lexical(std::string text) {
    for (char& c : text) {
        if (c == '\\') c = '/';
    }
    return std::filesystem::path(text).lexically_normal();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const config::FolderList folders({"/", "srv/muzyka", "muzyka", "", "",  //
                                             "/", "srv/prywatne", "prywatne", "jan", "tajne", "/", "", "dysk", "", ""});
    const std::string requestPath(reinterpret_cast<const char*>(data), size);

    const std::string decoded = request::DecodeRequestPath(requestPath);
    // always UTF-8: kept as it came when it was, read as Windows-1250 otherwise
    Check(platform::IsValidUtf8(decoded));
    Check(decoded.size() <= 3 * requestPath.size());
    if (const std::optional<std::string> bytes = request::PercentDecode(requestPath);
        bytes && platform::IsValidUtf8(*bytes)) {
        Check(decoded == *bytes);
    }
    const request::RequestPathParts parts = request::SplitRequestPath(decoded);
    Check(!parts.FolderSubPath.empty() && parts.FolderSubPath[0] == '\\');
    Check(parts.LastSegment.find('/') == std::string::npos);
    Check(parts.FirstSegment.find('/') == std::string::npos);
    Check(parts.FirstSegment.find("..") == std::string::npos);
    Check(!parts.ParentRuleApplied || (parts.DecodedPath == "\\" && parts.FirstSegment.empty()));

    const request::FolderResolution where = request::ResolveFolder("/app", folders, parts);
    Check(where.DiskPath() == where.Root + where.SubPath);
    const std::optional<std::string> subPath = request::NormaliseSubPath(where.SubPath);
    if (!subPath) {
        return 0;
    }
    // the same text after a second pass: nothing left to take out
    Check(request::NormaliseSubPath(*subPath) == subPath);
    const std::filesystem::path root = Lexical(where.Root);
    const std::filesystem::path resolved = Lexical(where.Root + *subPath);
    const std::filesystem::path relative = resolved.lexically_relative(root);
    Check(!relative.empty());
    Check(relative.begin() == relative.end() || *relative.begin() != "..");
    return 0;
}
