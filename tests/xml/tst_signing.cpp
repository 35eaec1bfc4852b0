// Signing on a real PKCS#11 token (SoftHSM2) and from PKCS#12 files, checked by
// OpenSSL's and GnuTLS's own tools.
#include "certificatestore.h"
#include "opensslptr.h"
#include "pkcs12file.h"
#include "signing.h"
#include "signingerror.h"
#include "signingfixture.h"

#include "fileio.h"
#include "inifile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>

#include <sstream>

#include <unistd.h>

using namespace kesp::xml;

namespace {

// The signing code takes and gives UTF-8 std::string; these tests speak Qt.
std::string u8(const QString &s)
{
    // QString::toStdString gives UTF-8, as the signing code expects.
    return s.toStdString();
}
std::string u8(const QByteArray &bytes)
{
    // The array's bytes go over as they are, embedded NUL bytes included, which the byte-for-byte
    // rows need.
    return bytes.toStdString();
}
QString qs(const std::string &s)
{
    return QString::fromStdString(s);
}
QByteArray qb(const std::string &s)
{
    return QByteArray::fromStdString(s);
}
// Keeps the order of the list, which the comparisons with Qt lists depend on.
QStringList qsl(const std::vector<std::string> &list)
{
    QStringList out;
    for (const std::string &s : list)
        out << qs(s);
    return out;
}
// The path of a file's envelope; the checks below expect it to be the file's path with ".p7m"
// added.
QString envelopePath(const QString &file)
{
    return qs(kesp::xml::envelopePath(u8(file)));
}
// Qt wrapper over the library check, for envelopes read with readAll.
EnvelopeCheck verifyEnvelope(const QByteArray &der)
{
    return kesp::xml::verifyEnvelope(der.toStdString());
}

} // namespace

// One store, made in initTestCase over the SoftHSM2 module, is shared by key() and by most tests;
// the tests that need their own settings or loading make their own stores.
class tst_Signing : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void storeListsTokenCertificates_data();
    void storeListsTokenCertificates();
    void envelopeAcceptedByOpenSslAndGnuTls_data();
    void envelopeAcceptedByOpenSslAndGnuTls();
    void anyBytesSurviveByteForByte_data();
    void anyBytesSurviveByteForByte();
    void base64EncodingIsTheSameEnvelope();
    void verifyRejectsTamperedEnvelope();
    void contentSwappedUnderItsSignatureIsRejected();
    void wrongPinIsReportedAsSuch_data();
    void wrongPinIsReportedAsSuch();
    void unusableCertificatesAreRefused_data();
    void unusableCertificatesAreRefused();
    void failureLeavesEarlierEnvelope_data();
    void failureLeavesEarlierEnvelope();
    void signingAgainReplacesEnvelope();
    void preparedEnvelopeTakesThePlaceOnlyOnCommit();
    void envelopeWrittenAheadOfItsKey_data();
    void envelopeWrittenAheadOfItsKey();
    void moduleLoadedAloneBesideASharedUser();
    void fileThatSaysNoSizeIsReadToItsEnd();
    void importedPkcs12IsRemembered();
    void unreadableSettingsAreNotReplaced();
    void cliSignsAndVerifies_data();
    void cliSignsAndVerifies();
    void cliFailures();
    void cliFindsItsPartsWhereInstalled_data();
    void cliFindsItsPartsWhereInstalled();
    void settingsReadAndWrittenAsQSettingsDoes_data();
    void settingsReadAndWrittenAsQSettingsDoes();

private:
    // "p12" opens the signer's PKCS#12 file with the fixture's PIN; "token", "ectoken" and
    // "always" are looked up on the token by subject and unlocked with the same PIN.
    std::unique_ptr<SigningKey> key(const QString &source);
    StoreEntry tokenEntry(CertificateStore &store, const QString &subject);
    QString settings() const { return m_fx.path(QStringLiteral("signing.ini")); }

    SigningFixture m_fx;
    std::unique_ptr<CertificateStore> m_store;
};

void tst_Signing::initTestCase()
{
    QVERIFY2(m_fx.setUp(), qPrintable(m_fx.error()));
    // Second argument false: no p11-kit registered modules; the SoftHSM2 module is added by its
    // path, and refresh() lists what it holds.
    m_store = std::make_unique<CertificateStore>(u8(settings()), false);
    m_store->addModule(u8(m_fx.softhsmModule()));
    m_store->refresh();
}

// The first token entry with this subject, or a default entry when none has it; a test can tell it
// by its empty DER.
StoreEntry tst_Signing::tokenEntry(CertificateStore &store, const QString &subject)
{
    for (const StoreEntry &e : store.entries())
        if (e.source == StoreEntry::Source::Token && qs(e.info.subject) == subject)
            return e;
    return {};
}

std::unique_ptr<SigningKey> tst_Signing::key(const QString &source)
{
    if (source == QLatin1String("p12"))
        return openPkcs12(u8(m_fx.signerP12()), SigningFixture::kPin);
    const QMap<QString, const char *> subjects{
        {QStringLiteral("token"), SigningFixture::kSignerName},
        {QStringLiteral("ectoken"), SigningFixture::kEcSignerName},
        {QStringLiteral("always"), SigningFixture::kAlwaysAuthName},
    };
    return m_store->unlock(tokenEntry(*m_store, QString::fromUtf8(subjects.value(source))),
                           SigningFixture::kPin);
}

void tst_Signing::storeListsTokenCertificates_data()
{
    QTest::addColumn<bool>("registered");
    QTest::newRow("module added by path") << false;
    QTest::newRow("p11-kit registered modules") << true;
}

// The token's three user certificates are listed with what makes them usable or
// not; the issuers' certificates on the token are not the user's.
void tst_Signing::storeListsTokenCertificates()
{
    QFETCH(bool, registered);
    CertificateStore store(u8(m_fx.path(QStringLiteral("listing.ini"))), registered);
    if (!registered)
        store.addModule(u8(m_fx.softhsmModule()));
    store.refresh();

    // Keyed by subject, and only the entries on the fixture's token, so certificates of other
    // tokens in p11-kit's list do not count.
    QMap<QString, CertificateInfo::Usability> seen;
    for (const StoreEntry &e : store.entries())
        if (e.source == StoreEntry::Source::Token && e.container == SigningFixture::kTokenLabel)
            seen.insert(qs(e.info.subject), e.info.usability);
    // With p11-kit the token only shows up if SoftHSM2 is registered on this machine; otherwise
    // this row cannot tell anything.
    if (registered && seen.isEmpty())
        QSKIP("SoftHSM2 is not registered with p11-kit here");

    const QMap<QString, CertificateInfo::Usability> expected{
        {QString::fromUtf8(SigningFixture::kSignerName), CertificateInfo::Usability::Usable},
        {QStringLiteral("Изтекъл Сертификат"), CertificateInfo::Usability::Expired},
        {QStringLiteral("Само Шифриране"), CertificateInfo::Usability::NotForSigning},
    };
    // Exactly these three with their usability, which leaves no room for the issuers' certificates
    // kept on the token.
    QCOMPARE(seen, expected);
    const StoreEntry signer = tokenEntry(store, QString::fromUtf8(SigningFixture::kSignerName));
    QCOMPARE(qs(signer.info.issuer), QStringLiteral("KESP Test Issuing CA"));
    // The usable certificate's end of validity is known and still ahead.
    QVERIFY(signer.info.notAfter && *signer.info.notAfter > QDateTime::currentSecsSinceEpoch());
}

void tst_Signing::envelopeAcceptedByOpenSslAndGnuTls_data()
{
    QTest::addColumn<QString>("source");
    // The subject the own check must report as the signer.
    QTest::addColumn<QString>("signer");
    QTest::newRow("SoftHSM2 token, RSA")
        << QStringLiteral("token") << QString::fromUtf8(SigningFixture::kSignerName);
    QTest::newRow("SoftHSM2 token, ECDSA P-256")
        << QStringLiteral("ectoken") << QString::fromUtf8(SigningFixture::kEcSignerName);
    QTest::newRow("SoftHSM2 token, PIN before every signature")
        << QStringLiteral("always") << QString::fromUtf8(SigningFixture::kAlwaysAuthName);
    QTest::newRow("PKCS#12 file") << QStringLiteral("p12")
                                  << QString::fromUtf8(SigningFixture::kSignerName);
}

void tst_Signing::envelopeAcceptedByOpenSslAndGnuTls()
{
    QFETCH(QString, source);
    QFETCH(QString, signer);
    const QString file = m_fx.path(QStringLiteral("D123456789-%1.XML").arg(source));
    // CR LF line ends and Cyrillic text, so a verifier that changed either would fail the
    // comparison.
    const QByteArray xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<DEKLARACIA>Тест</DEKLARACIA>\r\n";
    writeFile(file, xml);

    // The file is read, signed with the row's key and written beside it as the envelope.
    writeEnvelope(readFileToSign(u8(file)), u8(envelopePath(file)), *key(source));
    QVERIFY(QFile::exists(file + QStringLiteral(".p7m")));

    // OpenSSL: signature and chain to the root, content byte for byte.
    const QString out = m_fx.path(QStringLiteral("content-%1").arg(source));
    QByteArray log;
    // -binary keeps OpenSSL from translating line ends, so the content it writes out can be
    // compared byte for byte.
    QCOMPARE(m_fx.run(QStringLiteral("openssl"),
                      {QStringLiteral("cms"),
                       QStringLiteral("-verify"),
                       QStringLiteral("-binary"),
                       QStringLiteral("-inform"),
                       QStringLiteral("DER"),
                       QStringLiteral("-in"),
                       envelopePath(file),
                       QStringLiteral("-CAfile"),
                       m_fx.rootPem(),
                       QStringLiteral("-out"),
                       out},
                      &log),
             0);
    QVERIFY2(log.contains("Verification successful"), log.constData());
    // The content inside the envelope is the file's own bytes.
    QCOMPARE(readAll(out), xml);

    // The structure: SHA-256, the four signed attributes, the signer and the issuing
    // CA's certificates but not the root's.
    QByteArray printed;
    QCOMPARE(m_fx.run(QStringLiteral("openssl"),
                      {QStringLiteral("cms"),
                       QStringLiteral("-cmsout"),
                       QStringLiteral("-print"),
                       QStringLiteral("-inform"),
                       QStringLiteral("DER"),
                       QStringLiteral("-in"),
                       envelopePath(file)},
                      &printed),
             0);
    const QString text = QString::fromUtf8(printed);
    QVERIFY2(text.contains(QStringLiteral("algorithm: sha256")), printed.constData());
    QVERIFY(!text.contains(QStringLiteral("algorithm: sha1 ")));
    // The signed attributes lie between "signedAttrs:" and the next "signatureAlgorithm:" in
    // OpenSSL's printout; the four names are looked for only in that slice.
    const qsizetype from = text.indexOf(QStringLiteral("signedAttrs:"));
    const qsizetype to = text.indexOf(QStringLiteral("signatureAlgorithm:"), from);
    QVERIFY(from > 0 && to > from);
    const QString attributes = text.mid(from, to - from);
    for (const char *attribute : {"object: contentType",
                                  "object: signingTime",
                                  "object: messageDigest",
                                  "object: id-smime-aa-signingCertificateV2"})
        QVERIFY2(attributes.contains(QLatin1String(attribute)), attribute);
    // Exactly four, so no attribute beyond these is signed.
    QCOMPARE(attributes.count(QStringLiteral("object: ")), 4);
    QVERIFY(text.contains(QStringLiteral("CN=KESP Test Issuing CA")));
    const QRegularExpression subjects(QStringLiteral("\\n\\s+subject: ([^\\n]*)"));
    QStringList certSubjects;
    for (auto it = subjects.globalMatch(text); it.hasNext();)
        certSubjects << it.next().captured(1);
    // Two certificates in the envelope: the signer's and the issuing CA's.
    QCOMPARE(certSubjects.size(), 2);
    QVERIFY(certSubjects.at(0).contains(QStringLiteral("Issuing")) ||
            certSubjects.at(1).contains(QStringLiteral("Issuing")));
    // The root is left out; verifiers get it on their own, as with -CAfile.
    QVERIFY(!certSubjects.join(QLatin1Char('|')).contains(QStringLiteral("Root")));

    // A second, independent verifier.
    QByteArray gnutls;
    // GnuTLS checks the same file against the same root.
    QCOMPARE(m_fx.run(QStringLiteral("certtool"),
                      {QStringLiteral("--p7-verify"),
                       QStringLiteral("--inder"),
                       QStringLiteral("--load-ca-certificate"),
                       m_fx.rootPem(),
                       QStringLiteral("--infile"),
                       envelopePath(file)},
                      &gnutls),
             0);
    QVERIFY2(gnutls.contains("Signature status: ok"), gnutls.constData());

    // And our own check.
    const EnvelopeCheck check = verifyEnvelope(readAll(envelopePath(file)));
    QVERIFY2(check.valid, check.problem.c_str());
    QCOMPARE(qs(check.signer), signer);
    QCOMPARE(qs(check.issuer), QStringLiteral("KESP Test Issuing CA"));
    QCOMPARE(qs(check.digest), QStringLiteral("SHA256"));
    // The signing time is set, and within ten minutes (600 seconds) of now.
    QVERIFY(check.signingTime &&
            qAbs(*check.signingTime - QDateTime::currentSecsSinceEpoch()) < 600);
    QCOMPARE(qb(check.content), xml);
}

void tst_Signing::anyBytesSurviveByteForByte_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty file") << QByteArray();
    // 13 bytes given by length, since the data holds NUL bytes that would otherwise end the
    // string.
    QTest::newRow("binary with NUL, CR and LF")
        << QByteArray("\x00\x01\r\n\n\r\xff\xfe MZ\x00", 13);
    QTest::newRow("line ends not canonicalised") << QByteArray("a\nb\r\nc\r");
    QByteArray big(300 * 1024, '\0');
    // 300 KiB of a pattern that runs through all byte values.
    for (int i = 0; i < big.size(); ++i)
        big[i] = char((i * 7919) >> 3);
    QTest::newRow("300 KiB") << big;
}

void tst_Signing::anyBytesSurviveByteForByte()
{
    QFETCH(QByteArray, bytes);
    const auto k = key(QStringLiteral("token"));
    // Signed in memory and checked without a file, so only the encoding of the content is tested
    // here.
    const std::string der = signContent(u8(bytes), *k);
    const EnvelopeCheck check = kesp::xml::verifyEnvelope(der);
    QVERIFY2(check.valid, check.problem.c_str());
    QCOMPARE(qb(check.content), bytes);

    // The same from a file to its envelope, as the command signs.
    const QString file = m_fx.path(QStringLiteral("bytes.bin"));
    writeFile(file, bytes);
    // Then the way the command does it, through readFileToSign and writeEnvelope, with the same
    // key.
    writeEnvelope(readFileToSign(u8(file)), u8(envelopePath(file)), *k);
    const EnvelopeCheck written = verifyEnvelope(readAll(envelopePath(file)));
    QVERIFY2(written.valid, written.problem.c_str());
    QCOMPARE(qb(written.content), bytes);
}

// The command passes the binary encoding; the Base64 one is the same envelope.
void tst_Signing::base64EncodingIsTheSameEnvelope()
{
    const QByteArray content = "any content";
    const auto k = key(QStringLiteral("p12"));
    std::istringstream in(u8(content));
    std::ostringstream out;
    // The Base64 text must come out as the same envelope as the binary one; the test checks it by
    // decoding it and verifying the result.
    SignStreamToP7M(in, out, EncodeBase64, *k);
    const QByteArray text = qb(out.str());
    QVERIFY(text.contains("\r\n"));
    // QByteArray::fromBase64 passes over the CR LF line breaks in the text.
    const EnvelopeCheck check = verifyEnvelope(QByteArray::fromBase64(text));
    QVERIFY2(check.valid, check.problem.c_str());
    QCOMPARE(qb(check.content), content);

    // kesp-cli verify reads it as well.
    const QString path = m_fx.path(QStringLiteral("base64.p7m"));
    writeFile(path, text);
    QByteArray printed;
    // The command line's verify reads the Base64 file as it is and reports a valid signature.
    QCOMPARE(m_fx.run(QStringLiteral(KESP_CLI),
                      {QStringLiteral("verify"), path, QStringLiteral("--CAfile"), m_fx.rootPem()},
                      &printed),
             0);
    QVERIFY2(printed.contains("Подпис: валиден"), printed.constData());

    std::istringstream in2(u8(content));
    std::ostringstream out2;
    // An encoding value the function does not take throws a SigningError before any byte reaches
    // the stream.
    QVERIFY_THROWS_EXCEPTION(SigningError, SignStreamToP7M(in2, out2, 7, *k));
    QVERIFY(out2.str().empty());
}

void tst_Signing::verifyRejectsTamperedEnvelope()
{
    const QByteArray content = "Съдържание, което ще бъде подправено.";
    QByteArray der = qb(signContent(u8(content), *key(QStringLiteral("token"))));
    QVERIFY(verifyEnvelope(der).valid);
    const std::string same = u8(content);
    // Given the content to compare with, the envelope is valid for the bytes it signed and invalid
    // for any others.
    QVERIFY(kesp::xml::verifyEnvelope(u8(der), {}, &same).valid);
    const std::string other = "Друго съдържание.";
    QVERIFY(!kesp::xml::verifyEnvelope(u8(der), {}, &other).valid);

    // The content is in the envelope as it is, so its first byte can be found and changed in
    // place.
    const qsizetype at = der.indexOf(content);
    QVERIFY(at > 0);
    der[at] = 'X';
    const EnvelopeCheck check = verifyEnvelope(der);
    // Still readable, since its structure is whole, but no longer valid, and the problem is put
    // into words.
    QVERIFY(check.readable);
    QVERIFY(!check.valid);
    QVERIFY(!check.problem.empty());

    // Bytes that are no envelope at all are not even readable.
    QVERIFY(!verifyEnvelope(QByteArray("not an envelope")).readable);
}

// The check against the file's own bytes compares the signed digest with the file's
// rather than hashing the envelope's content: content replaced by other bytes of the
// same length, which the check is then given, must still fail on the digest.
void tst_Signing::contentSwappedUnderItsSignatureIsRejected()
{
    const std::string signedBytes = "Подписаното съдържание.";
    std::string swapped = signedBytes;
    // Only the last byte changes, from '.' to '!', so the length stays and every DER length in the
    // envelope remains right.
    swapped.back() = '!';
    std::string der = signContent(signedBytes, *key(QStringLiteral("p12")));
    const std::size_t at = der.find(signedBytes);
    QVERIFY(at != std::string::npos);
    // The envelope now carries the swapped bytes under the signature made for the original ones.
    der.replace(at, swapped.size(), swapped);

    const EnvelopeCheck check = kesp::xml::verifyEnvelope(der, {}, &swapped);
    QVERIFY(check.readable);
    QVERIFY(!check.valid);
    // The failure names the mismatched content hash.
    QVERIFY2(qs(check.problem).contains(QStringLiteral("хешът на съдържанието не съвпада")),
             check.problem.c_str());
    // Without the bytes to compare with, the content is hashed and fails as well.
    QVERIFY(!kesp::xml::verifyEnvelope(der).valid);
    // The same swapped bytes, signed for real, do check out; so the failures above come from the
    // swap.
    QVERIFY(
        kesp::xml::verifyEnvelope(signContent(swapped, *key(QStringLiteral("p12"))), {}, &swapped)
            .valid);
}

void tst_Signing::wrongPinIsReportedAsSuch_data()
{
    QTest::addColumn<QString>("source");
    QTest::newRow("SoftHSM2 token") << QStringLiteral("token");
    QTest::newRow("PKCS#12 file") << QStringLiteral("p12");
}

void tst_Signing::wrongPinIsReportedAsSuch()
{
    QFETCH(QString, source);
    try {
        // A wrong PIN must throw a SigningError of kind WrongPin, on the token and for the file
        // alike.
        if (source == QLatin1String("token"))
            m_store->unlock(tokenEntry(*m_store, QString::fromUtf8(SigningFixture::kSignerName)),
                            "0000");
        else
            openPkcs12(u8(m_fx.signerP12()), "0000");
        // Reached only if the wrong PIN opened the key.
        QFAIL("a wrong PIN was accepted");
    } catch (const SigningError &e) {
        QCOMPARE(e.kind(), SigningError::Kind::WrongPin);
    }
    // The right one still works afterwards.
    QVERIFY(key(source)->privateKey());
}

void tst_Signing::unusableCertificatesAreRefused_data()
{
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("expired") << QStringLiteral("Изтекъл Сертификат")
                             << QStringLiteral("Сертификатът е с изтекъл срок на валидност");
    QTest::newRow("not for signing") << QStringLiteral("Само Шифриране")
                                     << QStringLiteral("не е предназначен за електронен подпис");
}

void tst_Signing::unusableCertificatesAreRefused()
{
    QFETCH(QString, subject);
    QFETCH(QString, refusal);
    // The certificate must be found on the token first, so that the refusal below comes from
    // unlocking it, not from a missing entry.
    const StoreEntry entry = tokenEntry(*m_store, subject);
    QVERIFY(!entry.der.empty());
    try {
        m_store->unlock(entry, SigningFixture::kPin);
        QFAIL("an unusable certificate was unlocked");
    } catch (const SigningError &e) {
        // Kind Unusable, and the message says why in the user's words.
        QCOMPARE(e.kind(), SigningError::Kind::Unusable);
        QVERIFY2(qs(e.message()).contains(refusal), e.what());
    }
}

// A failure at any step writes nothing: no envelope appears, and an earlier one of
// the same name keeps its bytes.
void tst_Signing::failureLeavesEarlierEnvelope_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<bool>("earlier");
    // Four failures, each with and without an earlier envelope: eight rows.
    for (const char *f :
         {"wrong PIN", "expired certificate", "unreadable input", "unwritable folder"})
        for (bool earlier : {false, true})
            QTest::addRow("%s, %s", f, earlier ? "earlier envelope" : "no envelope")
                << QString::fromLatin1(f) << earlier;
}

void tst_Signing::failureLeavesEarlierEnvelope()
{
    QFETCH(QString, failure);
    QFETCH(bool, earlier);
    // A folder per row, removed at its end, so listing it shows only what this row left.
    QTemporaryDir dir(m_fx.path(QStringLiteral("fail-XXXXXX")));
    const QString input = dir.filePath(QStringLiteral("U123456789.XML"));
    writeFile(input, "<x/>");
    // For "unreadable input" the path is a file that is never written, so reading it fails.
    const QString file = failure == QLatin1String("unreadable input")
                             ? dir.filePath(QStringLiteral("missing.XML"))
                             : input;
    const QByteArray before = "an earlier envelope";
    if (earlier)
        writeFile(envelopePath(file), before);

    // Root ignores folder permissions, so that row cannot fail the same way with an earlier
    // envelope in place.
    const bool root = geteuid() == 0;
    if (failure == QLatin1String("unwritable folder") && root && earlier)
        QSKIP("root writes into any folder");
    try {
        if (failure == QLatin1String("wrong PIN")) {
            // The wrong PIN throws on opening the key, before anything is read or written.
            openPkcs12(u8(m_fx.signerP12()), "bad");
        } else if (failure == QLatin1String("expired certificate")) {
            writeEnvelope(readFileToSign(u8(file)),
                          u8(envelopePath(file)),
                          *openPkcs12(u8(m_fx.expiredP12()), SigningFixture::kPin));
        } else if (failure == QLatin1String("unreadable input")) {
            writeEnvelope(
                readFileToSign(u8(file)), u8(envelopePath(file)), *key(QStringLiteral("p12")));
        } else {
            // A folder that cannot be written (for root: one that cannot exist).
            QString target = envelopePath(file);
            if (root)
                target = file + QStringLiteral("/sub/U123456789.XML.p7m");
            else
                QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
            const auto k = key(QStringLiteral("token"));
            try {
                writeEnvelope(readFileToSign(u8(file)), u8(target), *k);
            } catch (...) {
                // Write permission comes back before the error goes on, so the checks below and
                // the folder's removal can work.
                QFile::setPermissions(dir.path(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
                throw;
            }
        }
        QFAIL("the signing did not fail");
    } catch (const SigningError &) {
    }
    // After any failure the envelope is exactly as before: absent, or the earlier bytes.
    QCOMPARE(QFile::exists(envelopePath(file)), earlier);
    if (earlier)
        QCOMPARE(readAll(envelopePath(file)), before);
    // Nothing half-written beside it either.
    QStringList left = QDir(dir.path()).entryList(QDir::Files);
    left.sort();
    QStringList expected{QStringLiteral("U123456789.XML")};
    if (earlier)
        expected << QFileInfo(envelopePath(file)).fileName();
    expected.sort();
    QCOMPARE(left, expected);
}

void tst_Signing::signingAgainReplacesEnvelope()
{
    const QString file = m_fx.path(QStringLiteral("again.xml"));
    writeFile(file, "<first/>");
    // Junk of another length where the envelope goes; the new envelope must replace it entirely.
    writeFile(envelopePath(file), "old junk");
    const auto k = key(QStringLiteral("token"));
    writeEnvelope(readFileToSign(u8(file)), u8(envelopePath(file)), *k);
    QCOMPARE(qb(verifyEnvelope(readAll(envelopePath(file))).content), QByteArray("<first/>"));

    writeFile(file, "<second/>");
    // Signed again with the same key after the file changed; the envelope now holds the new
    // content.
    writeEnvelope(readFileToSign(u8(file)), u8(envelopePath(file)), *k);
    const EnvelopeCheck check = verifyEnvelope(readAll(envelopePath(file)));
    QVERIFY(check.valid);
    QCOMPARE(qb(check.content), QByteArray("<second/>"));
}

// Signed and written, the envelope is not in place before commit(); gone without it,
// it leaves the earlier envelope and nothing beside it. The key may go before commit().
void tst_Signing::preparedEnvelopeTakesThePlaceOnlyOnCommit()
{
    QTemporaryDir dir(m_fx.path(QStringLiteral("prepared-XXXXXX")));
    const QString file = dir.filePath(QStringLiteral("P123456789.XML"));
    writeFile(file, "<prepared/>");
    const QByteArray before = "an earlier envelope";
    writeFile(envelopePath(file), before);
    const QStringList both{QStringLiteral("P123456789.XML"), QStringLiteral("P123456789.XML.p7m")};

    {
        const auto k = key(QStringLiteral("token"));
        // Made and signed, then dropped at the end of the block without commit().
        PreparedEnvelope prepared(readFileToSign(u8(file)), u8(envelopePath(file)), *k);
        QCOMPARE(readAll(envelopePath(file)), before);
    }
    QCOMPARE(readAll(envelopePath(file)), before);
    // With hidden files listed too: no temporary file is left beside the two.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), both);

    auto k = key(QStringLiteral("token"));
    // Hashed before the key was there, as the command line does it.
    const ContentToSign content(readFileToSign(u8(file)));
    PreparedEnvelope prepared(content, u8(envelopePath(file)), *k);
    // The key is gone before commit(), which must still put the signed envelope in place.
    k.reset();
    prepared.commit();
    const EnvelopeCheck check = verifyEnvelope(readAll(envelopePath(file)));
    QVERIFY2(check.valid, check.problem.c_str());
    QCOMPARE(qb(check.content), QByteArray("<prepared/>"));
    // After commit() the temporary file is gone too: only the file and its envelope are there.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), both);
}

void tst_Signing::envelopeWrittenAheadOfItsKey_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("expired");
    QTest::newRow("small, written once signed") << 1000 << false;
    QTest::newRow("1 MiB") << (1 << 20) << false;
    // A 1 MiB file, with a certificate that sign() refuses.
    QTest::newRow("1 MiB, the certificate refused") << (1 << 20) << true;
    // Where the envelope's outer lengths take a fourth byte, the head's size depends on
    // how long the signer info and certificates are: whether the guess made ahead holds
    // or the file is written again, the envelope must come out the same.
    for (const int below : {5000, 2500, 1200, 30})
        QTest::addRow("16 MiB less %d bytes", below) << 0x1000000 - below << false;
}

// The content goes to the temporary file before the key is there; the earlier envelope
// stays until commit(), and a signing that fails leaves it and nothing beside it.
void tst_Signing::envelopeWrittenAheadOfItsKey()
{
    QFETCH(int, size);
    QFETCH(bool, expired);
    QTemporaryDir dir(m_fx.path(QStringLiteral("ahead-XXXXXX")));
    const QString file = dir.filePath(QStringLiteral("A123456789.XML"));
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7) ^ (i >> 9));
    writeFile(file, bytes);
    const QByteArray before = "an earlier envelope";
    writeFile(envelopePath(file), before);

    const ContentToSign content(readFileToSign(u8(file)));
    {
        // No key yet: only the content is written ahead to the temporary file.
        PreparedEnvelope envelope(content, u8(envelopePath(file)));
        QCOMPARE(readAll(envelopePath(file)), before);
        auto k = expired ? openPkcs12(u8(m_fx.expiredP12()), SigningFixture::kPin)
                         : key(QStringLiteral("p12"));
        if (expired) {
            // The expired certificate is refused by sign(), and the block ends with no commit().
            QVERIFY_THROWS_EXCEPTION(SigningError, envelope.sign(*k));
        } else {
            envelope.sign(*k);
            k.reset();
            // Signed, with the key already gone, but not committed: the earlier envelope is still
            // in place.
            QCOMPARE(readAll(envelopePath(file)), before);
            envelope.commit();
        }
    }
    const QStringList both{QStringLiteral("A123456789.XML"), QStringLiteral("A123456789.XML.p7m")};
    // Whether it was committed or refused, only the file and its envelope are in the folder.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), both);
    if (expired) {
        // A refused signing leaves the earlier envelope's bytes.
        QCOMPARE(readAll(envelopePath(file)), before);
        return;
    }
    const EnvelopeCheck check = verifyEnvelope(readAll(envelopePath(file)).toStdString());
    QVERIFY2(check.valid, check.problem.c_str());
    QVERIFY(qb(check.content) == bytes);
}

// A module file loaded straight, while p11-kit's copy of the same module is in use in
// the process (the shared store of this test): it is used as it is, and going away it
// does not stop the module under the other user.
void tst_Signing::moduleLoadedAloneBesideASharedUser()
{
    const QString signer = QString::fromUtf8(SigningFixture::kSignerName);
    {
        // Empty settings path, no p11-kit list; the module is loaded by itself and added only for
        // this store's life.
        CertificateStore alone(std::string(), false);
        alone.loadModulesAlone();
        alone.addTransientModule(u8(m_fx.softhsmModule()));
        alone.refresh();
        // No problems, though the same module is already in use in this process through the shared
        // store.
        QCOMPARE(qsl(alone.problems()), QStringList());
        const auto k = alone.unlock(tokenEntry(alone, signer), SigningFixture::kPin);
        QVERIFY(verifyEnvelope(qb(signContent("alone", *k))).valid);
    }
    // After the lone store is gone, the shared store's token still signs.
    const auto k = key(QStringLiteral("token"));
    QVERIFY(verifyEnvelope(qb(signContent("shared", *k))).valid);
}

// A file whose size is not known beforehand (a pipe) is read on to its end by the
// general reader; the file to sign is never one (see tst_signingsafety).
void tst_Signing::fileThatSaysNoSizeIsReadToItsEnd()
{
    QByteArray bytes(300 * 1024, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 7919) >> 5);
    const QString source = m_fx.path(QStringLiteral("piped.bin"));
    writeFile(source, bytes);
    const QString fifo = m_fx.path(QStringLiteral("pipe"));
    QCOMPARE(m_fx.run(QStringLiteral("mkfifo"), {fifo}), 0);
    QProcess writer;
    // The two paths go to the shell as $1 and $2 instead of into the command's text.
    writer.start(QStringLiteral("sh"),
                 {QStringLiteral("-c"),
                  QStringLiteral("cat \"$1\" > \"$2\""),
                  QStringLiteral("sh"),
                  source,
                  fifo});
    QVERIFY(writer.waitForStarted());
    std::string read, why;
    // Reading opens the pipe, which lets the writer start; the reader goes on until the writer
    // closes it.
    QVERIFY2(readWholeFile(u8(fifo), read, why), why.c_str());
    // The writer ends only after everything was read.
    QVERIFY(writer.waitForFinished());
    QCOMPARE(qb(read), bytes);
}

void tst_Signing::importedPkcs12IsRemembered()
{
    const QString ini = m_fx.path(QStringLiteral("imported.ini"));
    {
        CertificateStore store(u8(ini), false);
        // A wrong password throws and remembers nothing.
        QVERIFY_THROWS_EXCEPTION(SigningError, store.importPkcs12(u8(m_fx.signerP12()), "wrong"));
        QVERIFY(store.pkcs12Files().empty());
        store.importPkcs12(u8(m_fx.signerP12()), SigningFixture::kPin);
        store.importPkcs12(u8(m_fx.expiredP12()), SigningFixture::kPin);
    }
    // A new store, as at the next start, lists them without asking a password.
    CertificateStore store(u8(ini), false);
    store.refresh();
    // The files are listed in the order they were imported, read back from the settings alone.
    QCOMPARE(qsl(store.pkcs12Files()), QStringList({m_fx.signerP12(), m_fx.expiredP12()}));
    QCOMPARE(store.entries().size(), std::size_t(2));
    // Listed by holder: expired.p12 before signer.p12.
    const StoreEntry &signer = store.entries().at(1);
    QCOMPARE(signer.source, StoreEntry::Source::Pkcs12);
    QCOMPARE(qs(signer.container), QStringLiteral("signer.p12"));
    QCOMPARE(qs(signer.info.subject), QString::fromUtf8(SigningFixture::kSignerName));
    QVERIFY(signer.info.usable());
    QCOMPARE(store.entries().at(0).info.usability, CertificateInfo::Usability::Expired);
    // A remembered file still asks for its PIN when the key is unlocked.
    QVERIFY(store.unlock(signer, SigningFixture::kPin)->privateKey());

    // Removing one file drops its entry at the next refresh().
    store.removePkcs12(u8(m_fx.expiredP12()));
    store.refresh();
    QCOMPARE(store.entries().size(), std::size_t(1));
}

// A settings file that is there but cannot be read is left alone rather than replaced
// by one holding only the new entry.
void tst_Signing::unreadableSettingsAreNotReplaced()
{
    const QString ini = m_fx.path(QStringLiteral("unreadable.ini"));
    // The settings path is a folder with something in it, so it exists but cannot be read as a
    // file.
    QVERIFY(QDir().mkpath(ini + QStringLiteral("/inside")));
    CertificateStore store(u8(ini), false);
    try {
        store.importPkcs12(u8(m_fx.signerP12()), SigningFixture::kPin);
        QFAIL("the settings were written");
    } catch (const SigningError &e) {
        QVERIFY2(qs(e.message()).contains(QStringLiteral("не могат да бъдат прочетени")), e.what());
    }
    // The folder and its contents are left as they were.
    QVERIFY(QFileInfo(ini + QStringLiteral("/inside")).isDir());
    QVERIFY(store.pkcs12Files().empty());
}

void tst_Signing::cliSignsAndVerifies_data()
{
    QTest::addColumn<QStringList>("how");
    // The two ways to name a key: the token's label with its module, or a PKCS#12 file.
    QTest::newRow("token") << QStringList{QStringLiteral("--token"),
                                          QString::fromLatin1(SigningFixture::kTokenLabel),
                                          QStringLiteral("--module"),
                                          m_fx.softhsmModule()};
    QTest::newRow("p12") << QStringList{QStringLiteral("--p12"), m_fx.signerP12()};
}

void tst_Signing::cliSignsAndVerifies()
{
    QFETCH(QStringList, how);
    const QString cli = QStringLiteral(KESP_CLI);
    const QString file = m_fx.path(QStringLiteral("cli-%1.bin").arg(QTest::currentDataTag()));
    // Seven bytes with NUL bytes at both ends, so the command signs any file, not just text.
    writeFile(file, QByteArray("\x00batch\x01", 7));
    writeFile(m_fx.path(QStringLiteral("pin.txt")), "1234\n");

    QByteArray out;
    QCOMPARE(m_fx.run(cli,
                      QStringList{QStringLiteral("sign"), file} + how +
                          QStringList{QStringLiteral("--pin-file"),
                                      m_fx.path(QStringLiteral("pin.txt"))},
                      &out),
             0);
    // Without the root, the signature holds but no trusted root is reached.
    QCOMPARE(m_fx.run(cli, {QStringLiteral("verify"), envelopePath(file)}, &out), 3);
    // The report's text is checked line by line against the signer, issuer, digest, result and
    // time.
    const QString text = QString::fromUtf8(out);
    QVERIFY2(text.contains(QStringLiteral("Верига: не достига до доверен корен")), out.constData());
    QVERIFY2(text.contains(QStringLiteral("Подписал: ") +
                           QString::fromUtf8(SigningFixture::kSignerName)),
             out.constData());
    QVERIFY(text.contains(QStringLiteral("Издател: KESP Test Issuing CA")));
    QVERIFY(text.contains(QStringLiteral("Алгоритъм на хеша: SHA256")));
    QVERIFY(text.contains(QStringLiteral("Подпис: валиден")));
    QVERIFY(QRegularExpression(QStringLiteral("Време на подписване: \\d{4}-\\d\\d-\\d\\dT"))
                .match(text)
                .hasMatch());

    // With the root given, the chain reaches it.
    QCOMPARE(m_fx.run(cli,
                      {QStringLiteral("verify"),
                       envelopePath(file),
                       QStringLiteral("--CAfile"),
                       m_fx.rootPem()},
                      &out),
             0);
    // With the root given, verify ends with 0 and the chain reaches it.
    QVERIFY(out.contains("до доверен корен"));

    // The PIN may also come on standard input.
    QFile::remove(envelopePath(file));
    // No --pin-file: the PIN goes in on standard input.
    QCOMPARE(m_fx.run(cli, QStringList{QStringLiteral("sign"), file} + how, &out, "1234\n"), 0);
    QVERIFY(QFile::exists(envelopePath(file)));
}

void tst_Signing::cliFailures()
{
    const QString cli = QStringLiteral(KESP_CLI);
    const QString file = m_fx.path(QStringLiteral("cli-fail.xml"));
    writeFile(file, "<x/>");
    writeFile(m_fx.path(QStringLiteral("bad-pin.txt")), "9999\n");
    QByteArray out;

    // A wrong PIN from the file ends with 1, says so, and writes no envelope.
    QCOMPARE(m_fx.run(cli,
                      {QStringLiteral("sign"),
                       file,
                       QStringLiteral("--token"),
                       QString::fromLatin1(SigningFixture::kTokenLabel),
                       QStringLiteral("--module"),
                       m_fx.softhsmModule(),
                       QStringLiteral("--pin-file"),
                       m_fx.path(QStringLiteral("bad-pin.txt"))},
                      &out),
             1);
    QVERIFY2(out.contains("Грешен ПИН код."), out.constData());
    QVERIFY(!QFile::exists(envelopePath(file)));

    // Unreadable (2), invalid (1).
    QCOMPARE(m_fx.run(cli, {QStringLiteral("verify"), m_fx.path(QStringLiteral("none.p7m"))}, &out),
             2);
    writeFile(m_fx.path(QStringLiteral("junk.p7m")), "junk");
    QCOMPARE(m_fx.run(cli, {QStringLiteral("verify"), m_fx.path(QStringLiteral("junk.p7m"))}, &out),
             2);
    QByteArray der = qb(signContent("original", *key(QStringLiteral("p12"))));
    // "forgery!" has the same eight bytes as "original", so only the content changes under the
    // signature.
    der.replace("original", "forgery!");
    writeFile(m_fx.path(QStringLiteral("forged.p7m")), der);
    // An envelope that reads but fails its check ends with 1.
    QCOMPARE(
        m_fx.run(cli, {QStringLiteral("verify"), m_fx.path(QStringLiteral("forged.p7m"))}, &out),
        1);
    QVERIFY(out.contains("Подпис: НЕВАЛИДЕН"));

    // Both or neither source: usage.
    QCOMPARE(m_fx.run(cli, {QStringLiteral("sign"), file}, &out), 2);
}

void tst_Signing::cliFindsItsPartsWhereInstalled_data()
{
    QTest::addColumn<bool>("installed");
    QTest::newRow("parts in libexec/kesp") << true;
    QTest::newRow("parts missing") << false;
}

// kesp-cli loads its signing module and hands the database commands over, finding
// both in ../libexec/kesp as installed; without them it says which part is missing.
void tst_Signing::cliFindsItsPartsWhereInstalled()
{
    QFETCH(bool, installed);
    const QString built = QFileInfo(QStringLiteral(KESP_CLI)).absolutePath();
    QTemporaryDir prefix(m_fx.path(QStringLiteral("prefix-XXXXXX")));
    QVERIFY(QDir().mkpath(prefix.filePath(QStringLiteral("bin"))));
    QVERIFY(QDir().mkpath(prefix.filePath(QStringLiteral("libexec/kesp"))));
    const QString cli = prefix.filePath(QStringLiteral("bin/kesp-cli"));
    // The command line alone is copied into bin; its parts are linked into libexec/kesp only for
    // the installed row.
    QVERIFY(QFile::copy(QStringLiteral(KESP_CLI), cli));
    if (installed)
        for (const char *part : {"kesp-cli-sign.so", "kesp-cli-data"})
            QVERIFY(QFile::link(
                built + QLatin1Char('/') + QLatin1String(part),
                prefix.filePath(QStringLiteral("libexec/kesp/") + QLatin1String(part))));

    const QString file = m_fx.path(QStringLiteral("installed.bin"));
    writeFile(file, "installed");
    writeFile(m_fx.path(QStringLiteral("pin.txt")), "1234\n");
    QByteArray out;
    // Signing needs the signing part: 0 with it, 2 and the missing part's name without it.
    const int signedRc = m_fx.run(cli,
                                  {QStringLiteral("sign"),
                                   file,
                                   QStringLiteral("--p12"),
                                   m_fx.signerP12(),
                                   QStringLiteral("--pin-file"),
                                   m_fx.path(QStringLiteral("pin.txt"))},
                                  &out);
    if (installed) {
        QCOMPARE(signedRc, 0);
        QVERIFY(verifyEnvelope(readAll(envelopePath(file))).valid);
    } else {
        QCOMPARE(signedRc, 2);
        QVERIFY2(out.contains("kesp-cli-sign.so липсва"), out.constData());
    }

    const int checkRc = m_fx.run(
        cli,
        {QStringLiteral("check"), m_fx.path(QStringLiteral("none.ddb")), QStringLiteral("1")},
        &out);
    // 2 either way: without the data part, or with it for a database that is not there; only the
    // first names the missing part.
    QCOMPARE(checkRc, 2);
    QCOMPARE(out.contains("kesp-cli-data липсва"), !installed);
    // The envelope goes, so the next row does not find it.
    QFile::remove(envelopePath(file));
}

void tst_Signing::settingsReadAndWrittenAsQSettingsDoes_data()
{
    QTest::addColumn<QStringList>("paths");
    QTest::newRow("none") << QStringList();
    QTest::newRow("one") << QStringList{
        QStringLiteral("/usr/lib/x86_64-linux-gnu/opensc-pkcs11.so")};
    // Non-ASCII letters, separators, a leading @, leading and trailing blanks, quotes, backslashes
    // and a tab, each a case the INI format may escape.
    QTest::newRow("odd characters") << QStringList{QStringLiteral("/home/иван/Токени/модул.so"),
                                                   QStringLiteral("/opt/a, b; c=d/lib.so"),
                                                   QStringLiteral("@at the start"),
                                                   QStringLiteral(" blank around "),
                                                   QStringLiteral("/quote\"and\\backslash"),
                                                   QStringLiteral("tab\there")};
}

// Users' files written by the earlier, Qt-based store must still be read, and Qt
// must read what the store writes now: the module list and the imported files.
void tst_Signing::settingsReadAndWrittenAsQSettingsDoes()
{
    QFETCH(QStringList, paths);
    const QString derFile = m_fx.path(QStringLiteral("signer.der"));
    // The signer's certificate in DER, to compare with what the settings store in Base64.
    QCOMPARE(m_fx.run(QStringLiteral("openssl"),
                      {QStringLiteral("x509"),
                       QStringLiteral("-in"),
                       m_fx.path(QStringLiteral("signer.pem")),
                       QStringLiteral("-outform"),
                       QStringLiteral("DER"),
                       QStringLiteral("-out"),
                       derFile}),
             0);
    const QByteArray der = readAll(derFile);
    QVERIFY(!der.isEmpty());

    const QString byQt = m_fx.path(QStringLiteral("by-qt-%1.ini").arg(QTest::currentDataTag()));
    {
        QSettings s(byQt, QSettings::IniFormat);
        // The modules as a list and the PKCS#12 files as an array of path and certificate, as the
        // store holding them writes them.
        s.setValue(QStringLiteral("modules"), paths);
        s.beginWriteArray(QStringLiteral("pkcs12"), int(paths.size()));
        for (int i = 0; i < paths.size(); ++i) {
            s.setArrayIndex(i);
            s.setValue(QStringLiteral("path"), paths.at(i));
            s.setValue(QStringLiteral("certificate"), der.toBase64());
        }
        s.endArray();
        s.sync();
        // The sync must succeed, or the reading below would test nothing.
        QCOMPARE(s.status(), QSettings::NoError);
    }
    CertificateStore read(u8(byQt), false);
    // Both lists read back equal to what Qt wrote, odd characters included.
    QCOMPARE(qsl(read.modulePaths()), paths);
    QCOMPARE(qsl(read.pkcs12Files()), paths);
    read.refresh();
    // Each listed entry comes from the stored certificate, not from the file at the path.
    for (const StoreEntry &e : read.entries()) {
        QCOMPARE(qb(e.der), der);
        QCOMPARE(qs(e.info.subject), QString::fromUtf8(SigningFixture::kSignerName));
    }

    // Under a folder that does not exist yet.
    const QString byStore =
        m_fx.path(QStringLiteral("by-store-%1/KESP/signing.ini").arg(QTest::currentDataTag()));
    IniFile ini;
    QVERIFY(ini.load(u8(byStore))); // a missing file is an empty one
    std::vector<std::string> list;
    for (const QString &p : paths)
        list.push_back(u8(p));
    // The empty section puts the list at the top level, where QSettings finds the "modules" key.
    ini.setList({}, "modules", list);
    std::string why;
    QVERIFY2(ini.save(u8(byStore), why), why.c_str());
    {
        CertificateStore store(u8(byStore), false);
        // The import adds the file to the same settings, beside the modules written above.
        store.importPkcs12(u8(m_fx.signerP12()), SigningFixture::kPin);
    }
    QSettings s(byStore, QSettings::IniFormat);
    QCOMPARE(s.status(), QSettings::NoError);
    QCOMPARE(s.value(QStringLiteral("modules")).toStringList(), paths);
    // Qt reads back the modules and exactly one imported file, with its path and the certificate's
    // bytes.
    QCOMPARE(s.beginReadArray(QStringLiteral("pkcs12")), 1);
    s.setArrayIndex(0);
    QCOMPARE(s.value(QStringLiteral("path")).toString(), m_fx.signerP12());
    QCOMPARE(QByteArray::fromBase64(s.value(QStringLiteral("certificate")).toByteArray()), der);
    s.endArray();
}

QTEST_GUILESS_MAIN(tst_Signing)
#include "tst_signing.moc"
