#pragma once

#include <memory>
#include <mutex>

#include "http/TlsContext.h"

namespace tolvex::http {

// The context new connections of an HTTPS port take; replaced while the server runs when the
// certificate changes (connections already open keep theirs). Thread-safe.
class TlsCertificateSlot {
public:
    TlsCertificateSlot() = default;
    explicit TlsCertificateSlot(std::shared_ptr<TlsContext> context) : context_(std::move(context)) {}

    void Replace(std::shared_ptr<TlsContext> context);
    // None while no certificate is set: the port then closes new connections at once.
    std::shared_ptr<TlsContext> Current() const;

private:
    mutable std::mutex lock_;
    std::shared_ptr<TlsContext> context_;
};

}  // namespace tolvex::http
