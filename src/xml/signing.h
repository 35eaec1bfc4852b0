#pragma once

#include "signingkey.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

class QIODevice;

namespace kesp::xml {

// How the envelope is written: binary DER, or its Base64 text.
enum EnvelopeEncoding { EncodeBase64 = 0, EncodeBinary = 1 };

// The envelope of a signed file: the file's name with ".p7m" appended.
QString envelopePath(const QString &file);

// A CAdES-BES CMS signed-data envelope of the content in DER: content attached,
// SHA-256, signed attributes content type, signing time, message digest and
// signing certificate v2, the signer's certificate and its chain without the
// root. Throws SigningError.
QByteArray signContent(const QByteArray &content, const SigningKey &key);

// What an envelope says and whether it holds.
struct EnvelopeCheck
{
    bool readable = false; // a CMS signed-data envelope with a signer
    bool valid = false;    // signature, digest, attributes and the known chain hold
    QString problem;       // why it is not valid
    QString signer;
    QString issuer;
    QDateTime signingTime;
    QString digest; // "SHA256"
    bool trustedRoot = false;
    QByteArray content;
    QByteArray signerCertificate; // DER
};

// Checks an envelope in DER. The chain is followed as far as it is known: to the
// system's trusted roots and the given ones; an unknown root is no failure. With
// expectedContent, the envelope must hold exactly those bytes, and content is left
// empty rather than copied.
EnvelopeCheck verifyEnvelope(const QByteArray &der,
                             const QList<X509 *> &trusted = {},
                             const QByteArray *expectedContent = nullptr);

// Reads the whole input, signs it in memory, checks the envelope and only then
// writes all of it to the output. Throws SigningError.
void SignStreamToP7M(QIODevice &input, QIODevice &output, int encoding, const SigningKey &key);

// The bytes of the file to sign; throws SigningError (Unreadable).
QByteArray readFileToSign(const QString &path);

// Signs the content and writes the envelope through a temporary file renamed over
// the target, so a failure leaves no file and an earlier envelope as it was.
void writeEnvelope(const QByteArray &content,
                   const QString &target,
                   const SigningKey &key,
                   int encoding = EncodeBinary);

} // namespace kesp::xml
