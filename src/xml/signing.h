#pragma once

#include "envelopewriter.h"
#include "fileio.h"
#include "signingkey.h"

#include <cstddef>
#include <ctime>
#include <iosfwd>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kesp {
class OutputFile;
}

namespace kesp::xml {

// Bytes are held in std::string; texts and paths are UTF-8.

// How the envelope is written: binary DER, or its Base64 text.
enum EnvelopeEncoding { EncodeBase64 = 0, EncodeBinary = 1 };

// A CAdES-BES CMS signed-data envelope of the content in DER: content attached,
// SHA-256, signed attributes content type, signing time, message digest and
// signing certificate v2, the signer's certificate and its chain without the
// root. Throws SigningError.
std::string signContent(const std::string &content, const SigningKey &key);

// What an envelope says and whether it holds.
struct EnvelopeCheck
{
    bool readable = false; // a CMS signed-data envelope with a signer
    bool valid = false;    // signature, digest, attributes and the known chain hold
    bool detached = false; // the content is not in the envelope: nothing to check
    bool cades = false;    // CAdES-BES: content type, digest and signing certificate
    std::string problem;   // why it is not valid
    std::string signer;
    std::string issuer;
    std::optional<std::time_t> signingTime;
    std::string digest;       // "SHA256"
    bool trustedRoot = false; // the chain reaches a trusted root
    std::string trustProblem; // why it does not
    std::string content;
    std::string signerCertificate; // DER
};

// Checks an envelope in DER. Plain CMS signatures (with or without signed
// attributes, any digest OpenSSL knows) are checked as what they are; CAdES
// attributes, when there, must hold. The chain is followed as far as it is known:
// to the given roots, or the system's trusted roots when none is given; an unknown
// root is no failure but leaves trustedRoot false. With expectedContent, the
// envelope must hold exactly those bytes, and content is left empty rather than
// copied.
EnvelopeCheck verifyEnvelope(const std::string &der,
                             const std::vector<X509 *> &trusted = {},
                             const std::string *expectedContent = nullptr);

// Reads the whole input, signs it in memory, checks the envelope and only then
// writes all of it to the output. Throws SigningError.
void SignStreamToP7M(std::istream &input,
                     std::ostream &output,
                     int encoding,
                     const SigningKey &key);

// The envelope's DER from a file's bytes: DER as it is, S/MIME, PEM (any label) or
// bare Base64 decoded; empty when it is none of them.
std::string envelopeDer(const std::string &bytes);

// Signs the content and writes the envelope through a temporary file renamed over
// the target, so a failure leaves no file and an earlier envelope as it was.
void writeEnvelope(const std::string &content,
                   const std::string &target,
                   const SigningKey &key,
                   int encoding = EncodeBinary);

// Writes envelopes as writeEnvelope does, with the key given: what a run over many
// files signs with after its one PIN.
std::unique_ptr<EnvelopeWriter> envelopeWriter(std::unique_ptr<SigningKey> key);

// Bytes to sign with their SHA-256, taken as the object is made: it can be made where
// there is time for it (while a token's module starts), and the digest always belongs
// to these bytes. Throws SigningError.
class ContentToSign
{
public:
    explicit ContentToSign(std::string bytes);
    const std::string &bytes() const { return m_bytes; }
    const std::string &sha256() const { return m_sha256; }

private:
    std::string m_bytes;
    std::string m_sha256;
};

// writeEnvelope in two steps. The envelope is signed, checked and written to its
// temporary file, which starts on its way to the disk; commit() waits for it and puts
// it in place. In between the key is no longer needed: a token can be let go while the
// disk works. Gone without commit(), it leaves no file and the earlier envelope as it
// was. Both throw SigningError.
//
// Or in three, when the key is not there yet: made with the content alone, it puts the
// content in its temporary file at once, where the envelope will hold it, so that the
// disk writes it while a token starts and the PIN is checked; sign() then adds what
// comes around it. The earlier envelope stays as it was until commit().
class PreparedEnvelope
{
public:
    // The content must live until sign(). Nothing fails here: what cannot be written
    // ahead is written by sign(), which reports it.
    PreparedEnvelope(const ContentToSign &content, const std::string &target);
    // Binary DER. Once only, and only after the constructor above.
    void sign(const SigningKey &key);

    PreparedEnvelope(const std::string &content,
                     const std::string &target,
                     const SigningKey &key,
                     int encoding = EncodeBinary);
    // The same, with the content hashed already.
    PreparedEnvelope(const ContentToSign &content,
                     const std::string &target,
                     const SigningKey &key,
                     int encoding = EncodeBinary);
    ~PreparedEnvelope();
    PreparedEnvelope(const PreparedEnvelope &) = delete;
    PreparedEnvelope &operator=(const PreparedEnvelope &) = delete;

    void commit();

private:
    void prepare(const std::string &content,
                 const std::string *digest,
                 const SigningKey &key,
                 int encoding);
    [[noreturn]] void unwritable() const;

    std::string m_target;
    std::unique_ptr<OutputFile> m_file;
    const ContentToSign *m_content = nullptr; // until sign()
    std::size_t m_headAhead = 0;              // where the content was written ahead
};

} // namespace kesp::xml
