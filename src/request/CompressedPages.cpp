/*
 * Caches the gzip output of each page in a list kept in order of latest use and bounded by a byte
 * budget. Both the hash and the full bytes are checked before an entry is reused.
 */
#include "request/CompressedPages.h"

#include <functional>

#include "http/Gzip.h"

namespace tolvex::request {

CompressedPages::CompressedPages(std::size_t maxBytes) : maxBytes_(maxBytes) {}

std::shared_ptr<const std::string> CompressedPages::For(std::string_view page) {
    const std::size_t hash = std::hash<std::string_view>{}(page);
    {
        std::lock_guard lock(mutex_);
        for (auto it = kept_.begin(); it != kept_.end(); ++it) {
            if (it->Hash == hash && it->Page == page) {
                // splice moves the hit to the front without copying, so eviction from the back
                // removes the page asked for least lately.
                kept_.splice(kept_.begin(), kept_, it);
                return it->Gzipped;
            }
        }
    }
    // compressed outside the lock: other pages' readers must not wait for this one
    auto gzipped = std::make_shared<const std::string>(http::GzipCompress(page));
    const std::size_t bytes = page.size() + gzipped->size();
    // A page whose page and compressed form together exceed the whole budget is returned without
    // caching, so it cannot evict everything else.
    if (bytes > maxBytes_) {
        return gzipped;
    }
    std::lock_guard lock(mutex_);
    for (const Kept& kept : kept_) {
        if (kept.Hash == hash && kept.Page == page) {
            return kept.Gzipped;  // another request compressed it meanwhile
        }
    }
    // Entries are dropped from the back until the new pair fits. keptBytes_ stays the sum of every
    // kept page and its compressed form.
    while (!kept_.empty() && keptBytes_ + bytes > maxBytes_) {
        keptBytes_ -= kept_.back().Page.size() + kept_.back().Gzipped->size();
        kept_.pop_back();
    }
    kept_.push_front(Kept{hash, std::string(page), gzipped});
    keptBytes_ += bytes;
    return gzipped;
}

}  // namespace tolvex::request
