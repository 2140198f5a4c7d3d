#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tolvex::http {

// The header block of one message as its lines, in order, exactly as read or as to be written.
// A header that runs over several lines takes several entries: "Name: value", then entries that
// begin with a blank or a tab. Names are found ignoring letter case.
class HeaderList {
public:
    std::string Separator = ": ";   // written by SetHeader; its trimmed form ":" ends a name
    bool MatchCase = false;         // false: NameAt upper-cases a to z
    bool JoinContinuations = true;  // ValueAt appends the continuation entries
    bool FoldOnSet = true;          // SetHeader folds long lines into continuations
    int FoldWidth = 78;

    // The plain list of entries.
    std::size_t Count() const { return lines_.size(); }
    bool Empty() const { return lines_.empty(); }
    const std::string& operator[](std::size_t index) const { return lines_[index]; }
    std::string& operator[](std::size_t index) { return lines_[index]; }
    void Add(std::string line) { lines_.push_back(std::move(line)); }
    void Insert(std::size_t index, std::string line);
    void Delete(std::size_t index);
    void Clear() { lines_.clear(); }
    const std::vector<std::string>& Lines() const { return lines_; }

    // Text before the first ":" (upper-cased unless MatchCase), untrimmed: "Host : x" has the
    // name "HOST " which no look-up of "Host" finds. No ":" gives the empty name.
    std::string NameAt(std::size_t index) const;
    // Text after the name's colon plus the continuations that follow (joined by one blank),
    // leading white space trimmed, trailing kept. Negative or past the end: empty.
    std::string ValueAt(long index) const;
    // First entry whose name equals name ignoring case, or -1.
    long FindHeader(std::string_view name) const;
    // ValueAt(FindHeader(name)): the first value, empty when absent.
    std::string HeaderValue(std::string_view name) const;
    // Appends the value of every entry with that name, in order.
    void CollectValues(std::string_view name, std::vector<std::string>& destination) const;
    // Replaces the first entry with that name (folded with FoldOnSet), appends it when absent;
    // an empty value removes the first entry and, with FoldOnSet, its continuations. A CR or
    // LF in the value is written as a blank, so no value can add lines of its own.
    void SetHeader(std::string_view name, std::string_view value);
    // Deletes the entries after index that begin with a blank or a tab.
    void RemoveContinuations(std::size_t index);
    // The line folded at blanks and tabs to FoldWidth columns: the first piece, then pieces
    // that begin with one blank; no piece ends in white space. A run without blanks is never cut.
    std::vector<std::string> FoldText(std::string_view line) const;

private:
    // Length of the name of entry index as it stands in the entry (0 without a separator).
    std::size_t NameLength(std::size_t index) const;

    std::vector<std::string> lines_;
};

// The fold routine: line broken after the last break character within width columns,
// breakText inserted at each break (an existing breakText counts as a break), never inside
// double quotes; white space after a break is dropped.
std::string WrapText(std::string_view line, std::string_view breakText, std::string_view breakChars, int width);

}  // namespace tolvex::http
