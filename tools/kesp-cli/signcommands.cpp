#include "signcommands.h"

#include "base64.h"
#include "certificatestore.h"
#include "fileio.h"
#include "opensslptr.h"
#include "pkcs12file.h"
#include "signing.h"
#include "signingerror.h"

#include <openssl/pem.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <termios.h>
#include <unistd.h>

namespace kesp::cli {

using namespace kesp::xml;

namespace {

// One line on standard error, as the messages are already UTF-8.
void err(const std::string &line)
{
    std::fputs((line + "\n").c_str(), stderr);
}

void out(const std::string &line)
{
    std::fputs((line + "\n").c_str(), stdout);
}

std::string option(const std::vector<std::string> &args, const std::string &name)
{
    const auto it = std::find(args.begin(), args.end(), name);
    return it != args.end() && it + 1 != args.end() ? *(it + 1) : std::string();
}

void chopLineEnd(std::string &line)
{
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
}

// The first line of the file, or one typed without echo.
std::string readPin(const std::string &pinFile)
{
    if (!pinFile.empty()) {
        std::ifstream f(pinFile, std::ios::binary);
        if (!f)
            throw SigningError(SigningError::Kind::Unreadable,
                               "Файлът с ПИН кода „" + pinFile + "“ не може да бъде прочетен.");
        std::string line;
        std::getline(f, line);
        chopLineEnd(line);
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
    std::string pin = got ? std::string(buf) : std::string();
    std::fill(std::begin(buf), std::end(buf), '\0');
    chopLineEnd(pin);
    return pin;
}

std::unique_ptr<SigningKey>
tokenKey(CertificateStore &store, const std::string &label, const std::string &pinFile)
{
    store.refresh();
    std::vector<const StoreEntry *> found;
    std::vector<std::string> refused;
    for (const StoreEntry &e : store.entries()) {
        if (e.source != StoreEntry::Source::Token || e.container != label)
            continue;
        if (e.info.usable())
            found.push_back(&e);
        else
            refused.push_back(e.info.subject + ": " + e.info.refusal());
    }
    if (found.empty()) {
        std::string text = "На токена „" + label + "“ няма сертификат, годен за подписване.";
        for (const std::string &r : refused)
            text += "\n  " + r;
        for (const std::string &p : store.problems())
            text += "\n  " + p;
        throw SigningError(
            refused.empty() ? SigningError::Kind::NoKey : SigningError::Kind::Unusable, text);
    }
    if (found.size() > 1)
        throw SigningError(SigningError::Kind::Failed,
                           "На токена „" + label +
                               "“ има повече от един сертификат за подписване; изберете в "
                               "програмата.");
    return store.unlock(*found.front(), readPin(pinFile));
}

std::string isoTime(std::time_t t)
{
    std::tm tm{};
    char text[32];
    if (!gmtime_r(&t, &tm) || !std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm))
        return {};
    return text;
}

} // namespace

int sign(const std::vector<std::string> &args)
{
    if (args.empty())
        return 2;
    const std::string &file = args.front();
    const std::string p12 = option(args, "--p12");
    const std::string token = option(args, "--token");
    const std::string pinFile = option(args, "--pin-file");
    if (p12.empty() == token.empty()) {
        err("Посочете точно едно от --p12 ФАЙЛ и --token ЕТИКЕТ.");
        return 2;
    }
    try {
        const std::string content = readFileToSign(file);
        std::unique_ptr<SigningKey> key;
        if (!p12.empty()) {
            key = openPkcs12(p12, readPin(pinFile));
        } else {
            // Module files given here are the only ones searched, for this run only;
            // without them, the modules p11-kit knows and those added in the program.
            const bool given = std::find(args.begin(), args.end(), "--module") != args.end();
            CertificateStore store(given ? std::string() : CertificateStore::defaultSettingsFile(),
                                   !given);
            for (std::size_t i = 0; i + 1 < args.size(); ++i)
                if (args[i] == "--module")
                    store.addTransientModule(args[++i]);
            key = tokenKey(store, token, pinFile);
        }
        writeEnvelope(content, envelopePath(file), *key);
        out(envelopePath(file));
        return 0;
    } catch (const SigningError &e) {
        err(e.message());
        return 1;
    }
}

int verify(const std::vector<std::string> &args)
{
    if (args.empty())
        return 2;
    std::string der, why;
    if (!readWholeFile(args.front(), der, why)) {
        err("Файлът „" + args.front() + "“ не може да бъде прочетен.");
        return 2;
    }

    std::vector<X509Ptr> roots;
    const std::string caFile = option(args, "--CAfile");
    if (!caFile.empty()) {
        BioPtr bio(BIO_new_file(caFile.c_str(), "r"));
        while (bio) {
            X509 *c = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr);
            if (!c)
                break;
            roots.emplace_back(c);
        }
        takeOpenSslErrors();
    }
    std::vector<X509 *> trusted;
    for (const auto &r : roots)
        trusted.push_back(r.get());

    EnvelopeCheck check = verifyEnvelope(der, trusted);
    // Envelopes kept as Base64 text (the other encoding of the signing routine).
    if (!check.readable) {
        std::string text = der;
        std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
        if (const std::optional<std::string> decoded = fromBase64(text))
            check = verifyEnvelope(*decoded, trusted);
    }
    if (!check.readable) {
        err(check.problem);
        return 2;
    }
    out("Подписал: " + check.signer);
    out("Издател: " + check.issuer);
    out("Време на подписване: " + (check.signingTime ? isoTime(*check.signingTime) : "няма"));
    out("Алгоритъм на хеша: " + check.digest);
    out(std::string("Подпис: ") + (check.valid ? "валиден" : "НЕВАЛИДЕН"));
    if (check.valid)
        out(std::string("Верига: ") +
            (check.trustedRoot ? "до доверен корен" : "коренът на веригата не е известен"));
    else
        out("Причина: " + check.problem);
    return check.valid ? 0 : 1;
}

} // namespace kesp::cli
