#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/FolderList.h"

namespace tolvex::request {

// Where the shared folders that ask for a login really are: a login protects a folder, not
// an address, so what was opened is judged on its real place against these, whatever link
// name or symbolic link led to it.
class LoginPlaces {
public:
    // Every complete record with a login, its folder's path resolved once (every symbolic
    // link followed; a folder missing now is taken as its path reads).
    explicit LoginPlaces(const config::FolderList& folders);

    // The record of the innermost protected folder whose tree holds the real native path
    // (the folder itself included); of several at one place, the first in the list. nullopt:
    // none holds it.
    std::optional<std::size_t> Innermost(std::string_view realPath) const;
    bool Empty() const { return places_.empty(); }

private:
    struct Place {
        std::string RealPath;
        std::size_t Record = 0;
    };
    std::vector<Place> places_;
};

// The places of the list in use, worked out once per published list and shared by every
// request that sees that list. Thread-safe.
class LoginPlacesCache {
public:
    std::shared_ptr<const LoginPlaces> For(const std::shared_ptr<const config::FolderList>& folders) const;

private:
    mutable std::mutex mutex_;
    mutable std::weak_ptr<const config::FolderList> list_;
    mutable std::shared_ptr<const LoginPlaces> places_;
};

}  // namespace tolvex::request
