#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace tolvex::ui {

// The rows of the connection history: access-log lines (without their line ends) in a few
// large buffers with an index, so a log of a million lines costs its bytes plus 16 bytes a
// row, not an object per cell. Appending never moves what is already there: rows added live
// go into chunks of their own, and the index grows in blocks, so no append copies the log.
class LogRows {
public:
    // The lines of a whole log; lines end at CR, LF or CR LF, and a final line end starts no
    // further row.
    static LogRows FromText(std::string text);

    void Append(std::string_view row);
    void Clear();

    std::size_t Count() const { return rows_.size(); }
    std::string_view Row(std::size_t index) const {
        const Span& span = rows_[index];
        return std::string_view(chunks_[span.Chunk]).substr(span.Start, span.Length);
    }

private:
    struct Span {
        std::uint64_t Start;
        std::uint32_t Length;
        std::uint32_t Chunk;
    };
    // Chunk 0 is the loaded log; later ones hold appended rows and never grow past their
    // reserved size, so the views into them stay where they are.
    std::vector<std::string> chunks_ = std::vector<std::string>(1);
    std::deque<Span> rows_;
};

// Field index (from 0) of a row cut at every "|"; empty past the last field. A path holding
// "|" therefore spreads over the columns after it.
std::string_view RowField(std::string_view row, int index);

}  // namespace tolvex::ui
