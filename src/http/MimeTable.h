#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tolvex::http {

// File name to content type, learnt from the system's table of types (/etc/mime.types, or a
// list built into the program when that file is missing). Safe to use from many threads: one
// lock per table covers a whole lookup including its refill.
class MimeTable {
public:
    static constexpr const char* DefaultSource = "/etc/mime.types";
    static constexpr const char* DefaultType = "application/octet-stream";

    // Both maps empty; filled at once when fillNow is set, else by the first lookup.
    explicit MimeTable(bool fillNow = false, std::string sourcePath = DefaultSource);
    MimeTable(const MimeTable&) = delete;
    MimeTable& operator=(const MimeTable&) = delete;

    // The extension in ExtensionKeyMap; on a miss a refill, then ExtensionKeyMap again and
    // ContentTypeKeyMap; then
    // "application/octet-stream". Never empty. Letter case of the name does not matter.
    std::string LookupType(std::string_view fileName);
    // Sets every pair of the source into both maps (nothing is cleared). Skipped when the
    // source has the same size and modification time as at the last fill.
    void FillFromMimeTypesFile();

    // Map reads for tests and diagnostics; the key includes its ".".
    std::string ExtensionType(std::string_view extension) const;
    std::string ContentTypeOfExtension(std::string_view extension) const;
    // How often the source was actually read.
    int FillCount() const;

private:
    // Keys are stored lower-cased; the transparent hash lets a lookup use a buffer on the stack.
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
    };
    using Map = std::unordered_map<std::string, std::string, KeyHash, std::equal_to<>>;

    // What a fill saw of its source; an equal stamp means an unchanged source.
    struct SourceStamp {
        bool Present = false;
        std::int64_t Size = 0;
        std::int64_t Inode = 0;
        std::int64_t ModifiedNs = 0;
        std::int64_t ChangedNs = 0;
        bool operator==(const SourceStamp&) const = default;
    };
    static SourceStamp StampOf(const std::string& path);

    void FillLocked();
    void FillFromText(std::string_view text);

    mutable std::mutex lock_;
    const std::string sourcePath_;
    Map extensionKeyMap_;    // every listed extension -> type
    Map contentTypeKeyMap_;  // first extension of each type -> type
    bool filled_ = false;
    SourceStamp lastStamp_;
    int fillCount_ = 0;
};

// The extension of a name: from its last "." to the end, provided no "\", "/" or ":" follows
// that "."; otherwise empty. "a.tar.gz" -> ".gz", "README" -> "", ".htaccess" -> ".htaccess".
std::string_view FileExtension(std::string_view fileName);

// True for a type that text compression shrinks: text/*, JavaScript, JSON, XML and SVG
// (any "+xml" or "+json" type included); parameters such as "; charset=utf-8" are ignored.
bool IsCompressibleType(std::string_view contentType);

}  // namespace tolvex::http
