/*
 * Maps file names to content types from a table in the mime.types layout: each line a type
 * followed by its extensions, with "#" starting a comment. LookupType lower-cases the extension
 * and asks extensionKeyMap_; on a miss FillLocked re-parses the source only when its stat stamp
 * has changed, and uses the built-in list when the file is missing or unreadable. Fills add to
 * both maps and never remove, so an extension dropped from the file keeps the type it had. One
 * mutex covers each lookup together with any refill.
 */
#include "http/MimeTable.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <optional>

#include "platform/AsciiText.h"
#include "platform/NativeFile.h"

namespace tolvex::http {

namespace {

// Used when the system has no table of types: the kinds of files people share.
constexpr std::string_view BuiltInTypes =
    "text/html html htm shtml\n"
    "text/plain txt text log conf ini asc\n"
    "text/css css\n"
    "text/csv csv\n"
    "text/xml xml xsl\n"
    "text/javascript js mjs\n"
    "application/json json\n"
    "application/pdf pdf\n"
    "application/rtf rtf\n"
    "application/zip zip\n"
    "application/gzip gz tgz\n"
    "application/x-tar tar\n"
    "application/x-7z-compressed 7z\n"
    "application/vnd.rar rar\n"
    "application/x-bzip2 bz2\n"
    "application/x-xz xz\n"
    "application/msword doc dot\n"
    "application/vnd.ms-excel xls xlt\n"
    "application/vnd.ms-powerpoint ppt pps\n"
    "application/vnd.openxmlformats-officedocument.wordprocessingml.document docx\n"
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet xlsx\n"
    "application/vnd.openxmlformats-officedocument.presentationml.presentation pptx\n"
    "application/vnd.oasis.opendocument.text odt\n"
    "application/vnd.oasis.opendocument.spreadsheet ods\n"
    "application/x-msdos-program exe com bat dll\n"
    "application/x-iso9660-image iso\n"
    "application/wasm wasm\n"
    "image/jpeg jpg jpeg jpe\n"
    "image/png png\n"
    "image/gif gif\n"
    "image/bmp bmp\n"
    "image/webp webp\n"
    "image/svg+xml svg svgz\n"
    "image/tiff tiff tif\n"
    "image/vnd.microsoft.icon ico\n"
    "audio/mpeg mp3 mpga mp2\n"
    "audio/ogg ogg oga opus\n"
    "audio/x-wav wav\n"
    "audio/flac flac\n"
    "audio/mp4 m4a\n"
    "audio/x-ms-wma wma\n"
    "video/mp4 mp4 m4v\n"
    "video/mpeg mpeg mpg mpe\n"
    "video/webm webm\n"
    "video/x-msvideo avi\n"
    "video/x-matroska mkv\n"
    "video/quicktime qt mov\n"
    "video/x-ms-wmv wmv\n"
    "font/woff woff\n"
    "font/woff2 woff2\n"
    "font/ttf ttf\n";

// Newline is left out because it ends a line; "\r" is in, so a table with CRLF endings parses the
// same.
bool IsFieldSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Keys are held lower-cased; a lookup lower-cases the extension into a small buffer.
class LowerKey {
public:
    // Extensions of up to 32 bytes are lowered into the fixed buffer without allocating, e.g.
    // ".JPG" becomes ".jpg" in small_; longer ones go to large_. view_ points into the object
    // itself, so a LowerKey is used only where it was built.
    explicit LowerKey(std::string_view text) {
        if (text.size() <= sizeof small_) {
            for (std::size_t i = 0; i < text.size(); ++i) {
                small_[i] = platform::LowerAsciiLetter(text[i]);
            }
            view_ = std::string_view(small_, text.size());
        } else {
            large_.assign(text);
            for (char& c : large_) {
                c = platform::LowerAsciiLetter(c);
            }
            view_ = large_;
        }
    }
    std::string_view View() const { return view_; }

private:
    char small_[32];
    std::string large_;
    std::string_view view_;
};

// Folds seconds and nanoseconds into one count: 2 s and 5 ns give 2,000,000,005.
std::int64_t Nanoseconds(const struct timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

}  // namespace

std::string_view FileExtension(std::string_view fileName) {
    // The last dot counts only if no path separator follows it: "dir.v2/readme" gives "" because
    // "/" comes after the dot. The result includes the dot and views fileName's own characters.
    std::size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos || fileName.find_first_of("\\/:", dot) != std::string_view::npos) {
        return {};
    }
    return fileName.substr(dot);
}

MimeTable::MimeTable(bool fillNow, std::string sourcePath) : sourcePath_(std::move(sourcePath)) {
    if (fillNow) {
        FillFromMimeTypesFile();
    }
}

std::string MimeTable::LookupType(std::string_view fileName) {
    // A name with no extension looks up the empty key, which is never stored since every key
    // starts with ".", so it always reaches the refill check and then DefaultType.
    LowerKey key(FileExtension(fileName));
    std::lock_guard<std::mutex> guard(lock_);
    if (auto found = extensionKeyMap_.find(key.View()); found != extensionKeyMap_.end()) {
        return found->second;
    }
    FillLocked();
    // The refilled first map is asked again: a listed extension that is not the first of its
    // type (".jpg" after "jpeg") would otherwise get the wrong type on the first request after
    // every start and a different one later.
    if (auto found = extensionKeyMap_.find(key.View()); found != extensionKeyMap_.end()) {
        return found->second;
    }
    if (auto found = contentTypeKeyMap_.find(key.View()); found != contentTypeKeyMap_.end()) {
        return found->second;
    }
    return DefaultType;
}

void MimeTable::FillFromMimeTypesFile() {
    std::lock_guard<std::mutex> guard(lock_);
    FillLocked();
}

// Reads without refilling, so these show the maps as the last fill left them; the caller's key
// must include the ".".
std::string MimeTable::ExtensionType(std::string_view extension) const {
    LowerKey key(extension);
    std::lock_guard<std::mutex> guard(lock_);
    auto found = extensionKeyMap_.find(key.View());
    return found == extensionKeyMap_.end() ? std::string() : found->second;
}

std::string MimeTable::ContentTypeOfExtension(std::string_view extension) const {
    LowerKey key(extension);
    std::lock_guard<std::mutex> guard(lock_);
    auto found = contentTypeKeyMap_.find(key.View());
    return found == contentTypeKeyMap_.end() ? std::string() : found->second;
}

int MimeTable::FillCount() const {
    std::lock_guard<std::mutex> guard(lock_);
    return fillCount_;
}

MimeTable::SourceStamp MimeTable::StampOf(const std::string& path) {
    SourceStamp stamp;
    struct stat info {};
    // A missing path or a non-regular file leaves every field at its default, so two misses
    // compare equal. Inode and change time are compared as well, so a file replaced by rename with
    // the same size and modification time still counts as changed.
    if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
        stamp.Present = true;
        stamp.Size = info.st_size;
        stamp.Inode = static_cast<std::int64_t>(info.st_ino);
        stamp.ModifiedNs = Nanoseconds(info.st_mtim);
        stamp.ChangedNs = Nanoseconds(info.st_ctim);
    }
    return stamp;
}

void MimeTable::FillLocked() {
    // Every miss asks for a refill; an unchanged source would set nothing new, so a stream of
    // requests for unknown extensions costs one stat() each instead of a parse.
    SourceStamp stamp = StampOf(sourcePath_);
    if (filled_ && stamp == lastStamp_) {
        return;
    }
    std::optional<std::string> text;
    if (stamp.Present) {
        text = platform::ReadNativeFile(sourcePath_);
    }
    // A file stat saw but could not read is treated as missing and the built-in list is used;
    // keeping the cleared stamp means the file's real stamp differs on the next miss, so it is
    // tried again.
    if (!text) {
        stamp = SourceStamp{};
    }
    FillFromText(text ? std::string_view(*text) : BuiltInTypes);
    filled_ = true;
    lastStamp_ = stamp;
    // Counts parses only; calls skipped by an equal stamp leave it unchanged.
    ++fillCount_;
}

void MimeTable::FillFromText(std::string_view text) {
    std::string key;
    // Example: "image/jpeg jpeg jpg # photos" loses its comment, then ".jpeg" and ".jpg" map to
    // image/jpeg in extensionKeyMap_ and only ".jpeg" in contentTypeKeyMap_. A later line with the
    // same extension overwrites the earlier one; a line holding only a type adds nothing.
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // With no newline left the whole rest is taken, so the last line needs no trailing
        // newline.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        line = line.substr(0, line.find('#'));

        // Skips leading separators and takes the next run; an empty field means the line is used
        // up, which ends the extension loop.
        auto nextField = [&line]() {
            while (!line.empty() && IsFieldSeparator(line.front())) {
                line.remove_prefix(1);
            }
            std::size_t length = 0;
            while (length < line.size() && !IsFieldSeparator(line[length])) {
                ++length;
            }
            std::string_view field = line.substr(0, length);
            line.remove_prefix(length);
            return field;
        };

        std::string_view type = nextField();
        if (type.empty()) {
            continue;
        }
        bool first = true;
        for (std::string_view extension = nextField(); !extension.empty(); extension = nextField()) {
            // One key string is reused for every extension so its buffer grows once;
            // insert_or_assign copies it into the map.
            key.assign(1, '.');
            key.append(LowerKey(extension).View());
            extensionKeyMap_.insert_or_assign(key, std::string(type));
            if (first) {
                contentTypeKeyMap_.insert_or_assign(key, std::string(type));
                first = false;
            }
        }
    }
}

bool IsCompressibleType(std::string_view contentType) {
    // Parameters are cut at ";" and trailing spaces trimmed before comparing: "Text/HTML;
    // charset=utf-8" becomes "text/html" and matches "text/".
    std::string type(contentType.substr(0, contentType.find(';')));
    while (!type.empty() && type.back() == ' ')
        type.pop_back();
    for (char& c : type)
        c = platform::LowerAsciiLetter(c);
    constexpr std::string_view kTypes[] = {"application/javascript", "application/x-javascript",
                                           "application/ecmascript", "application/json",
                                           "application/xml",        "image/svg+xml"};
    return type.starts_with("text/") || type.ends_with("+xml") || type.ends_with("+json") ||
           std::find(std::begin(kTypes), std::end(kTypes), type) != std::end(kTypes);
}

}  // namespace tolvex::http
