#include "request/PathSplitting.h"

namespace tolvex::request {

RequestPathParts SplitRequestPath(std::string_view decodedPath) {
    RequestPathParts parts;
    parts.DecodedPath = decodedPath;

    const std::size_t first = decodedPath.find('/');
    const std::size_t last = decodedPath.rfind('/');
    if (first == std::string_view::npos) {
        // no "/" at all (the target "*"): the only piece is both the last and the sub-path
        parts.LastSegment = decodedPath;
        parts.FolderSubPath = "\\";
        parts.FolderSubPath += decodedPath;
        return parts;
    }

    const std::size_t second = decodedPath.find('/', first + 1);
    parts.FirstSegment =
        decodedPath.substr(first + 1, second == std::string_view::npos ? std::string_view::npos : second - first - 1);
    parts.LastSegment = decodedPath.substr(last + 1);

    // pieces p2 .. pn, each after a "\"; with a single "/" only pn is there
    parts.FolderSubPath.reserve(decodedPath.size());
    if (second != std::string_view::npos) {
        std::string_view rest = decodedPath.substr(second);  // "/p2/.../pn"
        for (char c : rest) {
            parts.FolderSubPath.push_back(c == '/' ? '\\' : c);
        }
    } else {
        parts.FolderSubPath.push_back('\\');
        parts.FolderSubPath += parts.LastSegment;
    }

    if (parts.FirstSegment.find("..") != std::string::npos) {
        parts.DecodedPath = "\\";
        parts.FirstSegment.clear();
        parts.ParentRuleApplied = true;
    }
    return parts;
}

}  // namespace tolvex::request
