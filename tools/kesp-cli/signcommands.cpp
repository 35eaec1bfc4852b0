#include "signcommands.h"

#include "certificatestore.h"
#include "opensslptr.h"
#include "pkcs12file.h"
#include "signing.h"
#include "signingerror.h"

#include <openssl/pem.h>

#include <QFile>
#include <QTextStream>

#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace kesp::cli {

using namespace kesp::xml;

namespace {

QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

QString option(const QStringList &args, const QString &name)
{
    const qsizetype i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args.at(i + 1) : QString();
}

// The first line of the file, or one typed without echo.
QByteArray readPin(const QString &pinFile)
{
    if (!pinFile.isEmpty()) {
        QFile f(pinFile);
        if (!f.open(QIODevice::ReadOnly))
            throw SigningError(
                SigningError::Kind::Unreadable,
                QStringLiteral("Файлът с ПИН кода „%1“ не може да бъде прочетен.").arg(pinFile));
        QByteArray line = f.readLine();
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        return line;
    }
    const bool tty = isatty(STDIN_FILENO);
    termios saved{};
    if (tty) {
        std::fputs("ПИН код / парола: ", stderr);
        tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    char buf[256] = {};
    const bool got = std::fgets(buf, sizeof buf, stdin) != nullptr;
    if (tty) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        std::fputs("\n", stderr);
    }
    QByteArray pin = got ? QByteArray(buf) : QByteArray();
    while (pin.endsWith('\n') || pin.endsWith('\r'))
        pin.chop(1);
    return pin;
}

std::unique_ptr<SigningKey>
tokenKey(CertificateStore &store, const QString &label, const QString &pinFile)
{
    store.refresh();
    QList<StoreEntry> found;
    QStringList refused;
    for (const StoreEntry &e : store.entries()) {
        if (e.source != StoreEntry::Source::Token || e.container != label)
            continue;
        if (e.info.usable())
            found << e;
        else
            refused << e.info.subject + QStringLiteral(": ") + e.info.refusal();
    }
    if (found.isEmpty()) {
        QString text =
            QStringLiteral("На токена „%1“ няма сертификат, годен за подписване.").arg(label);
        for (const QString &r : refused)
            text += QStringLiteral("\n  ") + r;
        for (const QString &p : store.problems())
            text += QStringLiteral("\n  ") + p;
        throw SigningError(
            refused.isEmpty() ? SigningError::Kind::NoKey : SigningError::Kind::Unusable, text);
    }
    if (found.size() > 1)
        throw SigningError(SigningError::Kind::Failed,
                           QStringLiteral("На токена „%1“ има повече от един сертификат за "
                                          "подписване; изберете в програмата.")
                               .arg(label));
    return store.unlock(found.first(), readPin(pinFile));
}

} // namespace

int sign(const QStringList &args)
{
    if (args.isEmpty())
        return 2;
    const QString file = args.first();
    const QString p12 = option(args, QStringLiteral("--p12"));
    const QString token = option(args, QStringLiteral("--token"));
    const QString pinFile = option(args, QStringLiteral("--pin-file"));
    if (p12.isEmpty() == token.isEmpty()) {
        err() << "Посочете точно едно от --p12 ФАЙЛ и --token ЕТИКЕТ." << Qt::endl;
        return 2;
    }
    try {
        const QByteArray content = readFileToSign(file);
        std::unique_ptr<SigningKey> key;
        if (!p12.isEmpty()) {
            key = openPkcs12(p12, readPin(pinFile));
        } else {
            // Module files given here are the only ones searched, for this run only;
            // without them, the modules p11-kit knows and those added in the program.
            const bool given = args.contains(QStringLiteral("--module"));
            CertificateStore store(given ? QString() : CertificateStore::defaultSettingsFile(),
                                   !given);
            for (qsizetype i = args.indexOf(QStringLiteral("--module"));
                 i >= 0 && i + 1 < args.size();
                 i = args.indexOf(QStringLiteral("--module"), i + 1))
                store.addTransientModule(args.at(i + 1));
            key = tokenKey(store, token, pinFile);
        }
        writeEnvelope(content, envelopePath(file), *key);
        QTextStream(stdout) << envelopePath(file) << Qt::endl;
        return 0;
    } catch (const SigningError &e) {
        err() << e.message() << Qt::endl;
        return 1;
    }
}

int verify(const QStringList &args)
{
    if (args.isEmpty())
        return 2;
    QFile f(args.first());
    if (!f.open(QIODevice::ReadOnly)) {
        err() << "Файлът „" << args.first() << "“ не може да бъде прочетен." << Qt::endl;
        return 2;
    }
    const QByteArray der = f.readAll();

    std::vector<X509Ptr> roots;
    const QString caFile = option(args, QStringLiteral("--CAfile"));
    if (!caFile.isEmpty()) {
        BioPtr bio(BIO_new_file(QFile::encodeName(caFile).constData(), "r"));
        while (bio) {
            X509 *c = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr);
            if (!c)
                break;
            roots.emplace_back(c);
        }
        takeOpenSslErrors();
    }
    QList<X509 *> trusted;
    for (const auto &r : roots)
        trusted << r.get();

    EnvelopeCheck check = verifyEnvelope(der, trusted);
    // Envelopes kept as Base64 text (the other encoding of the signing routine).
    if (!check.readable) {
        const auto decoded =
            QByteArray::fromBase64Encoding(QByteArray(der).replace("\r", "").replace("\n", ""),
                                           QByteArray::AbortOnBase64DecodingErrors);
        if (decoded)
            check = verifyEnvelope(*decoded, trusted);
    }
    QTextStream out(stdout);
    if (!check.readable) {
        err() << check.problem << Qt::endl;
        return 2;
    }
    out << "Подписал: " << check.signer << Qt::endl
        << "Издател: " << check.issuer << Qt::endl
        << "Време на подписване: "
        << (check.signingTime.isValid() ? check.signingTime.toString(Qt::ISODate)
                                        : QStringLiteral("няма"))
        << Qt::endl
        << "Алгоритъм на хеша: " << check.digest << Qt::endl
        << "Подпис: " << (check.valid ? "валиден" : "НЕВАЛИДЕН") << Qt::endl;
    if (check.valid)
        out << "Верига: "
            << (check.trustedRoot ? "до доверен корен" : "коренът на веригата не е известен")
            << Qt::endl;
    else
        out << "Причина: " << check.problem << Qt::endl;
    return check.valid ? 0 : 1;
}

} // namespace kesp::cli
