/*
 * Builds FolderRecord values from a path and keeps them flattened in FolderList, five lines per
 * record in the order PathHead, PathTail, LinkName, Login, Password. Field maps a record index k
 * and a field index to lines_[5k+line], and Record reads the five fields back.
 */
#include "config/FolderList.h"

#include <stdexcept>

#include <string>

#include "config/ConfigTexts.h"

namespace tolvex::config {

FolderRecord MakeRecord(std::string_view folderPath, std::string_view linkName, std::string_view login,
                        std::string_view password) {
    // The cut is at the first of either separator. For example, "C:\dane" gives "C:\" and "dane",
    // and "/" gives "/" and "".
    const auto cut = folderPath.find_first_of("/\\");
    if (cut == std::string_view::npos) {
        throw std::invalid_argument(FolderPathWithoutSlashText(std::string(folderPath)));
    }
    FolderRecord record;
    record.PathHead = std::string(folderPath.substr(0, cut + 1));
    record.PathTail = std::string(folderPath.substr(cut + 1));
    record.LinkName = std::string(linkName);
    record.Login = std::string(login);
    record.Password = std::string(password);
    return record;
}

void FolderList::Append(const FolderRecord& record) {
    lines_.push_back(record.PathHead);
    lines_.push_back(record.PathTail);
    lines_.push_back(record.LinkName);
    lines_.push_back(record.Login);
    lines_.push_back(record.Password);
}

const std::string& FolderList::Field(std::size_t k, std::size_t line) const {
    if (k >= RecordCount()) {
        throw std::out_of_range("FolderList record " + std::to_string(k) + " of " + std::to_string(RecordCount()));
    }
    return lines_[k * 5 + line];
}

FolderRecord FolderList::Record(std::size_t k) const {
    return FolderRecord{PathHead(k), PathTail(k), LinkName(k), Login(k), Password(k)};
}

}  // namespace tolvex::config
