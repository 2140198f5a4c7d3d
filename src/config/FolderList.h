#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tolvex::config {

// One shared folder: the five lines it occupies in httpd.addr.conf (UTF-8 texts).
struct FolderRecord {
    std::string PathHead;  // the path up to and including its first separator, e.g. "/"
    std::string PathTail;  // the rest, e.g. "srv/muzyka"; empty for the root folder
    std::string LinkName;  // first URL path segment that selects this folder
    std::string Login;     // empty: open to everyone, Password is ignored
    std::string Password;  // plain text

    // PathHead directly followed by PathTail, nothing added between.
    std::string FullPath() const { return PathHead + PathTail; }
};

// The record for a folder path: cut at the first "/" or "\" (line 1 keeps the separator), so
// "/srv/muzyka" gives "/" and "srv/muzyka" and joining gives the path back.
// Throws std::invalid_argument (Polish message) for a path with no separator.
FolderRecord MakeRecord(std::string_view folderPath, std::string_view linkName, std::string_view login,
                        std::string_view password);

// The lines of httpd.addr.conf, five per shared folder. Record k is lines 5k..5k+4; an
// incomplete last record (a file cut short or edited by hand) is not a record and is never
// read. Immutable once published (see FolderListHolder).
class FolderList {
public:
    FolderList() = default;
    explicit FolderList(std::vector<std::string> lines) : lines_(std::move(lines)) {}

    const std::vector<std::string>& Lines() const { return lines_; }
    void Append(const FolderRecord& record);

    std::size_t RecordCount() const { return lines_.size() / 5; }

    // Fields of record k; k must be below RecordCount() (std::out_of_range otherwise).
    const std::string& PathHead(std::size_t k) const { return Field(k, 0); }
    const std::string& PathTail(std::size_t k) const { return Field(k, 1); }
    const std::string& LinkName(std::size_t k) const { return Field(k, 2); }
    const std::string& Login(std::size_t k) const { return Field(k, 3); }
    const std::string& Password(std::size_t k) const { return Field(k, 4); }
    std::string FullPath(std::size_t k) const { return PathHead(k) + PathTail(k); }
    FolderRecord Record(std::size_t k) const;

    bool operator==(const FolderList&) const = default;

private:
    const std::string& Field(std::size_t k, std::size_t line) const;

    std::vector<std::string> lines_;
};

}  // namespace tolvex::config
