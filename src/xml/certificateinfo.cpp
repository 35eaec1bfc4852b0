/*
 * Reads X.509 certificates through OpenSSL into the texts and times the user sees, and decides
 * whether a certificate may sign now. Helpers convert between DER and X509, drain OpenSSL's error
 * queue, render names as a common name or as one RFC 2253 line, and turn ASN.1 times into epoch
 * seconds. CertificateInfo::of fills every field and then picks one usability in a fixed
 * precedence: not for signing first, then expired, then not yet valid. refusal turns that choice
 * into a sentence.
 */
#include "certificateinfo.h"

#include "opensslptr.h"

#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/x509v3.h>

#include <utility>

namespace kesp::xml {

// d2i_X509 advances the pointer it is given, hence the local copy. On malformed or empty input it
// yields null, so the returned pointer may be empty and callers must check it.
X509Ptr x509FromDer(const std::string &der)
{
    const auto *p = reinterpret_cast<const unsigned char *>(der.data());
    return X509Ptr(d2i_X509(nullptr, &p, long(der.size())));
}

// Given a null buffer, i2d_X509 allocates one; it is copied out and freed with OPENSSL_free. A
// failed encoding gives an empty string.
std::string x509ToDer(X509 *cert)
{
    unsigned char *buf = nullptr;
    const int len = i2d_X509(cert, &buf);
    if (len <= 0)
        return {};
    std::string out(reinterpret_cast<const char *>(buf), std::size_t(len));
    OPENSSL_free(buf);
    return out;
}

// Empties the calling thread's OpenSSL error queue, oldest error first, joining the entries with
// "; ". Each text is cut to fit 256 bytes, and an empty queue gives an empty string.
std::string takeOpenSslErrors()
{
    std::string parts;
    char text[256];
    while (unsigned long e = ERR_get_error()) {
        ERR_error_string_n(e, text, sizeof text);
        if (!parts.empty())
            parts += "; ";
        parts += text;
    }
    return parts;
}

std::string nameLine(X509_NAME *name)
{
    // The memory BIO owns the printed bytes, and BIO_get_mem_data only points into them, so they
    // are copied before bio is freed.
    BioPtr bio(BIO_new(BIO_s_mem()));
    // RFC 2253 order and escaping, but Cyrillic left as UTF-8.
    X509_NAME_print_ex(bio.get(), name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
    char *data = nullptr;
    const long len = BIO_get_mem_data(bio.get(), &data);
    return len > 0 ? std::string(data, std::size_t(len)) : std::string();
}

std::string nameText(X509_NAME *name)
{
    // Only the first common name is taken (the search starts from -1). ASN1_STRING_to_UTF8
    // converts whatever string type it has; if conversion fails, the whole one-line name is used
    // instead.
    const int i = X509_NAME_get_index_by_NID(name, NID_commonName, -1);
    if (i >= 0) {
        unsigned char *utf8 = nullptr;
        const int len =
            ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, i)));
        if (len >= 0) {
            std::string cn(reinterpret_cast<const char *>(utf8), std::size_t(len));
            OPENSSL_free(utf8);
            return cn;
        }
    }
    return nameLine(name);
}

std::optional<std::time_t> asn1Time(const ASN1_TIME *time)
{
    std::tm tm{};
    if (!time || ASN1_TIME_to_tm(time, &tm) != 1)
        return std::nullopt;
    // ASN1_TIME_to_tm fills UTC fields, so timegm is used, not mktime. A null or unparsable time
    // gives nullopt.
    return timegm(&tm);
}

std::string localTimeText(std::time_t time, const char *format)
{
    std::tm tm{};
    char text[64];
    // strftime returns 0 when the text would not fit in 64 bytes, and then the result is empty.
    // "%d.%m.%Y %H:%M" takes 16 characters.
    if (!localtime_r(&time, &tm) || !std::strftime(text, sizeof text, format, &tm))
        return {};
    return text;
}

namespace {

std::string usageText(uint32_t usage)
{
    // X509_get_key_usage returns UINT32_MAX when the certificate has no key usage extension.
    if (usage == UINT32_MAX)
        return "без ограничение";
    const std::pair<uint32_t, const char *> names[] = {
        {KU_DIGITAL_SIGNATURE, "цифров подпис"},
        {KU_NON_REPUDIATION, "неотричане"},
        {KU_KEY_ENCIPHERMENT, "шифриране на ключове"},
        {KU_DATA_ENCIPHERMENT, "шифриране на данни"},
        {KU_KEY_AGREEMENT, "договаряне на ключове"},
        {KU_KEY_CERT_SIGN, "подписване на сертификати"},
        {KU_CRL_SIGN, "подписване на списъци за отмяна"},
    };
    std::string out;
    // Names follow the table's fixed order and are joined by ", ". Digital signature plus
    // non-repudiation yields two names; no known bit yields an empty string.
    for (const auto &[bit, name] : names)
        if (usage & bit)
            out += (out.empty() ? "" : ", ") + std::string(name);
    return out;
}

} // namespace

CertificateInfo CertificateInfo::of(X509 *cert, std::time_t now)
{
    CertificateInfo info;
    info.subject = nameText(X509_get_subject_name(cert));
    info.subjectDn = nameLine(X509_get_subject_name(cert));
    info.issuer = nameText(X509_get_issuer_name(cert));
    info.issuerDn = nameLine(X509_get_issuer_name(cert));
    // BN_bn2hex writes upper-case hex with no leading zero bytes. When any step fails, serial
    // stays empty.
    if (const ASN1_INTEGER *serial = X509_get0_serialNumber(cert)) {
        BnPtr bn(ASN1_INTEGER_to_BN(serial, nullptr));
        if (char *hex = bn ? BN_bn2hex(bn.get()) : nullptr) {
            info.serial = hex;
            OPENSSL_free(hex);
        }
    }
    info.notBefore = asn1Time(X509_get0_notBefore(cert));
    info.notAfter = asn1Time(X509_get0_notAfter(cert));

    // A document is signed by an end entity whose key may make signatures; a
    // certificate without key usage restricts nothing.
    const uint32_t usage = X509_get_key_usage(cert);
    // A certificate may sign when it has no key usage extension at all, or when either
    // digitalSignature or nonRepudiation is set.
    const bool signs = usage == UINT32_MAX || (usage & (KU_DIGITAL_SIGNATURE | KU_NON_REPUDIATION));
    info.usage = usageText(usage);
    // Any non-zero X509_check_ca marks some kind of CA, and a CA is refused before dates are
    // looked at. A missing end date counts as expired, and a missing start date as not yet valid.
    // now equal to notAfter is still usable.
    if (X509_check_ca(cert) != 0 || !signs)
        info.usability = Usability::NotForSigning;
    else if (!info.notAfter || now > *info.notAfter)
        info.usability = Usability::Expired;
    else if (!info.notBefore || now < *info.notBefore)
        info.usability = Usability::NotYetValid;
    return info;
}

std::string CertificateInfo::refusal() const
{
    switch (usability) {
    case Usability::Usable:
        return {};
    case Usability::Expired:
        // The time shows in the local zone. When it is missing, the parentheses stay empty.
        return "Сертификатът е с изтекъл срок на валидност (до " +
               (notAfter ? localTimeText(*notAfter, "%d.%m.%Y %H:%M") : std::string()) + ").";
    case Usability::NotYetValid:
        return "Сертификатът все още не е валиден (от " +
               (notBefore ? localTimeText(*notBefore, "%d.%m.%Y %H:%M") : std::string()) + ").";
    case Usability::NotForSigning:
        return "Сертификатът не е предназначен за електронен подпис.";
    }
    // Reached only for a value outside the enum, which gives no refusal.
    return {};
}

} // namespace kesp::xml
