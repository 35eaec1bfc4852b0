#include "signing.h"

#include "base64.h"
#include "certificateinfo.h"
#include "envelopeframe.h"
#include "fileio.h"
#include "opensslptr.h"
#include "outputfile.h"
#include "signingerror.h"

#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/ess.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <istream>
#include <iterator>
#include <limits>
#include <ostream>
#include <utility>

#include <sys/stat.h>

namespace kesp::xml {

namespace {

using EssV2Ptr = OsslPtr<ESS_SIGNING_CERT_V2, ESS_SIGNING_CERT_V2_free>;

[[noreturn]] void failed(const std::string &what)
{
    const std::string why = takeOpenSslErrors();
    // OpenSSL's own words only on a second line, after ours.
    throw SigningError(SigningError::Kind::Failed, why.empty() ? what : what + ".\n" + why);
}

bool selfSigned(X509 *cert)
{
    return X509_check_issued(cert, cert) == X509_V_OK;
}

// The signer's issuers among the certificates beside the key, up to but without
// the root.
std::vector<X509 *> chainWithoutRoot(X509 *signer, const std::vector<X509 *> &others)
{
    std::vector<X509 *> chain;
    X509 *current = signer;
    while (!selfSigned(current) && chain.size() < 10) {
        X509 *issuer = nullptr;
        for (X509 *c : others)
            if (c != current && X509_cmp(c, current) != 0 &&
                X509_check_issued(c, current) == X509_V_OK)
                issuer = c;
        if (!issuer || selfSigned(issuer) ||
            std::find(chain.begin(), chain.end(), issuer) != chain.end())
            break;
        chain.push_back(issuer);
        current = issuer;
    }
    return chain;
}

X509_ATTRIBUTE *signedAttribute(CMS_SignerInfo *si, int nid)
{
    const int i = CMS_signed_get_attr_by_NID(si, nid, -1);
    return i < 0 ? nullptr : CMS_signed_get_attr(si, i);
}

// Unknown issuers are no failure: the chain is checked as far as it is known, and
// the first reason it does not reach a trusted root is kept.
struct ChainState
{
    int untrusted = X509_V_OK;
};

int toleratingUnknownRoot(int ok, X509_STORE_CTX *ctx)
{
    if (ok)
        return ok;
    const int error = X509_STORE_CTX_get_error(ctx);
    switch (error) {
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_CERT_UNTRUSTED: {
        auto *state = static_cast<ChainState *>(X509_STORE_CTX_get_app_data(ctx));
        if (state->untrusted == X509_V_OK)
            state->untrusted = error;
        return 1;
    }
    default:
        return 0;
    }
}

// Why a signature does not hold: ours first, OpenSSL's detail on the next line.
std::string invalidSignature()
{
    const std::string why = takeOpenSslErrors();
    const std::string text = "Подписът или хешът на съдържанието не съвпада.";
    return why.empty() ? text : text + "\n" + why;
}

std::string sha256(const std::string &content)
{
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!EVP_Digest(content.data(), content.size(), md, &length, EVP_sha256(), nullptr))
        failed("SHA-256");
    return std::string(reinterpret_cast<const char *>(md), length);
}

// The envelope without its content, and in digest the SHA-256 of the content.
// A known digest (the content's SHA-256, taken by ContentToSign) is used as it is.
std::string signDetached(const std::string &content,
                         const SigningKey &key,
                         std::string &digest,
                         const std::string *knownDigest = nullptr);

// The envelope of the content, in its frame (see EnvelopeFrame).
EnvelopeFrame framed(const std::string &content, const std::string &detached);

// verifyEnvelope, with the content's SHA-256 known: the content is not hashed again.
// With contentBeside, der is the envelope without its content and expectedContent is
// the content it is checked with.
EnvelopeCheck verifyKnownContent(const std::string &der,
                                 const std::vector<X509 *> &trusted,
                                 const std::string *expectedContent,
                                 const std::string *expectedDigest,
                                 bool contentBeside = false);

} // namespace

std::string signContent(const std::string &content, const SigningKey &key)
{
    std::string digest;
    return joinedEnvelope(framed(content, signDetached(content, key, digest)), content);
}

namespace {

EnvelopeFrame framed(const std::string &content, const std::string &detached)
{
    EnvelopeFrame frame;
    if (!frameContent(detached, content.size(), frame))
        throw SigningError(SigningError::Kind::NotVerified,
                           "Създаденият подпис не премина проверката: съдържанието не може да "
                           "бъде поставено в него.");
    return frame;
}

std::string signDetached(const std::string &content,
                         const SigningKey &key,
                         std::string &digest,
                         const std::string *knownDigest)
{
    const CertificateInfo info = CertificateInfo::of(key.certificate());
    if (!info.usable())
        throw SigningError(SigningError::Kind::Unusable, info.refusal());
    // OpenSSL counts the content's length in an int.
    if (content.size() > kMaxSignedSize)
        throw SigningError(SigningError::Kind::Unreadable, "Файлът е твърде голям за подписване.");

    const unsigned flags = CMS_BINARY | CMS_NOSMIMECAP | CMS_CADES;
    // Signed and encoded as detached: the signature is the same, and the content is
    // put in its place when the envelope is written (EnvelopeFrame), never copied
    // into OpenSSL's structures.
    CmsPtr cms(CMS_sign(nullptr, nullptr, nullptr, nullptr, flags | CMS_PARTIAL | CMS_DETACHED));
    if (!cms)
        failed("CMS_sign");
    // Adds the signing-certificate-v2 attribute.
    CMS_SignerInfo *si = CMS_add1_signer(
        cms.get(), key.certificate(), key.privateKey(), EVP_sha256(), flags | CMS_PARTIAL);
    if (!si)
        failed("CMS_add1_signer");
    for (X509 *c : chainWithoutRoot(key.certificate(), key.otherCertificates()))
        if (!CMS_add1_cert(cms.get(), c))
            failed("CMS_add1_cert");

    // The content is hashed once, here; the same digest serves the envelope's own
    // check. The signature covers the signed attributes, the digest among them.
    digest = knownDigest ? *knownDigest : sha256(content);
    if (!CMS_signed_add1_attr_by_NID(
            si, NID_pkcs9_messageDigest, V_ASN1_OCTET_STRING, digest.data(), int(digest.size())) ||
        !CMS_signed_add1_attr_by_NID(si,
                                     NID_pkcs9_contentType,
                                     V_ASN1_OBJECT,
                                     const_cast<ASN1_OBJECT *>(CMS_get0_eContentType(cms.get())),
                                     -1))
        failed("CMS_signed_add1_attr_by_NID");
    // Adds the signing time and signs, on the token for a token key.
    if (!CMS_SignerInfo_sign(si))
        failed("Подписването не е успешно");
    const int size = i2d_CMS_ContentInfo(cms.get(), nullptr);
    if (size <= 0)
        failed("i2d_CMS_ContentInfo");
    std::string der(std::size_t(size), '\0');
    auto *p = reinterpret_cast<unsigned char *>(der.data());
    if (i2d_CMS_ContentInfo(cms.get(), &p) != size)
        failed("i2d_CMS_ContentInfo");
    return der;
}

} // namespace

EnvelopeCheck verifyEnvelope(const std::string &der,
                             const std::vector<X509 *> &trusted,
                             const std::string *expectedContent)
{
    if (!expectedContent)
        return verifyKnownContent(der, trusted, nullptr, nullptr);
    const std::string digest = sha256(*expectedContent);
    return verifyKnownContent(der, trusted, expectedContent, &digest);
}

namespace {

// The signing-certificate attribute (v2, or v1 of SHA-1 signatures), when there,
// must name the signer's certificate.
bool signingCertificateHolds(CMS_SignerInfo *si, X509 *signer, bool &present)
{
    X509StackPtr signerFirst(sk_X509_new_null());
    X509_up_ref(signer);
    sk_X509_push(signerFirst.get(), signer);
    const auto sequence = [&](int nid) -> const ASN1_STRING * {
        X509_ATTRIBUTE *a = signedAttribute(si, nid);
        ASN1_TYPE *t = a ? X509_ATTRIBUTE_get0_type(a, 0) : nullptr;
        return t && t->type == V_ASN1_SEQUENCE ? t->value.sequence : nullptr;
    };
    present = true;
    if (signedAttribute(si, NID_id_smime_aa_signingCertificateV2)) {
        const ASN1_STRING *seq = sequence(NID_id_smime_aa_signingCertificateV2);
        const unsigned char *q = seq ? seq->data : nullptr;
        EssV2Ptr ess(q ? d2i_ESS_SIGNING_CERT_V2(nullptr, &q, seq->length) : nullptr);
        return ess && OSSL_ESS_check_signing_certs(nullptr, ess.get(), signerFirst.get(), 1) == 1;
    }
    if (signedAttribute(si, NID_id_smime_aa_signingCertificate)) {
        const ASN1_STRING *seq = sequence(NID_id_smime_aa_signingCertificate);
        const unsigned char *q = seq ? seq->data : nullptr;
        OsslPtr<ESS_SIGNING_CERT, ESS_SIGNING_CERT_free> ess(
            q ? d2i_ESS_SIGNING_CERT(nullptr, &q, seq->length) : nullptr);
        return ess && OSSL_ESS_check_signing_certs(ess.get(), nullptr, signerFirst.get(), 1) == 1;
    }
    present = false;
    return true;
}

EnvelopeCheck verifyKnownContent(const std::string &der,
                                 const std::vector<X509 *> &trusted,
                                 const std::string *expectedContent,
                                 const std::string *expectedDigest,
                                 bool contentBeside)
{
    EnvelopeCheck check;
    ERR_clear_error();
    const auto *p = reinterpret_cast<const unsigned char *>(der.data());
    CmsPtr cms(d2i_CMS_ContentInfo(nullptr, &p, long(der.size())));
    if (!cms || OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_signed) {
        check.problem = "Файлът не е подписан документ (CMS/PKCS#7 signed-data).";
        takeOpenSslErrors();
        return check;
    }
    STACK_OF(CMS_SignerInfo) *signers = CMS_get0_SignerInfos(cms.get());
    CMS_set1_signers_certs(cms.get(), nullptr, 0);
    CMS_SignerInfo *si =
        sk_CMS_SignerInfo_num(signers) > 0 ? sk_CMS_SignerInfo_value(signers, 0) : nullptr;
    X509 *signer = nullptr;
    X509_ALGOR *digest = nullptr;
    if (si)
        CMS_SignerInfo_get0_algs(si, nullptr, &signer, &digest, nullptr);
    if (!si || !signer) {
        check.problem = "Подписаният документ не съдържа сертификата на подписващия.";
        takeOpenSslErrors();
        return check;
    }
    check.readable = true;
    check.signer = nameText(X509_get_subject_name(signer));
    check.issuer = nameText(X509_get_issuer_name(signer));
    check.signerCertificate = x509ToDer(signer);
    const ASN1_OBJECT *digestOid = nullptr;
    X509_ALGOR_get0(&digestOid, nullptr, nullptr, digest);
    check.digest = OBJ_nid2sn(OBJ_obj2nid(digestOid));
    if (X509_ATTRIBUTE *time = signedAttribute(si, NID_pkcs9_signingTime)) {
        ASN1_TYPE *t = X509_ATTRIBUTE_get0_type(time, 0);
        if (t && (t->type == V_ASN1_UTCTIME || t->type == V_ASN1_GENERALIZEDTIME))
            check.signingTime = asn1Time(t->value.utctime);
    }
    ASN1_OCTET_STRING **content = CMS_get0_content(cms.get());
    const bool inside = content && *content;
    if (contentBeside && (inside || !expectedContent || !expectedDigest)) {
        check.problem = "Подписът трябваше да бъде без съдържание.";
        return check;
    }
    if (!inside && !contentBeside) {
        check.detached = true;
        check.problem = "съдържанието не е включено в подписания файл, затова подписът не "
                        "може да бъде проверен.";
        return check;
    }

    // Signature over the signed attributes and the content's digest. With the
    // content and its SHA-256 known, the digest attribute is compared with it and the
    // content with those bytes below, instead of hashing the content again.
    const bool signedAttributes = CMS_signed_get_attr_count(si) > 0;
    if (expectedDigest && check.digest == "SHA256" && signedAttributes) {
        const ASN1_OCTET_STRING *md =
            static_cast<const ASN1_OCTET_STRING *>(CMS_signed_get0_data_by_OBJ(
                si, OBJ_nid2obj(NID_pkcs9_messageDigest), -3, V_ASN1_OCTET_STRING));
        if (CMS_SignerInfo_verify(si) != 1) {
            check.problem = invalidSignature();
            return check;
        }
        if (!md || std::size_t(ASN1_STRING_length(md)) != expectedDigest->size() ||
            std::memcmp(
                ASN1_STRING_get0_data(md), expectedDigest->data(), expectedDigest->size())) {
            check.problem = "Подписът не е валиден: хешът на съдържанието не съвпада.";
            return check;
        }
    } else if (CMS_verify(cms.get(),
                          nullptr,
                          nullptr,
                          nullptr,
                          nullptr,
                          CMS_NO_SIGNER_CERT_VERIFY | CMS_BINARY) != 1) {
        check.problem = invalidSignature();
        return check;
    }
    if (contentBeside) {
        // The content is the one hashed above: nothing to compare.
    } else if (const auto *bytes = reinterpret_cast<const char *>(ASN1_STRING_get0_data(*content));
               expectedContent) {
        const std::size_t length = std::size_t(ASN1_STRING_length(*content));
        if (length != expectedContent->size() ||
            (length && std::memcmp(bytes, expectedContent->data(), length))) {
            check.problem = "Подписаното съдържание не съвпада с файла.";
            return check;
        }
    } else if (bytes) {
        check.content.assign(bytes, std::size_t(ASN1_STRING_length(*content)));
    }

    bool essPresent = false;
    if (!signingCertificateHolds(si, signer, essPresent)) {
        check.problem = "Атрибутът signing-certificate не отговаря на сертификата на "
                        "подписващия.";
        takeOpenSslErrors();
        return check;
    }
    check.cades = essPresent && signedAttribute(si, NID_pkcs9_contentType) &&
                  signedAttribute(si, NID_pkcs9_messageDigest);

    const CertificateInfo signerInfo = CertificateInfo::of(signer);
    if (signerInfo.usability == CertificateInfo::Usability::NotForSigning) {
        check.problem = "Сертификатът на подписващия не е предназначен за електронен подпис.";
        return check;
    }

    // The chain, as far as it is known, at the time of signing.
    X509StorePtr store(X509_STORE_new());
    if (trusted.empty()) {
        // The system's certificate folder, looked up by issuer name when needed:
        // reading the whole bundle would cost more than the signing itself.
        X509_STORE_load_path(store.get(), X509_get_default_cert_dir());
    }
    for (X509 *c : trusted)
        X509_STORE_add_cert(store.get(), c);
    X509StackPtr certs(CMS_get1_certs(cms.get()));
    X509StoreCtxPtr ctx(X509_STORE_CTX_new());
    ChainState state;
    X509_STORE_CTX_init(ctx.get(), store.get(), signer, certs.get());
    X509_STORE_CTX_set_app_data(ctx.get(), &state);
    X509_STORE_CTX_set_verify_cb(ctx.get(), toleratingUnknownRoot);
    if (check.signingTime)
        X509_STORE_CTX_set_time(ctx.get(), 0, *check.signingTime);
    if (X509_verify_cert(ctx.get()) != 1) {
        check.problem = std::string("Веригата на сертификата не е валидна: ") +
                        X509_verify_cert_error_string(X509_STORE_CTX_get_error(ctx.get()));
        takeOpenSslErrors();
        return check;
    }
    check.trustedRoot = state.untrusted == X509_V_OK;
    if (!check.trustedRoot)
        check.trustProblem = X509_verify_cert_error_string(state.untrusted);
    check.valid = true;
    takeOpenSslErrors();
    return check;
}

// The envelope, made and checked in memory, in its frame.
EnvelopeFrame checkedFrame(const std::string &content,
                           const SigningKey &key,
                           const std::string *knownDigest = nullptr)
{
    std::string digest;
    const std::string detached = signDetached(content, key, digest, knownDigest);
    EnvelopeFrame frame = framed(content, detached);

    // Nothing leaves memory before the envelope has passed its own check. What is
    // checked is the envelope around the content, with the content as hashed: the
    // frame reads back to exactly that envelope with the content in its place.
    std::vector<X509 *> roots;
    for (X509 *c : key.otherCertificates())
        if (selfSigned(c))
            roots.push_back(c);
    const EnvelopeCheck check = verifyKnownContent(detached, roots, &content, &digest, true);
    if (!check.valid || check.signerCertificate != x509ToDer(key.certificate()) ||
        check.digest != "SHA256")
        throw SigningError(SigningError::Kind::NotVerified,
                           "Създаденият подпис не премина проверката: " + check.problem);
    return frame;
}

// The checked envelope whole, in the encoding asked for.
std::string checkedEnvelope(const std::string &content,
                            const SigningKey &key,
                            int encoding,
                            const std::string *knownDigest = nullptr)
{
    if (encoding != EncodeBinary && encoding != EncodeBase64)
        throw SigningError(SigningError::Kind::Failed,
                           "Непознато кодиране " + std::to_string(encoding) + ".");
    const std::string der = joinedEnvelope(checkedFrame(content, key, knownDigest), content);
    if (encoding == EncodeBinary)
        return der;
    const std::string text = toBase64(der);
    std::string lines;
    for (std::size_t i = 0; i < text.size(); i += 64)
        lines += text.substr(i, 64) + "\r\n";
    return lines;
}

} // namespace

void SignStreamToP7M(std::istream &input, std::ostream &output, int encoding, const SigningKey &key)
{
    if (!input)
        throw SigningError(SigningError::Kind::Unreadable,
                           "Файлът за подписване не може да бъде прочетен.");
    const std::string content{std::istreambuf_iterator<char>(input),
                              std::istreambuf_iterator<char>()};
    if (input.bad())
        throw SigningError(SigningError::Kind::Unreadable,
                           "Файлът за подписване не може да бъде прочетен докрай.");
    const std::string bytes = checkedEnvelope(content, key, encoding);
    if (!output.write(bytes.data(), std::streamsize(bytes.size())) || !output.flush())
        throw SigningError(SigningError::Kind::Unwritable,
                           "Подписаният файл не може да бъде записан.");
}

std::string envelopeDer(const std::string &bytes)
{
    if (!bytes.empty() && bytes.front() == 0x30)
        return bytes;
    // S/MIME, as mail programs and "openssl smime" write it by default. A
    // multipart/signed message keeps the content in its other part: the envelope
    // alone is then detached.
    if (bytes.rfind("MIME-Version:", 0) == 0 || bytes.rfind("Content-Type:", 0) == 0) {
        BioPtr in(BIO_new_mem_buf(bytes.data(), int(std::min<std::size_t>(bytes.size(), INT_MAX))));
        BIO *content = nullptr;
        CmsPtr cms(in ? SMIME_read_CMS(in.get(), &content) : nullptr);
        BIO_free(content);
        takeOpenSslErrors();
        if (!cms)
            return {};
        const int size = i2d_CMS_ContentInfo(cms.get(), nullptr);
        std::string der(std::size_t(std::max(size, 0)), '\0');
        auto *p = reinterpret_cast<unsigned char *>(der.data());
        return size > 0 && i2d_CMS_ContentInfo(cms.get(), &p) == size ? der : std::string();
    }
    // PEM: the Base64 between the BEGIN and END lines, whatever their label.
    std::string text = bytes;
    const std::size_t begin = text.find("-----BEGIN ");
    if (begin != std::string::npos) {
        const std::size_t body = text.find('\n', begin);
        const std::size_t end = text.find("-----END ", begin);
        if (body == std::string::npos || end == std::string::npos || end < body)
            return {};
        text = text.substr(body + 1, end - body - 1);
    }
    std::erase_if(text, [](char c) { return c == '\r' || c == '\n' || c == ' ' || c == '\t'; });
    return fromBase64(text).value_or(std::string());
}

void writeEnvelope(const std::string &content,
                   const std::string &target,
                   const SigningKey &key,
                   int encoding)
{
    PreparedEnvelope(content, target, key, encoding).commit();
}

ContentToSign::ContentToSign(std::string bytes)
    : m_bytes(std::move(bytes))
    , m_sha256(xml::sha256(m_bytes))
{
}

PreparedEnvelope::PreparedEnvelope(const std::string &content,
                                   const std::string &target,
                                   const SigningKey &key,
                                   int encoding)
    : m_target(target)
{
    prepare(content, nullptr, key, encoding);
}

PreparedEnvelope::PreparedEnvelope(const ContentToSign &content,
                                   const std::string &target,
                                   const SigningKey &key,
                                   int encoding)
    : m_target(target)
{
    prepare(content.bytes(), &content.sha256(), key, encoding);
}

void PreparedEnvelope::prepare(const std::string &content,
                               const std::string *digest,
                               const SigningKey &key,
                               int encoding)
{
    // Signed and checked in memory first: a failed signing must not even create the
    // file.
    bool written;
    if (encoding == EncodeBinary) {
        // Written around the content as it is: an envelope as large as the file is
        // never put together in memory.
        const EnvelopeFrame frame = checkedFrame(content, key, digest);
        m_file = std::make_unique<OutputFile>(m_target);
        written = m_file->open() && m_file->write(frame.head) && m_file->write(content) &&
                  m_file->write(frame.tail);
    } else {
        const std::string envelope = checkedEnvelope(content, key, encoding, digest);
        m_file = std::make_unique<OutputFile>(m_target);
        written = m_file->open() && m_file->write(envelope);
    }
    if (!written)
        unwritable();
    m_file->startFlush();
}

namespace {

// What follows encapContentInfo, assumed when the content is written ahead: the signer's
// certificate, its chain and the signer info. The head's size depends on it only where
// a DER length takes one more byte; a wrong guess costs writing the file again.
constexpr std::size_t kTailGuess = 4096;
// Smaller content is on the disk about as soon as the rest of the envelope.
constexpr std::size_t kWriteAheadFrom = 64 * 1024;

} // namespace

PreparedEnvelope::PreparedEnvelope(const ContentToSign &content, const std::string &target)
    : m_target(target)
    , m_content(&content)
{
    const std::string &bytes = content.bytes();
    if (bytes.size() < kWriteAheadFrom)
        return;
    const std::size_t head = framedHeadSize(bytes.size(), kTailGuess);
    auto file = std::make_unique<OutputFile>(m_target);
    // Gone on failure with what it made; sign() writes the whole file and tells why not.
    if (!file->open() || !file->writeAt(bytes.data(), bytes.size(), head))
        return;
    file->startFlush();
    m_file = std::move(file);
    m_headAhead = head;
}

void PreparedEnvelope::sign(const SigningKey &key)
{
    if (!m_content)
        throw SigningError(SigningError::Kind::Failed, "Подписът вече е положен.");
    const ContentToSign &content = *m_content;
    m_content = nullptr;
    const std::string &bytes = content.bytes();
    const EnvelopeFrame frame = checkedFrame(bytes, key, &content.sha256());
    bool written;
    if (m_file && frame.head.size() == m_headAhead) {
        written = m_file->writeAt(frame.head.data(), frame.head.size(), 0) &&
                  m_file->writeAt(frame.tail.data(), frame.tail.size(), m_headAhead + bytes.size());
    } else {
        m_file = std::make_unique<OutputFile>(m_target);
        written = m_file->open() && m_file->write(frame.head) && m_file->write(bytes) &&
                  m_file->write(frame.tail);
    }
    if (!written)
        unwritable();
    m_file->startFlush();
}

PreparedEnvelope::~PreparedEnvelope() = default;

void PreparedEnvelope::commit()
{
    if (!m_file || m_content)
        throw SigningError(SigningError::Kind::Failed, "Файлът не е подписан.");
    if (!m_file->commit())
        unwritable();
}

void PreparedEnvelope::unwritable() const
{
    throw SigningError(SigningError::Kind::Unwritable,
                       "Файлът „" + m_target + "“ не може да бъде записан: " + m_file->error());
}

std::unique_ptr<EnvelopeWriter> envelopeWriter(std::unique_ptr<SigningKey> key)
{
    class KeyWriter : public EnvelopeWriter
    {
    public:
        explicit KeyWriter(std::unique_ptr<SigningKey> key)
            : m_key(std::move(key))
        {
        }
        void write(const std::string &content, const std::string &target) const override
        {
            writeEnvelope(content, target, *m_key);
        }

    private:
        std::unique_ptr<SigningKey> m_key;
    };
    if (!key)
        return nullptr;
    return std::make_unique<KeyWriter>(std::move(key));
}

} // namespace kesp::xml
