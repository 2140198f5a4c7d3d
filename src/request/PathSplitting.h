#pragma once

#include <string>
#include <string_view>

namespace tolvex::request {

// DecodedPath cut into the values folder resolution works from.
struct RequestPathParts {
    std::string DecodedPath;         // "\" after the ".." rule, else the decoded path unchanged
    std::string FirstSegment;        // between the first and second "/"; empty after the ".." rule
    std::string LastSegment;         // after the last "/"; empty for a folder request
    std::string FolderSubPath;       // the path after the first segment, "\"-separated, starting "\"
    bool ParentRuleApplied = false;  // the first segment held ".." and the path was turned to "\"
};

// Splits at "/" only: a "\" that came out of decoding ("%5C") stays inside its segment. Then
// the ".." rule: a first segment holding ".." anywhere ("..", "a..b") turns the request to the
// top level of the main folder; LastSegment and FolderSubPath keep what the split gave.
// Segments of any length are kept whole.
RequestPathParts SplitRequestPath(std::string_view decodedPath);

}  // namespace tolvex::request
