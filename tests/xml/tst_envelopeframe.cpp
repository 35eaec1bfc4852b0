// An envelope written around its content must be, byte for byte, the envelope OpenSSL
// itself encodes with the content attached, for every size where a DER length changes
// form, with its head's size known ahead; and anything but a detached signed-data
// envelope is refused.
#include "envelopeframe.h"
#include "opensslptr.h"

#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <QTest>

#include <set>

using namespace kesp::xml;

namespace {

struct Signer
{
    EvpPkeyPtr key;
    X509Ptr cert;
};

Signer makeSigner()
{
    Signer s;
    s.key.reset(EVP_EC_gen("P-256"));
    s.cert.reset(X509_new());
    X509 *c = s.cert.get();
    X509_set_version(c, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(c), 7);
    X509_NAME *name = X509_get_subject_name(c);
    X509_NAME_add_entry_by_txt(
        name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char *>("Frame"), -1, -1, 0);
    X509_set_issuer_name(c, name);
    X509_gmtime_adj(X509_getm_notBefore(c), 0);
    X509_gmtime_adj(X509_getm_notAfter(c), 3600);
    X509_set_pubkey(c, s.key.get());
    X509_sign(c, s.key.get(), EVP_sha256());
    return s;
}

std::string der(CMS_ContentInfo *cms)
{
    const int size = i2d_CMS_ContentInfo(cms, nullptr);
    std::string out(std::size_t(std::max(size, 0)), '\0');
    auto *p = reinterpret_cast<unsigned char *>(out.data());
    return size > 0 && i2d_CMS_ContentInfo(cms, &p) == size ? out : std::string();
}

// A signed envelope without content; attached() gives OpenSSL's own encoding of the
// same envelope with content of any size in place.
class Envelope
{
public:
    explicit Envelope(const Signer &s)
        : m_cms(CMS_sign(s.cert.get(),
                         s.key.get(),
                         nullptr,
                         nullptr,
                         CMS_BINARY | CMS_DETACHED | CMS_PARTIAL | CMS_CADES))
    {
        const char text[] = "signed";
        BioPtr in(BIO_new_mem_buf(text, int(sizeof text - 1)));
        if (m_cms && !CMS_final(m_cms.get(), in.get(), nullptr, CMS_BINARY | CMS_DETACHED))
            m_cms.reset();
        if (m_cms)
            m_detached = der(m_cms.get());
    }
    const std::string &detached() const { return m_detached; }

    std::string attached(const std::string &content)
    {
        if (!CMS_set_detached(m_cms.get(), 0))
            return {};
        ASN1_OCTET_STRING *eContent = *CMS_get0_content(m_cms.get());
        ASN1_STRING_set0(eContent,
                         reinterpret_cast<unsigned char *>(const_cast<char *>(content.data())),
                         int(content.size()));
        std::string out = der(m_cms.get());
        // Lent, not given: the envelope must not free it.
        eContent->data = nullptr;
        eContent->length = 0;
        CMS_set_detached(m_cms.get(), 1);
        return out;
    }

private:
    CmsPtr m_cms;
    std::string m_detached;
};

} // namespace

class tst_EnvelopeFrame : public QObject
{
    Q_OBJECT

private slots:
    void sameBytesAsOpenSslAttaches();
    void refusesAllButADetachedEnvelope_data();
    void refusesAllButADetachedEnvelope();
};

void tst_EnvelopeFrame::sameBytesAsOpenSslAttaches()
{
    const Signer signer = makeSigner();
    Envelope envelope(signer);
    const std::string &detached = envelope.detached();
    QVERIFY(!detached.empty());

    std::string content(0x1000000 + 2, '\0');
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = char((i * 131) >> 2);
    // The frame's head for `size` bytes, once its envelope is OpenSSL's own. Sizes come
    // largest first, so that the content is cut shorter without being copied.
    const auto headSize = [&](std::size_t size) -> std::size_t {
        content.resize(size);
        EnvelopeFrame frame;
        if (!frameContent(detached, size, frame) ||
            joinedEnvelope(frame, content) != envelope.attached(content) ||
            framedHeadSize(size, frame.tail.size()) != frame.head.size())
            return 0;
        return frame.head.size();
    };
    for (std::size_t size = 300; size + 1 > 0; --size)
        QVERIFY2(headSize(size), qPrintable(QStringLiteral("differs at %1 bytes").arg(size)));

    // Six DER lengths hold the content (its OCTET STRING and the five structures
    // around it). Each takes one byte more as the content grows past a boundary: the
    // inner ones right at it, the outer ones about the envelope's own size below it.
    for (const std::size_t boundary : {std::size_t(0x1000000), std::size_t(0x10000)}) {
        std::set<std::size_t> sizes;
        for (std::size_t s = boundary - 28; s <= boundary + 1; ++s)
            sizes.insert(s);
        const std::size_t outer = boundary - detached.size();
        for (std::size_t s = outer - 28; s <= outer + 12; ++s)
            sizes.insert(s);
        std::set<std::size_t> heads;
        for (auto s = sizes.rbegin(); s != sizes.rend(); ++s) {
            const std::size_t head = headSize(*s);
            QVERIFY2(head, qPrintable(QStringLiteral("differs at %1 bytes").arg(*s)));
            heads.insert(head);
        }
        // Every one of the six changes was among the sizes tried.
        QCOMPARE(*heads.rbegin() - *heads.begin(), std::size_t(6));
    }
}

void tst_EnvelopeFrame::refusesAllButADetachedEnvelope_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const Signer signer = makeSigner();
    Envelope envelope(signer);
    const QByteArray detached = QByteArray::fromStdString(envelope.detached());
    const QByteArray attached = QByteArray::fromStdString(envelope.attached("inside"));

    QTest::newRow("nothing") << QByteArray();
    QTest::newRow("content already inside") << attached;
    QTest::newRow("last byte missing") << detached.chopped(1);
    QTest::newRow("a byte too many") << detached + '\0';
    QByteArray indefinite = detached;
    indefinite[1] = char(0x80); // BER, not DER
    QTest::newRow("indefinite length") << indefinite;
    QByteArray notSigned = detached;
    notSigned[detached.indexOf(QByteArray("\x2a\x86\x48\x86\xf7\x0d\x01\x07\x02", 9)) + 8] = 3;
    QTest::newRow("enveloped-data, not signed-data") << notSigned;
    QByteArray longForm = detached;
    // The outer length in a longer form than it needs.
    const int lengthBytes = longForm[1] & 0x7f;
    longForm.insert(2, '\0');
    longForm[1] = char(0x80 | (lengthBytes + 1));
    QTest::newRow("length not in its shortest form") << longForm;
}

void tst_EnvelopeFrame::refusesAllButADetachedEnvelope()
{
    QFETCH(QByteArray, bytes);
    EnvelopeFrame frame;
    QVERIFY(!frameContent(bytes.toStdString(), 10, frame));
}

QTEST_GUILESS_MAIN(tst_EnvelopeFrame)
#include "tst_envelopeframe.moc"
