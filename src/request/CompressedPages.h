#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace tolvex::request {

// The gzip form of pages built again and again with the same bytes (a busy listing of an
// unchanged folder): each such page is compressed once, then handed out while it is among
// the pages asked for most lately that fit in maxBytes (pages and their compressed forms
// counted). A page is known by its bytes, so a changed folder, header or note never gets the
// compressed form of an older page. Thread-safe.
class CompressedPages {
public:
    explicit CompressedPages(std::size_t maxBytes = std::size_t{64} << 20);

    // The page gzip-compressed. Throws what GzipCompress throws.
    std::shared_ptr<const std::string> For(std::string_view page);

private:
    struct Kept {
        std::size_t Hash = 0;
        std::string Page;
        std::shared_ptr<const std::string> Gzipped;
    };

    const std::size_t maxBytes_;
    std::mutex mutex_;
    std::list<Kept> kept_;  // the page asked for most lately first
    std::size_t keptBytes_ = 0;
};

}  // namespace tolvex::request
