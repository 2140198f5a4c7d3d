/*
 * Streams a ZIP through libarchive. The constructor sets up a zip format that stores entries
 * uncompressed and opens it with Deliver as the write callback, so each byte libarchive emits goes
 * straight to the sink. AddFolder and AddFile each write a header, then the file's data in pread
 * blocks, then finish the entry. Finish closes the archive, emitting the central directory. An
 * exception from the sink is caught in Deliver, stored, and rethrown by Check once the libarchive
 * call returns.
 */
#include "request/ZipWriter.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <stdexcept>
#include <string>

#include "http/Response.h"

namespace tolvex::request {
namespace {

// Large enough that a file leaves in few chunks and system calls, small enough for many
// archives at once.
constexpr std::size_t kReadBlock = 256 * 1024;

// Frees the entry on every exit from AddFolder and AddFile, including a throw from Check.
struct EntryFree {
    void operator()(archive_entry* entry) const { archive_entry_free(entry); }
};
using Entry = std::unique_ptr<archive_entry, EntryFree>;

Entry MakeEntry(std::string_view path, std::int64_t modifiedTime, unsigned type, unsigned permissions) {
    Entry entry(archive_entry_new());
    if (!entry) {
        throw std::bad_alloc();
    }
    // Copied to a std::string because a string_view need not end in a null. The time is taken as
    // whole seconds, with nanoseconds 0.
    archive_entry_set_pathname_utf8(entry.get(), std::string(path).c_str());
    archive_entry_set_filetype(entry.get(), type);
    archive_entry_set_perm(entry.get(), permissions);
    archive_entry_set_mtime(entry.get(), static_cast<time_t>(modifiedTime), 0);
    return entry;
}

}  // namespace

// block_ is allocated once per writer and reused for every file.
ZipWriter::ZipWriter(http::StreamSink& sink) : sink_(sink), archive_(archive_write_new()), block_(kReadBlock) {
    if (archive_ == nullptr) {
        throw std::bad_alloc();
    }
    try {
        Check(archive_write_set_format_zip(archive_));
        Check(archive_write_set_options(archive_, "zip:compression=store,zip:hdrcharset=UTF-8"));
        // every piece goes to the sink at once, never padded to a block
        Check(archive_write_set_bytes_per_block(archive_, 0));
        // this is passed as client data so the static Deliver can reach the writer; no open or
        // close callbacks are given.
        Check(archive_write_open2(archive_, this, nullptr, &ZipWriter::Deliver, nullptr, nullptr));
    } catch (...) {
        archive_write_free(archive_);
        throw;
    }
}

ZipWriter::~ZipWriter() {
    if (!finished_) {
        // closing would write the central directory: the archive is failed instead
        abandoned_ = true;
        // abandoned_ is already set, so any bytes libarchive still sends are refused by Deliver.
        archive_write_fail(archive_);
    }
    archive_write_free(archive_);
}

// Returning -1 tells libarchive the write failed; returning count means all bytes were taken.
ssize_t ZipWriter::Deliver(struct archive*, void* self, const void* bytes, std::size_t count) {
    auto& writer = *static_cast<ZipWriter*>(self);
    if (writer.abandoned_ || writer.sinkFailure_) {
        return -1;
    }
    // an exception must not cross libarchive's C frames: it is kept and thrown on our side
    try {
        writer.sink_.Write(std::string_view(static_cast<const char*>(bytes), count));
    } catch (...) {
        writer.sinkFailure_ = std::current_exception();
        return -1;
    }
    return static_cast<ssize_t>(count);
}

void ZipWriter::Check(int status) {
    // The stored sink exception wins over libarchive's status, which after a -1 from Deliver only
    // reports a generic write error.
    if (sinkFailure_) {
        std::rethrow_exception(sinkFailure_);
    }
    // ARCHIVE_OK and ARCHIVE_WARN pass; ARCHIVE_FAILED and ARCHIVE_FATAL throw.
    if (status < ARCHIVE_WARN) {
        const char* message = archive_error_string(archive_);
        throw std::runtime_error(std::string("ZIP: ") + (message != nullptr ? message : "write failed"));
    }
}

void ZipWriter::AddFolder(std::string_view path, std::int64_t modifiedTime) {
    const Entry entry = MakeEntry(path, modifiedTime, AE_IFDIR, 0755);
    Check(archive_write_header(archive_, entry.get()));
    Check(archive_write_finish_entry(archive_));
}

void ZipWriter::AddFile(std::string_view path, std::int64_t modifiedTime, int fd, std::int64_t size) {
    const Entry entry = MakeEntry(path, modifiedTime, AE_IFREG, 0644);
    archive_entry_set_size(entry.get(), size);
    Check(archive_write_header(archive_, entry.get()));
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    for (std::int64_t at = 0; at < size;) {
        const auto want = static_cast<std::size_t>(std::min<std::int64_t>(size - at, kReadBlock));
        const ssize_t n = ::pread(fd, block_.data(), want, static_cast<off_t>(at));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            throw std::runtime_error("ZIP: the file ended or failed while it was read");
        }
        const la_ssize_t written = archive_write_data(archive_, block_.data(), static_cast<std::size_t>(n));
        // A negative result is passed on as libarchive's status. A short positive one, e.g. 100000
        // of 262144, is reported as ARCHIVE_FATAL.
        if (written != n) {
            Check(written < 0 ? static_cast<int>(written) : ARCHIVE_FATAL);
        }
        at += n;
    }
    Check(archive_write_finish_entry(archive_));
}

void ZipWriter::Finish() {
    // finished_ is set only if closing succeeds; otherwise the destructor fails the archive.
    Check(archive_write_close(archive_));
    finished_ = true;
}

}  // namespace tolvex::request
