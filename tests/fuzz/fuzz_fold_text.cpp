// Header folding: the first byte picks the width, the rest is the line. Folding only moves
// white space: the other bytes come out in the same order; every later piece is a non-empty
// continuation; no piece holds a CR LF or ends in white space.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "http/HeaderList.h"

namespace {

std::string Visible(std::string_view text) {
    std::string result;
    for (char c : text) {
        if (static_cast<unsigned char>(c) > 32) {
            result.push_back(c);
        }
    }
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tolvex;
    if (size == 0) {
        return 0;
    }
    http::HeaderList list;
    list.FoldWidth = data[0] % 120;
    std::string_view line(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<std::string> pieces = list.FoldText(line);
    std::string joined;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const std::string& piece = pieces[i];
        if (piece.find("\r\n") != std::string::npos) {
            std::abort();
        }
        if (!piece.empty() && static_cast<unsigned char>(piece.back()) <= 32) {
            std::abort();
        }
        if (i > 0 && (piece.empty() || (piece[0] != ' ' && piece[0] != '\t'))) {
            std::abort();
        }
        joined += piece;
    }
    if (pieces.empty() || Visible(joined) != Visible(line)) {
        std::abort();
    }

    list.SetHeader("X-Fuzz", line);
    if (list.FindHeader("X-Fuzz") != 0 && !Visible(line).empty()) {
        std::abort();
    }
    return 0;
}
