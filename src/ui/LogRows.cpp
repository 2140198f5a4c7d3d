/*
 * Builds and reads the index of log rows. FromText splits a loaded log into spans of chunk 0, and
 * Append copies live rows into later chunks. Row and RowField then cut rows and fields out of
 * these chunks without copying them.
 */
#include "ui/LogRows.h"

#include <algorithm>
#include <cstring>

#include "platform/AppFolderLayout.h"
#include "platform/FileError.h"
#include "platform/FileSystem.h"

namespace tolvex::ui {

namespace {

constexpr std::size_t kChunkSize = 1 << 20;
// A row longer than this is cut: no log line of ours comes near it.
constexpr std::size_t kMaxRowLength = 0xFFFFFFFFu;

}  // namespace

LogRows LogRows::FromText(std::string text) {
    LogRows rows;
    rows.chunks_.front() = std::move(text);
    const std::string& all = rows.chunks_.front();
    const char* const begin = all.data();
    const char* const end = begin + all.size();
    const char* line = begin;
    // Trace of "a\r\nbc\n": the CR at 1 ends row (0,1), and the LF after it is skipped. Row (3,2)
    // ends at the LF at 5, and then line reaches end, so no empty row follows.
    while (line < end) {
        const char* stop = line;
        // memchr for LF runs at memory speed; a lone CR is rare, so it is looked for only in
        // the line found.
        const void* lf = std::memchr(line, '\n', static_cast<std::size_t>(end - line));
        const char* lineEnd = lf != nullptr ? static_cast<const char*>(lf) : end;
        const void* cr = std::memchr(line, '\r', static_cast<std::size_t>(lineEnd - line));
        stop = cr != nullptr ? static_cast<const char*>(cr) : lineEnd;
        rows.rows_.push_back({static_cast<std::uint64_t>(line - begin),
                              static_cast<std::uint32_t>(std::min<std::size_t>(stop - line, kMaxRowLength)), 0});
        if (stop == end) {
            break;
        }
        line = stop + 1;
        // CR LF counts as one line end; a lone CR ends its row, and the next row starts right
        // after it.
        if (*stop == '\r' && line < end && *line == '\n') {
            ++line;
        }
    }
    return rows;
}

void LogRows::Append(std::string_view row) {
    row = row.substr(0, kMaxRowLength);
    // Chunk 0 is never appended to. A row that would pass the last chunk's reserved capacity opens
    // a new chunk, which reserves at least 1 MiB or the row's size, so appending never reallocates
    // a chunk's buffer.
    if (chunks_.size() == 1 || chunks_.back().size() + row.size() > chunks_.back().capacity()) {
        chunks_.emplace_back();
        chunks_.back().reserve(std::max(kChunkSize, row.size()));
    }
    std::string& chunk = chunks_.back();
    rows_.push_back(
        {chunk.size(), static_cast<std::uint32_t>(row.size()), static_cast<std::uint32_t>(chunks_.size() - 1)});
    chunk.append(row);
}

void LogRows::Clear() {
    // Back to one empty chunk 0, as in a new LogRows; shrink_to_fit asks the deque to release the
    // index's memory.
    chunks_.assign(1, std::string());
    rows_.clear();
    rows_.shrink_to_fit();
}

// With "a|b|c", index 1 gives "b", index 2 gives "c" up to the end, and index 3 gives an empty
// view. With "a||c", index 1 is empty as well.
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

}  // namespace tolvex::ui
