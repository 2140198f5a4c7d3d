#pragma once

#include "certs/SelfSignedCertificate.h"

namespace tolvex::certs {

// A certificate that could not be obtained from an ACME CA; what() is Polish, starts with
// "ACME: " and names the step that failed (with the server's own explanation when it gave
// one). A CertificateError, so that whoever shows certificate failures shows these too.
class AcmeError : public CertificateError {
public:
    using CertificateError::CertificateError;
};

// Obtaining was cancelled between two steps.
class AcmeCancelled : public AcmeError {
public:
    using AcmeError::AcmeError;
};

}  // namespace tolvex::certs
