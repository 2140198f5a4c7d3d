/*
 * Decodes Base64 text for Basic credentials. A table built at compile time maps each alphabet
 * character to its six bits and every other byte to -1, and SixBits turns -1 into
 * CodingTableEntryNotFound. DecodeBasicCredentials strips CR and LF, decodes full four-character
 * groups while more than four characters remain, and then handles the last one to four characters
 * after trimming '=' padding.
 */
#include "http/Base64.h"

#include <array>
#include <cstdint>

#include "http/Error.h"

namespace tolvex::http {

namespace {

constexpr std::string_view Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<std::int8_t, 256> MakeTable() {
    std::array<std::int8_t, 256> table{};
    for (auto& entry : table) {
        entry = -1;
    }
    for (std::size_t i = 0; i < Alphabet.size(); ++i) {
        table[static_cast<unsigned char>(Alphabet[i])] = static_cast<std::int8_t>(i);
    }
    return table;
}

constexpr std::array<std::int8_t, 256> Table = MakeTable();

std::uint32_t SixBits(char c) {
    std::int8_t value = Table[static_cast<unsigned char>(c)];
    if (value < 0) {
        throw CodingTableEntryNotFound();
    }
    return static_cast<std::uint32_t>(value);
}

}  // namespace

std::string DecodeBasicCredentials(std::string_view text) {
    std::string clean;
    clean.reserve(text.size());
    for (char c : text) {
        if (c != '\r' && c != '\n') {
            clean.push_back(c);
        }
    }

    std::string result;
    result.reserve(clean.size() / 4 * 3 + 3);
    std::size_t pos = 0;
    // Whole groups while more than four characters remain; the last one to four follow below.
    while (clean.size() - pos > 4) {
        std::uint32_t group = SixBits(clean[pos]) << 18 | SixBits(clean[pos + 1]) << 12 | SixBits(clean[pos + 2]) << 6 |
                              SixBits(clean[pos + 3]);
        result.push_back(static_cast<char>(group >> 16));
        result.push_back(static_cast<char>(group >> 8));
        result.push_back(static_cast<char>(group));
        pos += 4;
    }
    std::size_t end = clean.size();
    // Padding is trimmed only from the final group. A '=' reaching the loop above, or one left in
    // front of a real character here, goes to SixBits and throws.
    while (end > pos && clean[end - 1] == '=') {
        --end;
    }
    std::uint32_t v[4] = {};
    std::size_t k = end - pos;
    for (std::size_t i = 0; i < k; ++i) {
        v[i] = SixBits(clean[pos + i]);
    }
    // k counts the real characters of the last group. For "TQ==", k is 2 and v holds 19 and 16,
    // which give the byte 19<<2 | 16>>4 = 77 ('M'); v[1]&0x0F is 0, so no extra byte follows.
    switch (k) {
        // Empty text, or text holding only CR, LF and padding, reaches here with k = 0 and returns
        // an empty result.
        case 0: break;
        // One character carries only six bits, less than a byte, so it is rejected.
        case 1: throw CodingTableEntryNotFound();
        case 2:
            result.push_back(static_cast<char>(v[0] << 2 | v[1] >> 4));
            // Left-over bits that are not zero are kept as one more byte rather than discarded.
            if ((v[1] & 0x0F) != 0) {
                result.push_back(static_cast<char>((v[1] & 0x0F) << 4));
            }
            break;
        case 3:
            result.push_back(static_cast<char>(v[0] << 2 | v[1] >> 4));
            result.push_back(static_cast<char>((v[1] & 0x0F) << 4 | v[2] >> 2));
            if ((v[2] & 0x03) != 0) {
                result.push_back(static_cast<char>((v[2] & 0x03) << 6));
            }
            break;
        default:
            result.push_back(static_cast<char>(v[0] << 2 | v[1] >> 4));
            result.push_back(static_cast<char>((v[1] & 0x0F) << 4 | v[2] >> 2));
            result.push_back(static_cast<char>((v[2] & 0x03) << 6 | v[3]));
            break;
    }
    return result;
}

}  // namespace tolvex::http
