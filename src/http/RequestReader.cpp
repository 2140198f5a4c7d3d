/*
 * Parses the parts of a request head into plain values: the request line into method, target and
 * version, the Content-Length lines into one agreed length, the target into path, host and query,
 * and a Range header into one inclusive byte span of a file. The functions keep no state; bad
 * input comes back as nullopt, -1 or an invalid mark, except a request line with no blank, which
 * throws.
 */
#include "http/RequestReader.h"

#include <limits>
#include <string>
#include <vector>

#include "http/Error.h"
#include "platform/AsciiText.h"

namespace tolvex::http {

namespace {

// Digits only, no sign; nullopt when empty, not digits, or beyond 63 bits.
std::optional<std::int64_t> Unsigned(std::string_view digits, int base) {
    if (digits.empty()) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    for (char c : digits) {
        int digit = platform::DigitValue(c, base);
        // Checks before multiplying that value * base + digit stays within int64: in base 10,
        // 922337203685477580 followed by 7 gives exactly the maximum, followed by 8 gives nullopt.
        if (digit < 0 || value > (std::numeric_limits<std::int64_t>::max() - digit) / base) {
            return std::nullopt;
        }
        value = value * base + digit;
    }
    return value;
}

// A byte position of a Range: decimal digits; a number too large for 64 bits lies past the end
// of every file, so it stands as the largest position there is.
std::optional<std::int64_t> BytePosition(std::string_view digits) {
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    // The digit check above is needed because value_or would otherwise turn a non-digit text into
    // the largest position too.
    return Unsigned(digits, 10).value_or(std::numeric_limits<std::int64_t>::max());
}

}  // namespace

RequestLine SplitRequestLine(std::string_view line) {
    // The version is cut at the last blank and the method at the first, so every blank between
    // them belongs to the target.
    std::size_t lastBlank = line.rfind(' ');
    if (lastBlank == std::string_view::npos) {
        throw CommandParseError();
    }
    RequestLine result;
    result.Version = std::string(line.substr(lastBlank + 1));
    std::string_view rest = line.substr(0, lastBlank);
    std::size_t firstBlank = rest.find(' ');
    if (firstBlank == std::string_view::npos) {
        result.Command = std::string(rest);
    } else {
        result.Command = std::string(rest.substr(0, firstBlank));
        result.Target = std::string(rest.substr(firstBlank + 1));
    }
    result.Command = platform::UpperAsciiText(result.Command);
    return result;
}

std::int64_t ContentLengthValue(std::string_view value) {
    if (value.find_first_not_of("0123456789") != std::string_view::npos) {
        return -1;
    }
    return Unsigned(value, 10).value_or(-1);
}

DeclaredLength ContentLengthOf(const HeaderList& headers) {
    std::vector<std::string> values;
    headers.CollectValues("Content-Length", values);
    DeclaredLength declared;
    for (const std::string& value : values) {
        std::string_view rest = value;
        for (;;) {
            const std::size_t comma = rest.find(',');
            // blanks around an item belong to the list, not to the number
            const std::int64_t bytes = ContentLengthValue(platform::TrimText(rest.substr(0, comma)));
            // The first item sets the length and any later item that differs or is not a number
            // makes the whole declaration invalid at once: "5, 5" gives 5, "5, 6" or "5," gives
            // invalid.
            if (bytes < 0 || (declared.Present && bytes != declared.Bytes)) {
                return DeclaredLength{true, false, 0};
            }
            declared.Present = true;
            declared.Bytes = bytes;
            if (comma == std::string_view::npos) {
                break;
            }
            rest.remove_prefix(comma + 1);
        }
    }
    return declared;
}

Target ResolveTarget(std::string_view target) {
    Target result;
    // The query is cut off first, so a "?" after a "#" still starts the query: "a#b?c" gives query
    // "c" and path "/a".
    std::size_t question = target.find('?');
    if (question != std::string_view::npos) {
        result.Query = std::string(target.substr(question + 1));
        target = target.substr(0, question);
    }
    if (target == "*") {
        result.RequestPath.assign(1, '*');
        return result;
    }
    std::string path(target);
    // Backslashes count as slashes, so "\a\b.html" resolves to "/a/b.html".
    for (char& c : path) {
        if (c == '\\') {
            c = '/';
        }
    }
    std::size_t scheme = path.find("://");
    if (scheme != std::string::npos) {
        path.erase(0, scheme + 3);
        std::size_t slash = path.find('/');
        std::string hostPort = path.substr(0, slash);
        path.erase(0, slash == std::string::npos ? path.size() : slash + 1);
        result.Host = hostPort.substr(0, hostPort.find(':'));
    }
    std::size_t lastSlash = path.rfind('/');
    std::string directory = lastSlash == std::string::npos ? std::string() : path.substr(0, lastSlash + 1);
    std::string document = lastSlash == std::string::npos ? path : path.substr(lastSlash + 1);
    std::size_t hash = document.find('#');
    if (hash != std::string::npos) {
        document.erase(hash);
    }
    if (!directory.starts_with('/')) {
        result.RequestPath.push_back('/');
    }
    result.RequestPath.append(directory).append(document);
    return result;
}

std::optional<ByteRange> ParseByteRange(std::string_view header, std::int64_t size) {
    constexpr std::string_view unit = "bytes=";
    if (!header.starts_with(unit)) {
        return std::nullopt;
    }
    std::string_view span = header.substr(unit.size());
    std::size_t dash = span.find('-');
    if (dash == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view first = span.substr(0, dash);
    std::string_view last = span.substr(dash + 1);
    ByteRange range;
    // A suffix span "-N" asks for the last N bytes; N of zero or an empty file leaves the default
    // unsatisfiable range.
    if (first.empty()) {
        std::optional<std::int64_t> suffix = BytePosition(last);
        if (!suffix) {
            return std::nullopt;
        }
        if (*suffix == 0 || size == 0) {
            return range;
        }
        // A suffix longer than the file selects all of it: "bytes=-500" on a 100-byte file gives
        // 0-99, on a 1000-byte file 500-999.
        range.First = *suffix >= size ? 0 : size - *suffix;
        range.Last = size - 1;
        range.Satisfiable = true;
        return range;
    }
    std::optional<std::int64_t> from = BytePosition(first);
    // An open end runs to the last byte; a reversed span such as "5-3" is no span at all and is
    // ignored rather than refused.
    std::optional<std::int64_t> to = last.empty() ? std::optional<std::int64_t>(size - 1) : BytePosition(last);
    if (!from || !to || (!last.empty() && *to < *from)) {
        return std::nullopt;
    }
    // A start at or past the end is unsatisfiable; an end past the file is clipped: "bytes=10-500"
    // on 100 bytes gives 10-99.
    if (*from >= size) {
        return range;
    }
    range.First = *from;
    range.Last = *to >= size ? size - 1 : *to;
    range.Satisfiable = true;
    return range;
}

}  // namespace tolvex::http
