#pragma once

#include <memory>
#include <mutex>

#include "config/FolderList.h"

namespace tolvex::config {

// The published FolderList: readers take a snapshot and keep using it for a whole request
// while the settings dialog swaps a new list in whole; nobody ever sees half a list.
class FolderListHolder {
public:
    FolderListHolder() : current_(std::make_shared<const FolderList>()) {}

    std::shared_ptr<const FolderList> Snapshot() const {
        std::lock_guard lock(mutex_);
        return current_;
    }

    void Replace(FolderList list) {
        auto next = std::make_shared<const FolderList>(std::move(list));
        std::lock_guard lock(mutex_);
        current_.swap(next);
        // the old list is released outside the lock, in next's destructor
    }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<const FolderList> current_;
};

}  // namespace tolvex::config
