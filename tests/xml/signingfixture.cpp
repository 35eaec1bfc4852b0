/*
 * Builds a small certificate hierarchy with the openssl command-line tool and loads it onto
 * SoftHSM2 tokens with softhsm2-util and p11tool, all inside the fixture's temporary folder. setUp
 * writes the CA configuration and bookkeeping files, makes a self-signed root and an issuing CA
 * under it, then issues leaf certificates that differ in validity, key usage and key type. It
 * exports two of them as PKCS#12 files and fills two tokens. Each external command goes through
 * step, and stages are chained with && so the first failure stops the rest and leaves its message
 * in m_error.
 */
#include "signingfixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

namespace {

// The configuration openssl ca reads; setUp replaces each @DIR@ with the fixture folder. The
// policy requires only a common name, unique_subject = no lets a subject be issued again, and
// copy_extensions = none ignores extensions in requests. The issuing, signer and encipher sections
// are the extension sets issue() picks by name.
const char *const kCaConfig = R"([ ca ]
default_ca = test
[ test ]
dir = @DIR@
database = @DIR@/index.txt
new_certs_dir = @DIR@/issued
serial = @DIR@/serial
default_md = sha256
policy = anything
unique_subject = no
copy_extensions = none
utf8 = yes
[ anything ]
commonName = supplied
organizationName = optional
countryName = optional
[ issuing ]
basicConstraints = critical, CA:TRUE
keyUsage = critical, keyCertSign, cRLSign
[ signer ]
basicConstraints = CA:FALSE
keyUsage = critical, digitalSignature, nonRepudiation
[ encipher ]
basicConstraints = CA:FALSE
keyUsage = critical, keyEncipherment
)";

} // namespace

SigningFixture::SigningFixture() = default;

QString SigningFixture::softhsmModule() const
{
    // Returns the first of these SoftHSM2 library paths that exists, or an empty string when none
    // does, which setUp reports as SoftHSM2 not installed.
    for (const char *p : {"/usr/lib/x86_64-linux-gnu/softhsm/libsofthsm2.so",
                          "/usr/lib/aarch64-linux-gnu/softhsm/libsofthsm2.so",
                          "/usr/lib/softhsm/libsofthsm2.so"})
        if (QFile::exists(QString::fromLatin1(p)))
            return QString::fromLatin1(p);
    return {};
}

int SigningFixture::run(const QString &program,
                        const QStringList &args,
                        QByteArray *out,
                        const QByteArray &input) const
{
    QProcess p;
    // Standard error is merged into standard output, so out carries a tool's error messages too.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted())
        return -1;
    if (!input.isEmpty())
        p.write(input);
    // Closing the write channel gives the program end of input even when nothing was written, so a
    // tool that reads standard input does not wait for more.
    p.closeWriteChannel();
    // Waits up to 120000 ms, two minutes, for the tool to finish.
    p.waitForFinished(120000);
    if (out)
        *out = p.readAll();
    // A program that never started or crashed gives -1; otherwise the result is the program's own
    // exit code.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

bool SigningFixture::step(const QString &program, const QStringList &args)
{
    QByteArray out;
    const int rc = run(program, args, &out);
    // Only a failure writes m_error, replacing any earlier message with the command line, the exit
    // code and the tool's output. A success leaves m_error as it was.
    if (rc != 0)
        m_error = program + QLatin1Char(' ') + args.join(QLatin1Char(' ')) +
                  QStringLiteral(" -> ") + QString::number(rc) + QLatin1Char('\n') +
                  QString::fromUtf8(out);
    return rc == 0;
}

bool SigningFixture::issue(const QString &name,
                           const QString &subject,
                           const QString &issuer,
                           const QString &extensions,
                           const QString &start,
                           const QString &end,
                           const QString &keySpec)
{
    // Two steps. First openssl req makes a new key and a request for subject, keeping the key
    // unencrypted in name.key. Then openssl ca signs the request with the issuer's .pem and .key
    // under the given extension section and explicit start and end, writing name.pem. For example,
    // issue("signer", ..., "issuing", "signer", ...) reads issuing.pem and issuing.key and writes
    // signer.key, signer.csr and signer.pem, so an issuer must be issued before anything it signs.
    const QString o = QStringLiteral("openssl");
    return step(o,
                {QStringLiteral("req"),
                 QStringLiteral("-new"),
                 QStringLiteral("-newkey"),
                 keySpec,
                 QStringLiteral("-nodes"),
                 QStringLiteral("-utf8"),
                 QStringLiteral("-keyout"),
                 path(name + QStringLiteral(".key")),
                 QStringLiteral("-out"),
                 path(name + QStringLiteral(".csr")),
                 QStringLiteral("-subj"),
                 subject}) &&
           step(o,
                {QStringLiteral("ca"),
                 QStringLiteral("-batch"),
                 QStringLiteral("-notext"),
                 QStringLiteral("-config"),
                 path(QStringLiteral("ca.cnf")),
                 QStringLiteral("-cert"),
                 path(issuer + QStringLiteral(".pem")),
                 QStringLiteral("-keyfile"),
                 path(issuer + QStringLiteral(".key")),
                 QStringLiteral("-extensions"),
                 extensions,
                 QStringLiteral("-startdate"),
                 start,
                 QStringLiteral("-enddate"),
                 end,
                 QStringLiteral("-in"),
                 path(name + QStringLiteral(".csr")),
                 QStringLiteral("-out"),
                 path(name + QStringLiteral(".pem"))});
}

bool SigningFixture::initToken(const QString &label)
{
    // --free puts the token in the first free slot, so each call adds another token; its user PIN
    // is kPin, which the later steps log in with.
    return step(QStringLiteral("softhsm2-util"),
                {QStringLiteral("--init-token"),
                 QStringLiteral("--free"),
                 QStringLiteral("--label"),
                 label,
                 QStringLiteral("--so-pin"),
                 QStringLiteral("5678"),
                 QStringLiteral("--pin"),
                 QString::fromLatin1(kPin)});
}

bool SigningFixture::toToken(const QString &name,
                             const QString &id,
                             bool withKey,
                             const QString &token,
                             bool alwaysAuthenticate)
{
    // Spaces in the label are written as %20 in the PKCS#11 URI, so a label "Test Token" becomes
    // pkcs11:token=Test%20Token.
    const QString pkcs11Url = QStringLiteral("pkcs11:token=") +
                              QString(token).replace(QLatin1Char(' '), QStringLiteral("%20"));
    // A key that must be authenticated before every use is loaded with p11tool, which can mark it
    // always-authenticate. p11tool logs in with the PIN from GNUTLS_PIN, which setUp exports.
    if (alwaysAuthenticate && !step(QStringLiteral("p11tool"),
                                    {QStringLiteral("--provider=") + softhsmModule(),
                                     QStringLiteral("--login"),
                                     QStringLiteral("--write"),
                                     QStringLiteral("--load-privkey"),
                                     path(name + QStringLiteral(".key")),
                                     QStringLiteral("--mark-private"),
                                     QStringLiteral("--mark-always-authenticate"),
                                     QStringLiteral("--label"),
                                     name,
                                     QStringLiteral("--id"),
                                     id,
                                     pkcs11Url}))
        return false;
    // Otherwise a wanted key is imported with softhsm2-util; with withKey false, only the
    // certificate goes on the token.
    if (withKey && !alwaysAuthenticate &&
        !step(QStringLiteral("softhsm2-util"),
              {QStringLiteral("--import"),
               path(name + QStringLiteral(".key")),
               QStringLiteral("--token"),
               token,
               QStringLiteral("--label"),
               name,
               QStringLiteral("--id"),
               id,
               QStringLiteral("--pin"),
               QString::fromLatin1(kPin)}))
        return false;
    // The certificate is always stored under the same label and id as its key, so the two are
    // paired on the token.
    return step(QStringLiteral("p11tool"),
                {QStringLiteral("--provider=") + softhsmModule(),
                 QStringLiteral("--login"),
                 QStringLiteral("--write"),
                 QStringLiteral("--load-certificate"),
                 path(name + QStringLiteral(".pem")),
                 QStringLiteral("--label"),
                 name,
                 QStringLiteral("--id"),
                 id,
                 pkcs11Url});
}

bool SigningFixture::setUp()
{
    // Each failure below returns false with m_error saying why.
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    if (softhsmModule().isEmpty()) {
        m_error = QStringLiteral("SoftHSM2 is not installed");
        return false;
    }
    // The files openssl ca keeps its state in: an empty index of issued certificates, a serial
    // file to number them, and a folder for its own copies.
    writeFile(path(QStringLiteral("ca.cnf")),
              QByteArray(kCaConfig).replace("@DIR@", QFile::encodeName(dir())));
    writeFile(path(QStringLiteral("index.txt")), {});
    writeFile(path(QStringLiteral("serial")), "1000\n");
    QDir(dir()).mkpath(QStringLiteral("issued"));
    QDir(dir()).mkpath(QStringLiteral("tokens"));

    // The token and the PIN tool read their settings from the environment.
    writeFile(path(QStringLiteral("softhsm2.conf")),
              "directories.tokendir = " + QFile::encodeName(path(QStringLiteral("tokens"))) +
                  "\nobjectstore.backend = file\nlog.level = ERROR\n");
    // qputenv changes this process's environment, so the settings reach every tool it starts
    // afterwards.
    qputenv("SOFTHSM2_CONF", QFile::encodeName(path(QStringLiteral("softhsm2.conf"))));
    qputenv("GNUTLS_PIN", kPin);

    const QString o = QStringLiteral("openssl");
    // p256.pem holds the curve parameters that ecsigner's ec: key specification below names.
    if (!step(o,
              {QStringLiteral("ecparam"),
               QStringLiteral("-name"),
               QStringLiteral("prime256v1"),
               QStringLiteral("-out"),
               path(QStringLiteral("p256.pem"))}))
        return false;
    const QString past = QStringLiteral("20200101000000Z");
    const QString longAgo = QStringLiteral("20190101000000Z");
    const QString future = QStringLiteral("20450101000000Z");
    // The root signs itself; every other certificate is issued by the issuing CA and starts at
    // longAgo. expired ends at past rather than future. encipher gets the encipher extension, so
    // its key usage is key encipherment only. qes and ecsigner take the signer extension like
    // signer, and ecsigner alone gets an elliptic-curve key.
    const bool ok =
        step(o,
             {QStringLiteral("req"),
              QStringLiteral("-x509"),
              QStringLiteral("-newkey"),
              QStringLiteral("rsa:2048"),
              QStringLiteral("-nodes"),
              QStringLiteral("-days"),
              QStringLiteral("9000"),
              QStringLiteral("-subj"),
              QStringLiteral("/CN=KESP Test Root CA"),
              QStringLiteral("-addext"),
              QStringLiteral("basicConstraints=critical,CA:TRUE"),
              QStringLiteral("-addext"),
              QStringLiteral("keyUsage=critical,keyCertSign,cRLSign"),
              QStringLiteral("-keyout"),
              path(QStringLiteral("root.key")),
              QStringLiteral("-out"),
              rootPem()}) &&
        issue(QStringLiteral("issuing"),
              QStringLiteral("/CN=KESP Test Issuing CA"),
              QStringLiteral("root"),
              QStringLiteral("issuing"),
              longAgo,
              future) &&
        issue(QStringLiteral("signer"),
              QStringLiteral("/C=BG/O=Тестова фирма ЕООД/CN=") + QString::fromUtf8(kSignerName),
              QStringLiteral("issuing"),
              QStringLiteral("signer"),
              longAgo,
              future) &&
        issue(QStringLiteral("expired"),
              QStringLiteral("/CN=Изтекъл Сертификат"),
              QStringLiteral("issuing"),
              QStringLiteral("signer"),
              longAgo,
              past) &&
        issue(QStringLiteral("encipher"),
              QStringLiteral("/CN=Само Шифриране"),
              QStringLiteral("issuing"),
              QStringLiteral("encipher"),
              longAgo,
              future) &&
        issue(QStringLiteral("qes"),
              QStringLiteral("/CN=") + QString::fromUtf8(kAlwaysAuthName),
              QStringLiteral("issuing"),
              QStringLiteral("signer"),
              longAgo,
              future) &&
        issue(QStringLiteral("ecsigner"),
              QStringLiteral("/CN=") + QString::fromUtf8(kEcSignerName),
              QStringLiteral("issuing"),
              QStringLiteral("signer"),
              longAgo,
              future,
              QStringLiteral("ec:") + path(QStringLiteral("p256.pem")));
    if (!ok)
        return false;

    // The chain in one file for the PKCS#12 export.
    writeFile(path(QStringLiteral("chain.pem")),
              readAll(path(QStringLiteral("issuing.pem"))) + readAll(rootPem()));
    // signer and expired each become a PKCS#12 file holding their key, their certificate and the
    // chain, with kPin as the password.
    for (const QString &name : {QStringLiteral("signer"), QStringLiteral("expired")})
        if (!step(o,
                  {QStringLiteral("pkcs12"),
                   QStringLiteral("-export"),
                   QStringLiteral("-inkey"),
                   path(name + QStringLiteral(".key")),
                   QStringLiteral("-in"),
                   path(name + QStringLiteral(".pem")),
                   QStringLiteral("-certfile"),
                   path(QStringLiteral("chain.pem")),
                   QStringLiteral("-passout"),
                   QStringLiteral("pass:") + QString::fromLatin1(kPin),
                   QStringLiteral("-out"),
                   path(name + QStringLiteral(".p12"))}))
            return false;

    const QString token = QString::fromLatin1(kTokenLabel);
    const QString ecToken = QString::fromLatin1(kEcTokenLabel);
    // The first token holds signer, expired and encipher with their keys under ids 01 to 03, plus
    // the issuing and root certificates without keys. The second holds ecsigner, qes with an
    // always-authenticate key, and the issuing certificate again under the same id 10.
    return initToken(token) &&
           toToken(QStringLiteral("signer"), QStringLiteral("01"), true, token) &&
           toToken(QStringLiteral("expired"), QStringLiteral("02"), true, token) &&
           toToken(QStringLiteral("encipher"), QStringLiteral("03"), true, token) &&
           toToken(QStringLiteral("issuing"), QStringLiteral("10"), false, token) &&
           toToken(QStringLiteral("root"), QStringLiteral("11"), false, token) &&
           initToken(ecToken) &&
           toToken(QStringLiteral("ecsigner"), QStringLiteral("21"), true, ecToken) &&
           toToken(QStringLiteral("qes"), QStringLiteral("22"), true, ecToken, true) &&
           toToken(QStringLiteral("issuing"), QStringLiteral("10"), false, ecToken);
}

// Needs setUp first, since nokey is issued by the issuing CA. The added token holds signer's key
// and certificate under id 31 and nokey's certificate alone under id 32, so one certificate on it
// has no private key.
bool SigningFixture::addKeylessToken()
{
    const QString token = QString::fromLatin1(kKeylessTokenLabel);
    return issue(QStringLiteral("nokey"),
                 QStringLiteral("/CN=") + QString::fromUtf8(kKeylessName),
                 QStringLiteral("issuing"),
                 QStringLiteral("signer"),
                 QStringLiteral("20190101000000Z"),
                 QStringLiteral("20450101000000Z")) &&
           initToken(token) &&
           toToken(QStringLiteral("signer"), QStringLiteral("31"), true, token) &&
           toToken(QStringLiteral("nokey"), QStringLiteral("32"), false, token);
}

// An unreadable file gives an empty array, the same as an empty file.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Truncates an existing file; a file that cannot be opened is left as it was, with no report.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

// The hex SHA-256 of the whole file, 64 characters long. It is empty when the file cannot be read,
// so two unreadable files compare equal.
QByteArray fileSum(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex();
}
