#pragma once

#include <openssl/types.h>

#include <QDateTime>
#include <QString>

namespace kesp::xml {

// What the user sees of a certificate and whether it may sign now.
struct CertificateInfo
{
    enum class Usability { Usable, Expired, NotYetValid, NotForSigning };

    QString subject;   // the common name, or the whole name when it has none
    QString subjectDn; // the whole name, one line
    QString issuer;    // the issuer's common name, or its whole name
    QDateTime notBefore;
    QDateTime notAfter;
    Usability usability = Usability::Usable;

    static CertificateInfo of(X509 *cert, const QDateTime &now = QDateTime::currentDateTimeUtc());
    bool usable() const { return usability == Usability::Usable; }
    // Why a certificate is not offered, for the dialog and the command-line tool.
    QString refusal() const;
};

// The common name of an X.509 name, or its one-line text when it has none.
QString nameText(X509_NAME *name);
QString nameLine(X509_NAME *name);
QDateTime asn1Time(const ASN1_TIME *time);

} // namespace kesp::xml
