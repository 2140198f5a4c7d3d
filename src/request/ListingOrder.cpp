/*
 * Sorts folder entries for a listing: folders first, then by a Polish collation key, then by raw
 * name bytes. One collator is opened once and cloned for each sort; each name becomes UTF-16 and
 * then a byte sort key, and an index permutation is sorted so entries are moved only once, into a
 * new vector.
 */
#include "request/ListingOrder.h"

#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <string>

namespace tolvex::request {
namespace {

struct CollatorCloser {
    void operator()(UCollator* collator) const { ucol_close(collator); }
};
using Collator = std::unique_ptr<UCollator, CollatorCloser>;

void ThrowOnFailure(UErrorCode status, const char* what) {
    if (U_FAILURE(status)) {
        throw std::runtime_error(std::string(what) + ": " + u_errorName(status));
    }
}

// Opening the collation reads its tables; it is done once, and every sort works on a clone
// of its own, since one collator is not to be used by many threads at once.
const UCollator& PolishCollator() {
    // The function-local static is built on the first call; if building it throws, a later call
    // tries again.
    static const Collator prototype = [] {
        UErrorCode status = U_ZERO_ERROR;
        Collator collator(ucol_open("pl", &status));
        ThrowOnFailure(status, "Cannot open the Polish collation");
        // secondary strength: "ą" differs from "a", "A" does not from "a"
        ucol_setStrength(collator.get(), UCOL_SECONDARY);
        // Numeric collation orders digit runs by value, so "file2" sorts before "file10".
        ucol_setAttribute(collator.get(), UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
        ThrowOnFailure(status, "Cannot set numeric ordering");
        return collator;
    }();
    return *prototype;
}

std::string SortKey(const UCollator* collator, const std::string& name, std::u16string& utf16) {
    // Each UTF-8 byte yields at most one UTF-16 unit, so the buffer is always large enough;
    // invalid UTF-8 fails the conversion and throws.
    utf16.resize(name.size());  // never more UTF-16 units than UTF-8 bytes
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8(utf16.data(), static_cast<int32_t>(utf16.size()), &length, name.data(),
                  static_cast<int32_t>(name.size()), &status);
    ThrowOnFailure(status, "Cannot read a name as UTF-8");
    // The first guess is four bytes per name byte plus 16; when ucol_getSortKey reports a larger
    // need, the key grows to exactly that size and the loop runs once more.
    std::string key(name.size() * 4 + 16, '\0');
    for (;;) {
        const int32_t needed = ucol_getSortKey(collator, utf16.data(), length, reinterpret_cast<uint8_t*>(key.data()),
                                               static_cast<int32_t>(key.size()));
        if (needed <= static_cast<int32_t>(key.size())) {
            key.resize(needed > 0 ? static_cast<std::size_t>(needed) - 1 : 0);  // without its closing 0
            return key;
        }
        key.resize(static_cast<std::size_t>(needed));
    }
}

}  // namespace

void SortForListing(std::vector<platform::FolderEntry>& entries) {
    UErrorCode status = U_ZERO_ERROR;
    const Collator collator(ucol_clone(&PolishCollator(), &status));
    ThrowOnFailure(status, "Cannot copy the Polish collation");

    std::vector<std::string> keys;
    keys.reserve(entries.size());
    std::u16string utf16;
    for (const platform::FolderEntry& entry : entries) {
        keys.push_back(SortKey(collator.get(), entry.Name, utf16));
    }
    std::vector<std::size_t> order(entries.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Names with equal keys, such as "A" and "a" at secondary strength, fall back to byte order,
    // so the order is total and repeatable.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (entries[a].IsFolder != entries[b].IsFolder) {
            return entries[a].IsFolder;
        }
        if (const int byKey = keys[a].compare(keys[b]); byKey != 0) {
            return byKey < 0;
        }
        return entries[a].Name < entries[b].Name;
    });
    std::vector<platform::FolderEntry> sorted;
    sorted.reserve(entries.size());
    for (const std::size_t at : order) {
        sorted.push_back(std::move(entries[at]));
    }
    entries = std::move(sorted);
}

}  // namespace tolvex::request
