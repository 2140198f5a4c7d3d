/*
 * Keeps a log's text in one string, with an offset and a length for each row, so rows are views
 * into that string and not separate copies. FromText splits text at LF, CR or CRLF, and Append
 * adds rows one at a time. RowField picks a '|'-separated field from a row. The path helpers read
 * the access log through a temporary copy and empty it.
 */
#include "app/LogRows.h"

#include <cstring>

#include "platform/FileError.h"
#include "platform/FileSystem.h"

namespace tolvex::app {

LogRows LogRows::FromText(std::string text) {
    LogRows rows;
    rows.text_ = std::move(text);
    const char* const begin = rows.text_.data();
    const char* const end = begin + rows.text_.size();
    // Most lines of an access log are 40 to 120 bytes long.
    rows.rows_.reserve(rows.text_.size() / 48 + 1);
    const char* line = begin;
    // Empty text gives no rows. A final line break adds no empty row, because the loop ends once
    // line reaches end: "a\r\nb\n" gives (0,1) and (3,1).
    while (line < end) {
        const char* stop = line;
        // memchr for LF runs at memory speed; a lone CR is rare, so it is looked for only in
        // the line found.
        const void* lf = std::memchr(line, '\n', static_cast<std::size_t>(end - line));
        const char* lineEnd = lf != nullptr ? static_cast<const char*>(lf) : end;
        const void* cr = std::memchr(line, '\r', static_cast<std::size_t>(lineEnd - line));
        stop = cr != nullptr ? static_cast<const char*>(cr) : lineEnd;
        rows.rows_.push_back({static_cast<std::uint64_t>(line - begin), static_cast<std::uint64_t>(stop - line)});
        if (stop == end) {
            break;
        }
        line = stop + 1;
        // CRLF is one break, but each lone CR or LF ends a row of its own, so "a\n\nb" has an
        // empty middle row.
        if (*stop == '\r' && line < end && *line == '\n') {
            ++line;
        }
    }
    return rows;
}

void LogRows::Append(std::string_view row) {
    // The offset is the size before the append, i.e. where the row starts.
    rows_.push_back({text_.size(), row.size()});
    text_.append(row);
}

void LogRows::Clear() {
    text_.clear();
    // shrink_to_fit asks the string and the vector to give back their memory, not just to empty.
    text_.shrink_to_fit();
    rows_.clear();
    rows_.shrink_to_fit();
}

// Index 0 is the text before the first '|'. For "a|b|c", index 1 gives "b", index 2 gives "c" and
// index 3 gives "". A missing field and an empty one look the same.
std::string_view RowField(std::string_view row, int index) {
    std::size_t start = 0;
    for (int field = 0; field < index; ++field) {
        const std::size_t bar = row.find('|', start);
        if (bar == std::string_view::npos) {
            return {};
        }
        start = bar + 1;
    }
    const std::size_t bar = row.find('|', start);
    return row.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start);
}

std::string AccessLogPath(const std::string& appFolder) { return appFolder + "/logs/access.log"; }

std::string TempLogPath(const std::string& appFolder) { return appFolder + "/logs/temp.log"; }

LogCopy ReadAccessLogThroughCopy(const std::string& appFolder) {
    const std::string copy = TempLogPath(appFolder);
    // A copy that already exists is read as it is, not made again.
    if (!platform::StatPath(copy)) {
        // A failed copy is not reported by itself: the read below finds nothing then.
        platform::CopyFile(AccessLogPath(appFolder), copy);
    }
    LogCopy result;
    result.Text = platform::ReadWholeFile(copy);
    // The copy is removed after every read, and CopyRemoved reports whether that worked.
    result.CopyRemoved = platform::RemoveFile(copy);
    return result;
}

void EmptyAccessLog(const std::string& appFolder) {
    const std::string path = AccessLogPath(appFolder);
    // Emptying replaces the file with empty content, which also creates it when absent.
    if (!platform::ReplaceFile(path, "")) {
        throw platform::FileError("Cannot create file " + path);
    }
}

}  // namespace tolvex::app
