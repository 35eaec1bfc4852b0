// What stands between the user and a locked card or a wrong answer: the PIN is
// never sent empty or spent on a final try unasked, "verify" answers with honest exit
// codes for envelopes made by other tools, the right key is found on a token and in
// a PKCS#12 file, and the command line refuses what it does not understand.
#include "certificatestore.h"
#include "opensslptr.h"
#include "pkcs12file.h"
#include "signing.h"
#include "signingerror.h"
#include "signingfixture.h"

#include <openssl/pem.h>
#include <openssl/pkcs12.h>

#include <QDir>
#include <QFile>
#include <QTest>

#include <p11-kit/pkcs11.h>

using namespace kesp::xml;

namespace {

// Runs the command-line signer and the library calls it relies on against a shared SigningFixture,
// which owns a scratch folder of keys, certificates, a SoftHSM token and a PKCS#12 file. Most
// cases start the CLI as a child process through m_fx.run, then check its exit code, a substring
// of its output and, where it matters, how many logins the counting PKCS#11 module wrote to the
// log file. initTestCase must run first: it builds the fixture, puts the module and log paths into
// the environment and writes the PIN file and the sample document that later cases read.
// Data-driven slots build their inputs in the shared folder, so files made by one row can be
// reused by the next. The small helpers in the anonymous namespace read PEM files, check who
// signed an envelope and assemble a two-key PKCS#12 file with the OpenSSL API.
std::string u8(const QString &s)
{
    return s.toStdString();
}
QString qs(const std::string &s)
{
    return QString::fromStdString(s);
}

// Who signed the file's envelope, or why it does not hold.
QString signedBy(const QString &file)
{
    // The envelope is located from the signed file's path with envelopePath, then read whole and
    // checked as text.
    const EnvelopeCheck check =
        verifyEnvelope(readAll(QString::fromStdString(envelopePath(u8(file)))).toStdString());
    // A failed check yields a string that cannot equal a signer name, so a comparison against an
    // expected name fails and shows the problem.
    return check.valid ? qs(check.signer) : QStringLiteral("invalid: ") + qs(check.problem);
}

X509Ptr readCert(const QString &path)
{
    // An empty BIO pointer means the file could not be opened, and the ternary below then returns
    // an empty certificate instead of calling the PEM reader.
    BioPtr bio(BIO_new_file(QFile::encodeName(path).constData(), "r"));
    // The null callback and password read only unencrypted PEM; a parse failure also gives an
    // empty pointer.
    return X509Ptr(bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr);
}

EvpPkeyPtr readKey(const QString &path)
{
    BioPtr bio(BIO_new_file(QFile::encodeName(path).constData(), "r"));
    // Same pattern as readCert: the key must be unencrypted PEM, and an empty pointer covers both
    // an unopenable file and a parse failure.
    return EvpPkeyPtr(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr)
                          : nullptr);
}

// A PKCS#12 file holding two keys with their certificates, in the order given, as
// some providers deliver an encipherment key beside the signing one; the openssl
// tool writes only one key, so the file is put together here.
bool writeTwoKeyPkcs12(const QString &target,
                       const QStringList &names,
                       const QString &dir,
                       const char *password)
{
    // Bags for every name collect in this one stack, so the finished file holds all keys and
    // certificates in the order of names.
    STACK_OF(PKCS12_SAFEBAG) *bags = nullptr;
    for (const QString &name : names) {
        // Each name stands for a pair of files in dir, for example "signer.pem" and "signer.key".
        X509Ptr cert = readCert(dir + QLatin1Char('/') + name + QStringLiteral(".pem"));
        EvpPkeyPtr key = readKey(dir + QLatin1Char('/') + name + QStringLiteral(".key"));
        if (!cert || !key)
            return false;
        PKCS12_SAFEBAG *certBag = PKCS12_add_cert(&bags, cert.get());
        PKCS12_SAFEBAG *keyBag =
            PKCS12_add_key(&bags, key.get(), 0, PKCS12_DEFAULT_ITER, NID_aes_256_cbc, password);
        // The local key id pairs each key bag with its certificate bag; it is the SHA-1 digest of
        // the certificate, so length becomes 20 and the id differs for every certificate.
        unsigned char id[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        X509_digest(cert.get(), EVP_sha1(), id, &length);
        // The same id must be set on both bags, or a reader could not tell which key belongs to
        // which certificate once two keys share the file.
        if (!certBag || !keyBag || !PKCS12_add_localkeyid(certBag, id, int(length)) ||
            !PKCS12_add_localkeyid(keyBag, id, int(length)))
            return false;
    }
    STACK_OF(PKCS7) *safes = nullptr;
    // All bags go into a single safe; the safe holds its own encoding of them, so the bag stack
    // can be freed on the next line whether or not this succeeded.
    const bool ok = PKCS12_add_safe(&safes, bags, -1, 0, nullptr);
    sk_PKCS12_SAFEBAG_pop_free(bags, PKCS12_SAFEBAG_free);
    // The PKCS12 structure is only built when the safe was made; otherwise p12 stays null and the
    // checks below skip writing.
    PKCS12 *p12 = ok ? PKCS12_add_safes(safes, 0) : nullptr;
    sk_PKCS7_pop_free(safes, PKCS7_free);
    bool written = false;
    // A length of -1 makes OpenSSL take the password's string length; the MAC uses SHA-256 with
    // the default iteration count.
    if (p12 && PKCS12_set_mac(p12, password, -1, nullptr, 0, PKCS12_DEFAULT_ITER, EVP_sha256())) {
        BioPtr out(BIO_new_file(QFile::encodeName(target).constData(), "wb"));
        // i2d_PKCS12_bio returns 1 on success, so written is true only when the file opened and
        // the whole structure was encoded.
        written = out && i2d_PKCS12_bio(out.get(), p12) == 1;
    }
    // PKCS12_free accepts a null pointer, so this cleanup also covers the paths where p12 was
    // never built.
    PKCS12_free(p12);
    return written;
}

} // namespace

// QtTest calls initTestCase once before the other slots, and runs each slot once per row of its
// matching _data slot.
class tst_SigningSafety : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pinIsNeverSpentUnasked_data();
    void pinIsNeverSpentUnasked();
    void verifyExitCodes_data();
    void verifyExitCodes();
    void keylessCertificateIsNotOffered();
    void certChoosesAmongSigningKeys();
    void pkcs12SigningKeyChosenByUsage();
    void pkcs12Failures_data();
    void pkcs12Failures();
    void commandLineArguments_data();
    void commandLineArguments();

private:
    // KESP_CLI is a build-time macro holding the path of the command-line program under test.
    QString cli() const { return QStringLiteral(KESP_CLI); }
    // Every scratch file lives in the fixture's folder, so tests refer to it by bare name through
    // this helper.
    QString p(const QString &name) const { return m_fx.path(name); }
    int logins() const;
    // Callers compare the result with 0 to require that the openssl tool succeeded.
    int openssl(const QStringList &args) { return m_fx.run(QStringLiteral("openssl"), args); }

    SigningFixture m_fx;
    // Removed before each counted run, so the number of logins read from it covers only that run.
    QString m_loginLog;
};

// Builds the fixture once, adds a token that holds a certificate without its key, and writes the
// files that several cases share.
void tst_SigningSafety::initTestCase()
{
    QVERIFY2(m_fx.setUp(), qPrintable(m_fx.error()));
    QVERIFY2(m_fx.addKeylessToken(), qPrintable(m_fx.error()));
    m_loginLog = p(QStringLiteral("logins.txt"));
    // Both paths go into this process's environment before any CLI is started, so child processes
    // started afterwards can see them.
    qputenv("KESP_TEST_REAL_MODULE", QFile::encodeName(m_fx.softhsmModule()));
    qputenv("KESP_TEST_LOGIN_LOG", QFile::encodeName(m_loginLog));
    // pin.txt is the PIN file most cases pass with --pin-file; the folder form and missing form
    // are made per row instead.
    writeFile(p(QStringLiteral("pin.txt")), "1234\n");
    // The root element name matters: verifyExitCodes alters "DEKLARACIA" in a signed copy of this
    // document.
    writeFile(p(QStringLiteral("doc.xml")), "<?xml version=\"1.0\"?><DEKLARACIA/>\n");
}

int tst_SigningSafety::logins() const
{
    // Each occurrence of "login" in the log counts once; two rounds that each log one login give
    // 2.
    return int(readAll(m_loginLog).count("login"));
}

void tst_SigningSafety::pinIsNeverSpentUnasked_data()
{
    // Rows that test a PIN file name it here; the file is created in the fixture folder only for
    // rows that give bytes, or for empty.txt.
    QTest::addColumn<QString>("pinFile"); // "" for standard input
    QTest::addColumn<QByteArray>("pinBytes");
    QTest::addColumn<QByteArray>("stdinBytes");
    // PKCS#11 token flags for the run; 0 means a token with no PIN warnings.
    QTest::addColumn<unsigned long>("flags");
    QTest::addColumn<QStringList>("extra");
    // Expected exit code: 1 for every refusal, 0 when the envelope is written.
    QTest::addColumn<int>("rc");
    QTest::addColumn<int>("expectedLogins");
    QTest::addColumn<QString>("says");

    // Every refusal row expects 0 logins, and both successful signing rows expect exactly 1; a
    // final try or locked flag must stop the program before C_Login.
    const unsigned long none = 0;
    const QStringList noArgs;
    QTest::newRow("empty PIN file")
        << "empty.txt" << QByteArray() << QByteArray() << none << noArgs << 1 << 0 << "е празен";
    // A PIN on the second line does not rescue a blank first line: the file still counts as empty.
    QTest::newRow("blank first line") << "blank.txt" << QByteArray("\n1234\n") << QByteArray()
                                      << none << noArgs << 1 << 0 << "е празен";
    QTest::newRow("folder as PIN file")
        << "a-folder" << QByteArray() << QByteArray() << none << noArgs << 1 << 0 << "е папка";
    QTest::newRow("missing PIN file") << "missing.txt" << QByteArray() << QByteArray() << none
                                      << noArgs << 1 << 0 << "не може да бъде прочетен";
    QTest::newRow("no terminal, nothing on standard input")
        << "" << QByteArray() << QByteArray() << none << noArgs << 1 << 0 << "Не е подаден ПИН код";
    QTest::newRow("blank line on standard input")
        << "" << QByteArray() << QByteArray("\n") << none << noArgs << 1 << 0 << "празен";
    QTest::newRow("final try, not confirmed")
        << "pin.txt" << QByteArray() << QByteArray() << (unsigned long)CKF_USER_PIN_FINAL_TRY
        << noArgs << 1 << 0 << "--final-try";
    QTest::newRow("locked") << "pin.txt" << QByteArray() << QByteArray()
                            << (unsigned long)CKF_USER_PIN_LOCKED << noArgs << 1 << 0
                            << "е блокиран";
    // The same final-try flag as the refused row, but --final-try confirms spending the last
    // attempt, so one login and a written envelope follow.
    QTest::newRow("final try, confirmed")
        << "pin.txt" << QByteArray() << QByteArray() << (unsigned long)CKF_USER_PIN_FINAL_TRY
        << QStringList{QStringLiteral("--final-try")} << 0 << 1 << "";
    // A low count is only reported in the output; signing still goes ahead with one login.
    QTest::newRow("count low: said, then signed")
        << "pin.txt" << QByteArray() << QByteArray() << (unsigned long)CKF_USER_PIN_COUNT_LOW
        << noArgs << 0 << 1 << "остават малко опити";
    QTest::newRow("right PIN") << "pin.txt" << QByteArray() << QByteArray() << none << noArgs << 0
                               << 1 << "";
}

// Through a module that counts logins: a PIN that is empty or missing, and a token
// on its final try or locked, never reach C_Login.
void tst_SigningSafety::pinIsNeverSpentUnasked()
{
    // Each fetched name must match a column declared in the _data slot, or QFETCH fails the test.
    QFETCH(QString, pinFile);
    QFETCH(QByteArray, pinBytes);
    QFETCH(QByteArray, stdinBytes);
    QFETCH(unsigned long, flags);
    QFETCH(QStringList, extra);
    QFETCH(int, rc);
    QFETCH(int, expectedLogins);
    QFETCH(QString, says);

    // mkpath succeeds when the folder already exists, so the "folder as PIN file" row finds a
    // directory on every run.
    QDir(m_fx.dir()).mkpath(QStringLiteral("a-folder"));
    // missing.txt is never written and pin.txt already exists from initTestCase, so only rows with
    // bytes and the empty-file row create a PIN file here.
    if (!pinBytes.isEmpty() || pinFile == QLatin1String("empty.txt"))
        writeFile(p(pinFile), pinBytes);
    // The flags are passed as a decimal number, for example CKF_USER_PIN_LOCKED becomes its
    // numeric value as text.
    qputenv("KESP_TEST_TOKEN_FLAGS", QByteArray::number(qulonglong(flags)));
    // Removing the log before the run makes logins() count only this row's logins.
    QFile::remove(m_loginLog);
    // One document per data tag keeps each row's envelope apart, so the existence check below sees
    // only this row's output.
    const QString file = p(QStringLiteral("pin-%1.xml").arg(QTest::currentDataTag()));
    writeFile(file, "<x/>");

    QStringList args{QStringLiteral("sign"),
                     QStringLiteral("--token"),
                     QString::fromLatin1(SigningFixture::kTokenLabel),
                     QStringLiteral("--module"),
                     QStringLiteral(KESP_PKCS11_COUNTER),
                     file};
    // With no --pin-file the PIN is read from standard input, fed with stdinBytes; an empty byte
    // array leaves nothing to read.
    if (!pinFile.isEmpty())
        args << QStringLiteral("--pin-file") << p(pinFile);
    QByteArray out;
    const int got = m_fx.run(cli(), args + extra, &out, stdinBytes);
    // The flags are cleared before any check, so a failing row does not leave them set for later
    // runs.
    qunsetenv("KESP_TEST_TOKEN_FLAGS");
    QVERIFY2(got == rc, out.constData());
    QCOMPARE(logins(), expectedLogins);
    // An envelope must exist exactly when the run succeeded; every refusal must leave no output
    // file behind.
    QCOMPARE(QFile::exists(envelopePath(u8(file)).c_str()), rc == 0);
    // Success rows give an empty expected text, and every string contains the empty string, so
    // only the exit code and login count decide those rows.
    QVERIFY2(QString::fromUtf8(out).contains(says), out.constData());
}

void tst_SigningSafety::verifyExitCodes_data()
{
    // File name inside the fixture folder; the envelopes themselves are made on the first row that
    // runs.
    QTest::addColumn<QString>("envelope");
    // An absolute path is passed as given, while a bare name is resolved inside the fixture
    // folder.
    QTest::addColumn<QString>("caFile"); // "" for none
    // The rows expect 0 for a valid signature, 1 for an invalid one, 2 for an unreadable input or
    // CA file, and 3 for a chain that reaches no trusted root.
    QTest::addColumn<int>("rc");
    QTest::addColumn<QString>("says");

    const QString root = m_fx.rootPem();
    QTest::newRow("own CA with --CAfile") << "own.p7m" << root << 0 << "Вид на подписа: CAdES-BES";
    // With no --CAfile the fixture's own root is not trusted, so the chain stops short and exit
    // code 3 is expected.
    QTest::newRow("unknown CA") << "own.p7m"
                                << "" << 3 << "не достига до доверен корен";
    QTest::newRow("wrong --CAfile") << "own.p7m"
                                    << "other-root.pem" << 3 << "не достига до доверен корен";
    QTest::newRow("missing --CAfile") << "own.p7m"
                                      << "no-such.pem" << 2 << "не може да бъде";
    QTest::newRow("altered intermediate")
        << "intermediate.p7m" << root << 1 << "Веригата на сертификата не е валидна";
    QTest::newRow("altered content") << "content.p7m" << root << 1 << "НЕВАЛИДЕН";
    QTest::newRow("openssl cms -sign, no -cades")
        << "cms.p7m" << root << 0 << "Вид на подписа: CMS (без атрибути CAdES)";
    QTest::newRow("openssl cms -sign -cades, PEM")
        << "cades.pem" << root << 0 << "Вид на подписа: CAdES-BES";
    QTest::newRow("no signed attributes") << "noattr.p7m" << root << 0 << "Вид на подписа: CMS";
    QTest::newRow("SHA-1") << "sha1.p7m" << root << 0 << "Алгоритъм на хеша: SHA1";
    QTest::newRow("openssl smime -sign, PKCS#7") << "smime.p7m" << root << 0 << "Подпис: валиден";
    // cms -sign without -nodetach leaves the content out, so there is nothing to check the
    // signature against and the result is 1.
    QTest::newRow("detached") << "detached.p7m" << root << 1 << "съдържанието не е включено";
    QTest::newRow("openssl smime -sign, S/MIME opaque")
        << "opaque.eml" << root << 0 << "Подпис: валиден";
    QTest::newRow("openssl smime -sign, S/MIME multipart")
        << "multipart.eml" << root << 1 << "съдържанието не е включено";
    QTest::newRow("expired signer") << "expired.p7m" << root << 1 << "certificate has expired";
    QTest::newRow("certificate not for signing")
        << "encipher.p7m" << root << 1 << "не е предназначен";
    // A plain XML document is not an envelope at all, which counts as unreadable input with code
    // 2.
    QTest::newRow("not an envelope") << "doc.xml" << root << 2 << "не е подписан";
}

// Envelopes made by the openssl tool and by this program, altered or not.
void tst_SigningSafety::verifyExitCodes()
{
    QFETCH(QString, envelope);
    QFETCH(QString, caFile);
    QFETCH(int, rc);
    QFETCH(QString, says);

    // Every tool-made envelope signs this same document, with the issuing certificate carried as
    // the chain.
    const QString doc = p(QStringLiteral("doc.xml"));
    // "openssl cms -sign" or "openssl smime -sign" of the document, with the chain.
    const auto toolSign =
        [&](const QString &tool, const QString &out, const QString &who, const QStringList &more) {
            // Options in more are appended last, after the common signing options.
            return openssl(QStringList{tool,
                                       QStringLiteral("-sign"),
                                       QStringLiteral("-binary"),
                                       QStringLiteral("-in"),
                                       doc,
                                       QStringLiteral("-signer"),
                                       p(who + QStringLiteral(".pem")),
                                       QStringLiteral("-inkey"),
                                       p(who + QStringLiteral(".key")),
                                       QStringLiteral("-certfile"),
                                       p(QStringLiteral("issuing.pem")),
                                       QStringLiteral("-out"),
                                       p(out)} +
                           more);
        };
    const auto cmsSign = [&](const QString &out, const QString &who, const QStringList &more) {
        return toolSign(QStringLiteral("cms"), out, who, more);
    };
    // The envelopes are built only once, on the first row, because own.p7m stays in the shared
    // folder for the rows that follow.
    if (!QFile::exists(p(QStringLiteral("own.p7m")))) {
        // own.p7m is made by this program's own signContent with the signer's PKCS#12 key, not by
        // the openssl tool.
        const auto key = openPkcs12(u8(m_fx.signerP12()), SigningFixture::kPin);
        const std::string content = u8(QString::fromUtf8(readAll(doc)));
        const QByteArray own = QByteArray::fromStdString(signContent(content, *key));
        writeFile(p(QStringLiteral("own.p7m")), own);

        // A byte of the carried intermediate's signature changed.
        const QByteArray issuing =
            QByteArray::fromBase64(readAll(p(QStringLiteral("issuing.pem")))
                                       .replace("-----BEGIN CERTIFICATE-----", "")
                                       .replace("-----END CERTIFICATE-----", ""));
        // Finding the certificate's bytes in the envelope gives the offset to alter; at > 0 also
        // proves the chain is carried.
        const qsizetype at = own.indexOf(issuing);
        QVERIFY(at > 0);
        QByteArray altered = own;
        // Flips the lowest bit of the tenth byte from the certificate's end, inside its signature;
        // with at = 500 and size 1200, byte 1690 changes.
        altered[at + issuing.size() - 10] = char(altered[at + issuing.size() - 10] ^ 0x01);
        writeFile(p(QStringLiteral("intermediate.p7m")), altered);
        altered = own;
        // Both names have the same length, so the DER lengths stay intact and only the content's
        // digest stops matching.
        altered.replace("DEKLARACIA", "DEKLARACIQ");
        writeFile(p(QStringLiteral("content.p7m")), altered);

        // -nodetach keeps the content inside and DER output gives a binary envelope; most
        // tool-made envelopes share these options.
        const QStringList der{
            QStringLiteral("-nodetach"), QStringLiteral("-outform"), QStringLiteral("DER")};
        QCOMPARE(cmsSign(QStringLiteral("cms.p7m"), QStringLiteral("signer"), der), 0);
        // -cades adds the signed attributes of CAdES, and the PEM output checks that verify also
        // reads the armoured form.
        QCOMPARE(cmsSign(QStringLiteral("cades.pem"),
                         QStringLiteral("signer"),
                         {QStringLiteral("-nodetach"),
                          QStringLiteral("-cades"),
                          QStringLiteral("-outform"),
                          QStringLiteral("PEM")}),
                 0);
        // -noattr leaves out signed attributes, so the signature covers the content alone.
        QCOMPARE(cmsSign(QStringLiteral("noattr.p7m"),
                         QStringLiteral("signer"),
                         der + QStringList{QStringLiteral("-noattr")}),
                 0);
        QCOMPARE(cmsSign(QStringLiteral("sha1.p7m"),
                         QStringLiteral("signer"),
                         der + QStringList{QStringLiteral("-md"), QStringLiteral("sha1")}),
                 0);
        // Without -nodetach the content is left out of the envelope, which the detached row
        // expects to be refused.
        QCOMPARE(cmsSign(QStringLiteral("detached.p7m"),
                         QStringLiteral("signer"),
                         {QStringLiteral("-outform"), QStringLiteral("DER")}),
                 0);
        // Same chain, but signed with the expired and the encipherment certificates, each with its
        // own key file.
        QCOMPARE(cmsSign(QStringLiteral("expired.p7m"), QStringLiteral("expired"), der), 0);
        QCOMPARE(cmsSign(QStringLiteral("encipher.p7m"), QStringLiteral("encipher"), der), 0);
        const QString smime = QStringLiteral("smime");
        const QString signer = QStringLiteral("signer");
        QCOMPARE(toolSign(smime, QStringLiteral("smime.p7m"), signer, der), 0);
        QCOMPARE(
            toolSign(smime, QStringLiteral("opaque.eml"), signer, {QStringLiteral("-nodetach")}),
            0);
        // With no extra options smime writes a multipart S/MIME message whose content stays
        // outside the signature.
        QCOMPARE(toolSign(smime, QStringLiteral("multipart.eml"), signer, {}), 0);
        // A self-signed root unrelated to the fixture's chain, used as the wrong --CAfile.
        QCOMPARE(openssl({QStringLiteral("req"),
                          QStringLiteral("-x509"),
                          QStringLiteral("-newkey"),
                          QStringLiteral("rsa:2048"),
                          QStringLiteral("-nodes"),
                          QStringLiteral("-subj"),
                          QStringLiteral("/CN=Other Root"),
                          QStringLiteral("-keyout"),
                          p(QStringLiteral("other-root.key")),
                          QStringLiteral("-out"),
                          p(QStringLiteral("other-root.pem"))}),
                 0);
    }
    QStringList args{QStringLiteral("verify"), p(envelope)};
    if (!caFile.isEmpty())
        args << QStringLiteral("--CAfile") << (QFileInfo(caFile).isAbsolute() ? caFile : p(caFile));
    QByteArray out;
    const int got = m_fx.run(cli(), args, &out);
    QVERIFY2(got == rc, out.constData());
    QVERIFY2(QString::fromUtf8(out).contains(says), out.constData());
}

// A certificate without its key beside the signing one is not a second choice.
void tst_SigningSafety::keylessCertificateIsNotOffered()
{
    // This token holds the signer's certificate with its key and a second certificate without one.
    const QString label = QString::fromLatin1(SigningFixture::kKeylessTokenLabel);
    const QString file = p(QStringLiteral("keyless.xml"));
    writeFile(file, "<x/>");
    QByteArray out;
    // Signing succeeds without --cert, so the keyless certificate is not treated as a second
    // candidate that would make the choice ambiguous.
    QCOMPARE(m_fx.run(cli(),
                      {QStringLiteral("sign"),
                       file,
                       QStringLiteral("--token"),
                       label,
                       QStringLiteral("--module"),
                       m_fx.softhsmModule(),
                       QStringLiteral("--pin-file"),
                       p(QStringLiteral("pin.txt"))},
                      &out),
             0);
    QCOMPARE(signedBy(file), QString::fromUtf8(SigningFixture::kSignerName));

    // Before the login the keyless one cannot be told from one whose key is hidden;
    // it is not called usable, while the one whose key shows is.
    CertificateStore store(std::string(), false);
    // Only the given module and token are loaded, and refresh reads their certificates without a
    // login.
    store.addTransientModule(u8(m_fx.softhsmModule()));
    store.onlyToken(u8(label));
    store.refresh();
    QMap<QString, KeyState> keys;
    // Keying the map by subject makes the comparison independent of the order in which the store
    // lists entries.
    for (const StoreEntry &e : store.entries())
        keys.insert(qs(e.info.subject), e.token.keyState);
    const QMap<QString, KeyState> expected{
        {QString::fromUtf8(SigningFixture::kSignerName), KeyState::Present},
        {QString::fromUtf8(SigningFixture::kKeylessName), KeyState::Hidden},
    };
    QCOMPARE(keys, expected);

    // The listing shows the one with its key, by its id.
    QCOMPARE(m_fx.run(cli(),
                      {QStringLiteral("sign"),
                       QStringLiteral("--list"),
                       QStringLiteral("--module"),
                       m_fx.softhsmModule(),
                       QStringLiteral("--token"),
                       label},
                      &out),
             0);
    // Three lines are expected: the first is not checked here, and the other two are the
    // certificates in either order.
    const QStringList lines = QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    // The order of the two certificate lines is not fixed, so the signer's line is picked by name
    // and the other is the keyless one.
    const QString signerLine = lines.at(1).contains(QString::fromUtf8(SigningFixture::kSignerName))
                                   ? lines.at(1)
                                   : lines.at(2);
    const QString keylessLine = signerLine == lines.at(1) ? lines.at(2) : lines.at(1);
    // Each certificate line begins with the token label and a tab and ends with its status and its
    // id, 31 for the signer and 32 for the keyless certificate.
    QVERIFY2(signerLine.startsWith(label + QLatin1Char('\t')), out.constData());
    QVERIFY2(signerLine.endsWith(QStringLiteral("\tгоден за подпис\t31")), out.constData());
    QVERIFY(signerLine.contains(QStringLiteral("цифров подпис, неотричане")));
    QVERIFY2(keylessLine.endsWith(QStringLiteral("\tключът се проверява с ПИН кода\t32")),
             out.constData());
}

// Two usable signing keys on one token (one of them hidden until the login):
// refused without --cert; --cert with an id from --list chooses.
void tst_SigningSafety::certChoosesAmongSigningKeys()
{
    const QString file = p(QStringLiteral("choose.xml"));
    writeFile(file, "<x/>");
    // --cert is left out of this base so the first run checks the refusal; the later runs append
    // it.
    const QStringList base{QStringLiteral("sign"),
                           QStringLiteral("--token"),
                           QString::fromLatin1(SigningFixture::kEcTokenLabel),
                           QStringLiteral("--module"),
                           QStringLiteral(KESP_PKCS11_COUNTER),
                           QStringLiteral("--pin-file"),
                           p(QStringLiteral("pin.txt")),
                           file};
    QByteArray out;
    // Two usable signing keys with no --cert is refused with 1, names the option that chooses, and
    // writes no envelope.
    QCOMPARE(m_fx.run(cli(), base, &out), 1);
    QVERIFY2(out.contains("--cert"), out.constData());
    QVERIFY(!QFile::exists(QString::fromStdString(envelopePath(u8(file)))));
    // An id that no key on the token has is refused, and the output names that id.
    QCOMPARE(
        m_fx.run(cli(), base + QStringList{QStringLiteral("--cert"), QStringLiteral("99")}, &out),
        1);
    QVERIFY2(out.contains("ИД 99"), out.constData());
    // Id 21 picks one of the two keys, and the envelope's signer shows it is the EC signer's.
    QCOMPARE(
        m_fx.run(cli(), base + QStringList{QStringLiteral("--cert"), QStringLiteral("21")}, &out),
        0);
    QCOMPARE(signedBy(file), QString::fromUtf8(SigningFixture::kEcSignerName));
}

// An encipherment key first, the signing key second: the signing one signs.
void tst_SigningSafety::pkcs12SigningKeyChosenByUsage()
{
    // The encipherment key comes first in the file, so picking the first key would pick the wrong
    // one.
    const QString twoKeys = p(QStringLiteral("two-keys.p12"));
    QVERIFY(writeTwoKeyPkcs12(twoKeys,
                              {QStringLiteral("encipher"), QStringLiteral("signer")},
                              m_fx.dir(),
                              SigningFixture::kPin));
    const auto key = openPkcs12(u8(twoKeys), SigningFixture::kPin);
    // The library itself must return the signing certificate before the CLI is tried.
    QCOMPARE(qs(CertificateInfo::of(key->certificate()).subject),
             QString::fromUtf8(SigningFixture::kSignerName));

    const QString file = p(QStringLiteral("two-keys.xml"));
    writeFile(file, "<x/>");
    QByteArray out;
    // --p12 after the file path also checks that options may follow the file.
    QCOMPARE(m_fx.run(cli(),
                      {QStringLiteral("sign"),
                       QStringLiteral("--pin-file"),
                       p(QStringLiteral("pin.txt")),
                       file,
                       QStringLiteral("--p12"),
                       twoKeys},
                      &out),
             0);
    QCOMPARE(signedBy(file), QString::fromUtf8(SigningFixture::kSignerName));
}

void tst_SigningSafety::pkcs12Failures_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("password");
    // An int form of SigningError::Kind, or -1 when opening must succeed.
    QTest::addColumn<int>("kind");
    // Text expected in the first line of the error message.
    QTest::addColumn<QString>("firstLine");
    QTest::newRow("wrong password")
        << "as is"
        << "0000" << int(SigningError::Kind::WrongPin) << "Грешна парола.";
    QTest::newRow("damaged inside")
        << "flipped" << SigningFixture::kPin << int(SigningError::Kind::Unreadable) << "е повреден";
    QTest::newRow("cut short") << "truncated" << SigningFixture::kPin
                               << int(SigningError::Kind::Unreadable) << "е повреден";
    // Without a MAC the wrong password is still caught, and reported as a wrong password rather
    // than damage.
    QTest::newRow("no MAC, wrong password")
        << "no MAC"
        << "0000" << int(SigningError::Kind::WrongPin) << "Грешна парола.";
    QTest::newRow("no MAC, right password") << "no MAC" << SigningFixture::kPin << -1 << "";
    // A file exported with an empty password opens when an empty password is given.
    QTest::newRow("empty password") << "empty password"
                                    << "" << -1 << "";
}

// A damaged file and a wrong password are told apart, in Bulgarian first.
void tst_SigningSafety::pkcs12Failures()
{
    QFETCH(QString, how);
    QFETCH(QString, password);
    QFETCH(int, kind);
    QFETCH(QString, firstLine);

    // Every case starts from the fixture's good PKCS#12 bytes and writes its own file named after
    // the data tag.
    QByteArray bytes = readAll(m_fx.signerP12());
    const QString file = p(QStringLiteral("case-%1.p12").arg(QTest::currentDataTag()));
    if (how == QLatin1String("flipped")) {
        // Flips one bit of the byte a third of the way in; a 3000-byte file changes byte 1000.
        bytes[bytes.size() / 3] = char(bytes[bytes.size() / 3] ^ 0x40);
    } else if (how == QLatin1String("truncated")) {
        // Keeps the first two thirds; a 3000-byte file becomes 2000 bytes.
        bytes.truncate(bytes.size() * 2 / 3);
    } else if (how == QLatin1String("no MAC") || how == QLatin1String("empty password")) {
        // Both variants are re-exported by the openssl tool from the signer's PEM key and
        // certificate, overwriting the case file.
        const bool noMac = how == QLatin1String("no MAC");
        QCOMPARE(openssl({QStringLiteral("pkcs12"),
                          QStringLiteral("-export"),
                          QStringLiteral("-inkey"),
                          p(QStringLiteral("signer.key")),
                          QStringLiteral("-in"),
                          p(QStringLiteral("signer.pem")),
                          noMac ? QStringLiteral("-nomac") : QStringLiteral("-macalg"),
                          noMac ? QStringLiteral("-nomac") : QStringLiteral("sha256"),
                          QStringLiteral("-passout"),
                          QStringLiteral("pass:") +
                              (noMac ? QString::fromLatin1(SigningFixture::kPin) : QString()),
                          QStringLiteral("-out"),
                          file}),
                 0);
        // The freshly exported file is read back so that the write below leaves it unchanged.
        bytes = readAll(file);
    }
    writeFile(file, bytes);
    try {
        const auto key = openPkcs12(u8(file), u8(password));
        // Opening succeeded, which only the rows marked -1 allow.
        QCOMPARE(kind, -1);
        QCOMPARE(qs(CertificateInfo::of(key->certificate()).subject),
                 QString::fromUtf8(SigningFixture::kSignerName));
    } catch (const SigningError &e) {
        // An exception on a row that should open fails the test and shows the error text.
        QVERIFY2(kind != -1, e.what());
        QCOMPARE(int(e.kind()), kind);
        const QString first = qs(e.message()).section(QLatin1Char('\n'), 0, 0);
        QVERIFY2(first.contains(firstLine), e.what());
        // OpenSSL's own error strings begin with "error:"; the first line must be the user-facing
        // message, with library detail only on later lines.
        QVERIFY2(!first.contains(QStringLiteral("error:")), e.what());
    }
}

void tst_SigningSafety::commandLineArguments_data()
{
    QTest::addColumn<QStringList>("args"); // @FILE, @PIN, @MODULE stand for the fixture's
    QTest::addColumn<int>("rc");
    QTest::addColumn<QString>("says");
    const QString token = QString::fromLatin1(SigningFixture::kTokenLabel);
    QTest::newRow("options before the file")
        << QStringList{"--pin-file", "@PIN", "--module", "@MODULE", "--token", token, "@FILE"} << 0
        << ".p7m";
    // A misspelt option is refused with code 2 before anything is signed, and the output names the
    // option.
    QTest::newRow("unknown option") << QStringList{"@FILE", "--p12", "@P12", "--pinfile", "@PIN"}
                                    << 2 << "Непозната опция „--pinfile“";
    QTest::newRow("missing value")
        << QStringList{"@FILE", "--p12", "@P12", "--pin-file"} << 2 << "изисква стойност";
    // @RELATIVE becomes the SoftHSM module path relative to the current folder.
    QTest::newRow("module given by a relative path")
        << QStringList{"@FILE", "--token", token, "--module", "@RELATIVE", "--pin-file", "@PIN"}
        << 0 << ".p7m";
    const QStringList missingModule{
        "--token", token, "--module", "no-such-module.so", "--pin-file", "@PIN"};
    QTest::newRow("missing module")
        << QStringList{"@FILE"} + missingModule << 1
        << "Файлът на PKCS#11 модула „no-such-module.so“ не съществува.";
    // The PIN text file stands in as a module path to check that a file which is no shared library
    // is refused.
    QTest::newRow("a text file as the module")
        << QStringList{"@FILE", "--token", token, "--module", "@PIN", "--pin-file", "@PIN"} << 1
        << "не е PKCS#11 модул";
    QTest::newRow("a library that is no module")
        << QStringList{"@FILE", "--token", token, "--module", "@LIBRARY", "--pin-file", "@PIN"} << 1
        << "не е PKCS#11 модул";
    QTest::newRow("a pipe as the file")
        << QStringList{"@FIFO", "--p12", "@P12", "--pin-file", "@PIN"} << 1
        << "не е обикновен файл";
    QTest::newRow("a folder as the file")
        << QStringList{"@DIR", "--p12", "@P12", "--pin-file", "@PIN"} << 1 << "това е папка";
    // A device node is not a regular file, so it is refused like the pipe.
    QTest::newRow("a device as the file")
        << QStringList{"/dev/zero", "--p12", "@P12", "--pin-file", "@PIN"} << 1
        << "не е обикновен файл";
    // @LARGE is one byte over kMaxSignedSize, and the size alone must cause the refusal.
    QTest::newRow("too large, refused before reading")
        << QStringList{"@LARGE", "--p12", "@P12", "--pin-file", "@PIN"} << 1 << "твърде голям";
    // The token's module starts while the file is read: a file that cannot be signed is
    // still refused first, and before any login.
    QTest::newRow("a pipe as the file, with a token")
        << QStringList{"@FIFO", "--token", token, "--module", "@COUNTER", "--pin-file", "@PIN"} << 1
        << "не е обикновен файл";
    QTest::newRow("a folder as the file and a missing module")
        << QStringList{"@DIR"} + missingModule << 1 << "това е папка";
}

// Placeholders in each row are swapped for real paths before the CLI runs; any refusal must also
// leave the login count at 0.
void tst_SigningSafety::commandLineArguments()
{
    QFETCH(QStringList, args);
    QFETCH(int, rc);
    QFETCH(QString, says);

    // The counter survives across rows, so each row signs a fresh document and never finds an
    // envelope left by an earlier row.
    static int run = 0;
    const QString file = p(QStringLiteral("args-%1.xml").arg(++run));
    writeFile(file, "<x/>");
    const QString fifo = p(QStringLiteral("input.fifo"));
    // The pipe is made once with the mkfifo tool and kept for later rows.
    if (!QFile::exists(fifo))
        QCOMPARE(m_fx.run(QStringLiteral("mkfifo"), {fifo}), 0);
    const QString large = p(QStringLiteral("large.bin"));
    if (!QFile::exists(large)) {
        QFile f(large);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Resizing past the limit makes the size visible to the program without writing that many
        // bytes to disk.
        QVERIFY(f.resize(qint64(kMaxSignedSize) + 1)); // sparse: nothing is written
    }
    // Arguments not in this map, such as the token label or /dev/zero, are passed as written.
    const QMap<QString, QString> names{
        {QStringLiteral("@FILE"), file},
        {QStringLiteral("@PIN"), p(QStringLiteral("pin.txt"))},
        {QStringLiteral("@P12"), m_fx.signerP12()},
        {QStringLiteral("@MODULE"), m_fx.softhsmModule()},
        {QStringLiteral("@COUNTER"), QStringLiteral(KESP_PKCS11_COUNTER)},
        {QStringLiteral("@RELATIVE"), QDir::current().relativeFilePath(m_fx.softhsmModule())},
        {QStringLiteral("@FIFO"), fifo},
        {QStringLiteral("@DIR"), m_fx.dir()},
        {QStringLiteral("@LARGE"), large},
        {QStringLiteral("@LIBRARY"), QFileInfo(cli()).dir().filePath("kesp-cli-sign.so")},
    };
    // value() with the argument as default leaves any non-placeholder unchanged.
    for (QString &a : args)
        a = names.value(a, a);
    // The relative-path row only means something if the path really is relative, so that is
    // checked whenever @RELATIVE was used.
    QVERIFY(!args.contains(QStringLiteral("@RELATIVE")) ||
            QFileInfo(names.value(QStringLiteral("@RELATIVE"))).isRelative());

    // The log is removed before the run so that logins() counts only this row.
    QFile::remove(m_loginLog);
    QByteArray out;
    // Every row's arguments follow the sign command, in the order the row gives them.
    const int got = m_fx.run(cli(), QStringList{QStringLiteral("sign")} + args, &out);
    QVERIFY2(got == rc, out.constData());
    QVERIFY2(QString::fromUtf8(out).contains(says), out.constData());
    // Refusals name the cause first, not a token without certificates.
    QVERIFY2(!out.startsWith("На токена"), out.constData());
    // A refused run must stop before any login; the pipe row with the counting module checks this
    // while the module starts during the file read.
    if (rc != 0)
        QCOMPARE(logins(), 0);
}

// Provides main with a non-GUI application object and runs every private slot of the test class.
QTEST_GUILESS_MAIN(tst_SigningSafety)
#include "tst_signingsafety.moc"
