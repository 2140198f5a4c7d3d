#include "http/TlsCertificateSlot.h"

namespace tolvex::http {

void TlsCertificateSlot::Replace(std::shared_ptr<TlsContext> context) {
    std::lock_guard<std::mutex> guard(lock_);
    context_.swap(context);
    // The old context goes (unless connections hold it) once the lock is given back.
}

std::shared_ptr<TlsContext> TlsCertificateSlot::Current() const {
    std::lock_guard<std::mutex> guard(lock_);
    return context_;
}

}  // namespace tolvex::http
