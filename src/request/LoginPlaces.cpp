/*
 * Resolves each shared folder that has a login to its canonical path once, then finds which of
 * them holds a given real path. LoginPlacesCache rebuilds that table only when a different folder
 * list is passed in.
 */
#include "request/LoginPlaces.h"

#include "request/Confinement.h"

namespace tolvex::request {

LoginPlaces::LoginPlaces(const config::FolderList& folders) {
    for (std::size_t k = 0; k < folders.RecordCount(); ++k) {
        if (!folders.Login(k).empty()) {
            // Storing k lets Innermost answer with the list record rather than the path.
            places_.push_back(Place{CanonicalNativePath(folders.FullPath(k)), k});
        }
    }
}

std::optional<std::size_t> LoginPlaces::Innermost(std::string_view realPath) const {
    const Place* innermost = nullptr;
    for (const Place& place : places_) {
        if (IsSameOrInside(realPath, place.RealPath) &&
            (innermost == nullptr || place.RealPath.size() > innermost->RealPath.size())) {
            innermost = &place;
        }
    }
    if (innermost == nullptr) {
        return std::nullopt;
    }
    return innermost->Record;
}

std::shared_ptr<const LoginPlaces> LoginPlacesCache::For(
    const std::shared_ptr<const config::FolderList>& folders) const {
    std::lock_guard lock(mutex_);
    // Comparing with owner_before both ways compares control blocks. Because list_ keeps the old
    // block alive, a newly made list can never be mistaken for a freed one.
    const bool sameList = places_ && !list_.owner_before(folders) && !folders.owner_before(list_);
    if (!sameList) {
        places_ = std::make_shared<const LoginPlaces>(*folders);
        list_ = folders;
    }
    return places_;
}

}  // namespace tolvex::request
