#pragma once

#include <openssl/types.h>

#include <ctime>
#include <optional>
#include <string>

namespace kesp::xml {

// What the user sees of a certificate and whether it may sign now. Texts are UTF-8,
// times are seconds since the epoch (UTC).
struct CertificateInfo
{
    enum class Usability { Usable, Expired, NotYetValid, NotForSigning };

    std::string subject;   // the common name, or the whole name when it has none
    std::string subjectDn; // the whole name, one line
    std::string issuer;    // the issuer's common name, or its whole name
    std::string issuerDn;  // the issuer's whole name, one line
    std::string serial;    // the serial number in upper-case hex
    std::string usage;     // the key usages, in words
    std::optional<std::time_t> notBefore;
    std::optional<std::time_t> notAfter;
    Usability usability = Usability::Usable;

    static CertificateInfo of(X509 *cert, std::time_t now = std::time(nullptr));
    bool usable() const { return usability == Usability::Usable; }
    // Why a certificate is not offered, for the dialog and the command-line tool.
    std::string refusal() const;
};

// The common name of an X.509 name, or its one-line text when it has none.
std::string nameText(X509_NAME *name);
std::string nameLine(X509_NAME *name);
std::optional<std::time_t> asn1Time(const ASN1_TIME *time);
// The time in the local zone as strftime writes it.
std::string localTimeText(std::time_t time, const char *format);

} // namespace kesp::xml
