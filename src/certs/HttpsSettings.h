#pragma once

#include <cstdint>
#include <string>

#include "config/OptionTable.h"

namespace tolvex::certs {

// Where the certificate of the HTTPS port comes from.
enum class CertificateSource : std::int32_t { Generated = 0, Files = 1, Acme = 2 };

// The HTTPS port and its certificate. Port 0: no HTTPS.
struct HttpsSettings {
    std::int32_t Port = 0;
    CertificateSource Source = CertificateSource::Generated;
    std::string CertificateFile;  // PEM chain, leaf first (Source Files)
    std::string KeyFile;          // PEM private key (Source Files)
    std::string AcmeDomain;
    // the ACME authority's directory
    std::string AcmeDirectory{config::RowOf(config::OptionId::AcmeDirectory).DefaultText};
    std::string AcmeEmail;  // "" or the account's contact address
    // A protected folder asked for over plain HTTP is sent to HTTPS (its login never crosses
    // the network readable); RedirectAll sends every plain request there.
    bool LoginsOnly = true;
    bool RedirectAll = false;

    bool On() const { return Port != 0; }
    bool operator==(const HttpsSettings&) const = default;
};

}  // namespace tolvex::certs
