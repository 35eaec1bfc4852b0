#include "signcommands.h"

#include "certificateinfo.h"
#include "certificatestore.h"
#include "fileio.h"
#include "opensslptr.h"
#include "pkcs12file.h"
#include "signing.h"
#include "signingerror.h"

#include <openssl/pem.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <optional>
#include <set>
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

// The command's arguments: one file, options in any order, "--" ends the options.
struct Arguments
{
    std::vector<std::string> files;
    std::map<std::string, std::vector<std::string>> values;
    std::set<std::string> flags;
    std::string error; // a usage error, in words

    std::string value(const std::string &name) const
    {
        const auto it = values.find(name);
        return it == values.end() ? std::string() : it->second.back();
    }
    bool has(const std::string &name) const { return values.count(name) || flags.count(name); }
};

Arguments parse(const std::vector<std::string> &args,
                const std::set<std::string> &withValue,
                const std::set<std::string> &flags)
{
    Arguments out;
    bool options = true;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        if (options && a == "--") {
            options = false;
        } else if (options && a.size() > 1 && a[0] == '-') {
            if (flags.count(a)) {
                out.flags.insert(a);
            } else if (withValue.count(a)) {
                if (i + 1 == args.size()) {
                    out.error = "Опцията " + a + " изисква стойност.";
                    return out;
                }
                out.values[a].push_back(args[++i]);
            } else {
                out.error = "Непозната опция „" + a + "“.";
                return out;
            }
        } else {
            out.files.push_back(a);
        }
    }
    return out;
}

void chopLineEnd(std::string &line)
{
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
}

// The PIN: the first line of the file, or one typed without echo, or one line of
// standard input. An empty one is refused here, before any token sees it, unless
// emptyAllowed (a PKCS#12 file may have an empty password).
std::string readPin(const std::string &pinFile, bool emptyAllowed)
{
    const auto refuse = [](const std::string &why) {
        throw SigningError(SigningError::Kind::EmptyPin, why);
    };
    if (!pinFile.empty()) {
        std::error_code ec;
        if (std::filesystem::is_directory(pinFile, ec))
            refuse("„" + pinFile + "“ е папка, а не файл с ПИН код.");
        std::ifstream f(pinFile, std::ios::binary);
        if (!f)
            refuse("Файлът с ПИН кода „" + pinFile + "“ не може да бъде прочетен.");
        std::string line;
        std::getline(f, line);
        if (f.bad())
            refuse("Файлът с ПИН кода „" + pinFile + "“ не може да бъде прочетен.");
        chopLineEnd(line);
        if (line.empty() && !emptyAllowed)
            refuse("Файлът с ПИН кода „" + pinFile + "“ е празен или първият му ред е празен.");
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
    if (!got)
        refuse("Не е подаден ПИН код (стандартният вход е празен). Използвайте --pin-file ФАЙЛ.");
    chopLineEnd(pin);
    if (pin.empty() && !emptyAllowed)
        refuse("Въведеният ПИН код е празен.");
    return pin;
}

bool sameId(const std::string &a, const std::string &b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The usable certificates with a key on the token, or why there is none.
std::vector<StoreEntry>
tokenCandidates(const CertificateStore &store, const std::string &label, const std::string &certId)
{
    std::vector<StoreEntry> found;
    std::vector<std::string> refused;
    for (const StoreEntry &e : store.entries()) {
        if (e.source != StoreEntry::Source::Token || e.container != label)
            continue;
        if (!certId.empty() && !sameId(hexId(e.token.id), certId))
            continue;
        if (e.info.usable())
            found.push_back(e);
        else
            refused.push_back(e.info.subject + ": " + e.info.refusal());
    }
    if (!found.empty())
        return found;
    // Why, in the order that helps: modules that did not load come first.
    std::string text;
    for (const std::string &p : store.problems())
        text += (text.empty() ? "" : "\n") + p;
    const bool seen = std::any_of(store.tokenCertificates().begin(),
                                  store.tokenCertificates().end(),
                                  [&](const TokenCertificate &c) { return c.tokenLabel == label; });
    if (!text.empty() && !seen)
        throw SigningError(SigningError::Kind::Failed, text);
    if (!seen) {
        text += (text.empty() ? "" : "\n") + std::string("Токен „") + label +
                "“ не е намерен (проверете етикета с kesp-cli sign --list).";
        throw SigningError(SigningError::Kind::NoKey, text);
    }
    std::string head =
        certId.empty()
            ? "На токена „" + label + "“ няма сертификат, годен за подписване."
            : "На токена „" + label + "“ няма сертификат с ИД " + certId + ", годен за подписване.";
    for (const std::string &r : refused)
        head += "\n  " + r;
    if (!text.empty())
        head += "\n" + text;
    throw SigningError(refused.empty() ? SigningError::Kind::NoKey : SigningError::Kind::Unusable,
                       head);
}

std::string chooseHint(const std::string &label)
{
    return "\nИзберете един с --cert ИД (ИД-тата показва kesp-cli sign --list --token \"" + label +
           "\").";
}

// The store the arguments name, with the token asked for read: nothing is asked for
// and nothing is said yet, so this may run beside other work.
std::unique_ptr<CertificateStore> tokenStore(const Arguments &a)
{
    // Module files given here are the only ones searched, for this run only;
    // without them, the modules p11-kit knows and those added in the program.
    const bool given = a.has("--module");
    auto store = std::make_unique<CertificateStore>(
        given ? std::string() : CertificateStore::defaultSettingsFile(), !given);
    if (given) {
        // This process has no other user of them: loaded without p11-kit.
        store->loadModulesAlone();
        for (const std::string &m : a.values.at("--module"))
            store->addTransientModule(m);
    }
    store->onlyToken(a.value("--token"));
    store->refresh();
    return store;
}

// The key on the token the store has read, unlocked with the PIN.
std::unique_ptr<SigningKey> tokenKey(const CertificateStore &store,
                                     const std::string &label,
                                     const std::string &certId,
                                     const std::string &pinFile,
                                     bool finalTry)
{
    const std::vector<StoreEntry> found = tokenCandidates(store, label, certId);
    // Known before the login: several keys and no choice.
    const auto present = std::count_if(found.begin(), found.end(), [](const StoreEntry &e) {
        return e.token.keyState == KeyState::Present;
    });
    if (present > 1)
        throw SigningError(SigningError::Kind::Ambiguous,
                           "На токена „" + label +
                               "“ има повече от един сертификат за подписване." +
                               chooseHint(label));
    // The others are told apart by the login: a certificate without its key is
    // no choice, several with their keys are.
    const std::vector<StoreEntry> &candidates = found;
    // The token's PIN state, as the listing just read it, before the PIN is even asked
    // for; the login reads it once more right before it tries the PIN.
    const PinState state = candidates.front().token.pinState;
    if (state == PinState::Locked)
        throw SigningError(SigningError::Kind::PinLocked, pinStateText(state, label));
    if (state == PinState::FinalTry && !finalTry)
        throw SigningError(SigningError::Kind::FinalTry,
                           pinStateText(state, label) +
                               "\nАко сте сигурни в ПИН кода, повторете командата с --final-try.");
    if (state == PinState::CountLow)
        err(pinStateText(state, label));
    try {
        return store.unlockAmong(
            candidates, readPin(pinFile, candidates.front().pinPad()), finalTry);
    } catch (const SigningError &e) {
        if (e.kind() == SigningError::Kind::Ambiguous)
            throw SigningError(e.kind(), e.message() + chooseHint(label));
        throw;
    }
}

std::string dateText(const std::optional<std::time_t> &t)
{
    return t ? localTimeText(*t, "%d.%m.%Y") : std::string("?");
}

// One line per certificate: token, subject, serial, validity, usage, id.
int list(const Arguments &a)
{
    const std::vector<std::string> &modules =
        a.values.count("--module") ? a.values.at("--module") : std::vector<std::string>();
    CertificateStore store(
        modules.empty() ? CertificateStore::defaultSettingsFile() : std::string(), modules.empty());
    for (const std::string &m : modules)
        store.addTransientModule(m);
    if (!modules.empty())
        store.loadModulesAlone();
    if (a.has("--token"))
        store.onlyToken(a.value("--token"));
    store.refresh();
    for (const std::string &p : store.problems())
        err(p);
    out("Токен\tПритежател\tСериен номер\tВалиден\tПредназначение\tСъстояние\tИД");
    for (const StoreEntry &e : store.entries()) {
        if (e.source != StoreEntry::Source::Token)
            continue;
        out(e.container + "\t" + e.info.subjectDn + "\t" + e.info.serial + "\t" +
            dateText(e.info.notBefore) + " – " + dateText(e.info.notAfter) + "\t" + e.info.usage +
            "\t" +
            (!e.info.usable() ? e.info.refusal()
             : e.token.keyState == KeyState::Present
                 ? std::string("годен за подпис")
                 : std::string("ключът се проверява с ПИН кода")) +
            "\t" + hexId(e.token.id));
    }
    return store.problems().empty() || !store.entries().empty() ? 0 : 1;
}

std::string isoTime(std::time_t t)
{
    std::tm tm{};
    char text[32];
    if (!gmtime_r(&t, &tm) || !std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm))
        return {};
    return text;
}

// The key the arguments name, unlocked with the PIN; for a token, from the store
// tokenStore() read. Throws SigningError.
std::unique_ptr<SigningKey> signingKey(const Arguments &a, const CertificateStore *store = nullptr)
{
    if (a.has("--p12"))
        return openPkcs12(a.value("--p12"), readPin(a.value("--pin-file"), true));
    std::unique_ptr<CertificateStore> own;
    if (!store) {
        own = tokenStore(a);
        store = own.get();
    }
    return tokenKey(*store,
                    a.value("--token"),
                    a.value("--cert"),
                    a.value("--pin-file"),
                    a.flags.count("--final-try") > 0);
}

std::string oneLine(std::string text)
{
    for (char &c : text)
        if (c == '\n' || c == '\r' || c == '\t')
            c = ' ';
    return text;
}

volatile std::sig_atomic_t g_stop = 0;

void stopBetweenFiles(int)
{
    g_stop = 1;
}

// Several files with one PIN: one login on the token for the whole run. A line
// "FILE<TAB>result" for each, then the count. A key that cannot be had (PIN refused
// or not given, no token) stops the run before the first file: 2. Ctrl+C finishes the
// file under way and leaves the rest.
int signSeveral(const Arguments &a)
{
    int done = 0;
    int refused = 0;
    const auto summary = [&] {
        out("Готови: " + std::to_string(done) + ", отказани: " + std::to_string(refused) + ".");
    };
    std::unique_ptr<SigningKey> key;
    try {
        key = signingKey(a);
    } catch (const SigningError &e) {
        err(e.message());
        for (const std::string &file : a.files)
            out(file + "\tне е подписан: " + oneLine(e.message()));
        refused = int(a.files.size());
        summary();
        return 2;
    }
    g_stop = 0;
    std::signal(SIGINT, stopBetweenFiles);
    std::signal(SIGTERM, stopBetweenFiles);
    bool stopped = false;
    for (const std::string &file : a.files) {
        if (g_stop) {
            out(file + (stopped ? "\tне е обработен: изпълнението беше прекъснато"
                                : "\tспряно тук: изпълнението беше прекъснато"));
            stopped = true;
            ++refused;
            continue;
        }
        try {
            writeEnvelope(readFileToSign(file), envelopePath(file), *key);
            out(file + "\tготово: " + envelopePath(file));
            ++done;
        } catch (const SigningError &e) {
            out(file + "\t" + oneLine(e.message()));
            ++refused;
        }
    }
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    summary();
    return refused ? 1 : 0;
}

} // namespace

int sign(const std::vector<std::string> &args)
{
    const Arguments a = parse(
        args, {"--p12", "--token", "--pin-file", "--module", "--cert"}, {"--final-try", "--list"});
    if (!a.error.empty()) {
        err(a.error);
        return 2;
    }
    if (a.has("--list")) {
        if (!a.files.empty() || a.has("--p12")) {
            err("--list не приема файл и --p12.");
            return 2;
        }
        return list(a);
    }
    if (a.files.empty()) {
        err("Посочете файла за подписване.");
        return 2;
    }
    if (a.has("--p12") == a.has("--token")) {
        err("Посочете точно едно от --p12 ФАЙЛ и --token ЕТИКЕТ.");
        return 2;
    }
    if (a.has("--p12") && (a.has("--cert") || a.has("--module"))) {
        err("--cert и --module се отнасят само за --token.");
        return 2;
    }
    if (a.files.size() > 1)
        return signSeveral(a);
    const std::string &file = a.files.front();
    try {
        // A token's module starts (SoftHSM2 reads every token's files then) while the
        // file is read and hashed here; the file is refused, as before, ahead of any
        // token's trouble and before the PIN is read. The future waits for the
        // module's start when it goes, whatever happens here.
        std::future<std::unique_ptr<CertificateStore>> store;
        if (a.has("--token"))
            store = std::async(std::launch::async, [&a] { return tokenStore(a); });
        const ContentToSign content(readFileToSign(file));
        // With the PIN in a file nobody is waited for: the content goes to its temporary
        // file now and the disk writes it while the token starts and checks the PIN. A
        // PIN typed in waits for a person; then the file is written once signed.
        std::optional<PreparedEnvelope> ahead;
        if (a.has("--pin-file"))
            ahead.emplace(content, envelopePath(file));
        std::unique_ptr<SigningKey> key;
        {
            // Gone with this block: from here the key alone holds its module, so that
            // letting the key go below lets the token go.
            const std::unique_ptr<CertificateStore> tokens = store.valid() ? store.get() : nullptr;
            key = signingKey(a, tokens.get());
        }
        std::optional<PreparedEnvelope> later;
        if (ahead)
            ahead->sign(*key);
        else
            later.emplace(content, envelopePath(file), *key);
        PreparedEnvelope &envelope = ahead ? *ahead : *later;
        // The token is let go (logout, the module's end) beside the waits for the disk;
        // the future waits for it when it goes, whatever commit() does.
        const std::future<void> released =
            std::async(std::launch::async, [k = std::move(key)]() mutable { k.reset(); });
        envelope.commit();
        out(envelopePath(file));
        return 0;
    } catch (const SigningError &e) {
        err(e.message());
        return 1;
    }
}

int verify(const std::vector<std::string> &args)
{
    const Arguments a = parse(args, {"--CAfile"}, {});
    if (!a.error.empty() || a.files.size() != 1) {
        err(!a.error.empty() ? a.error : "Посочете един подписан файл.");
        return 2;
    }
    const std::string &file = a.files.front();
    std::string bytes, why;
    if (!readWholeFile(file, bytes, why)) {
        err("Файлът „" + file + "“ не може да бъде прочетен: " + why);
        return 2;
    }

    std::vector<X509Ptr> roots;
    if (a.has("--CAfile")) {
        const std::string caFile = a.value("--CAfile");
        BioPtr bio(BIO_new_file(caFile.c_str(), "r"));
        while (bio) {
            X509 *c = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr);
            if (!c)
                break;
            roots.emplace_back(c);
        }
        takeOpenSslErrors();
        if (roots.empty()) {
            err("Файлът с доверени сертификати „" + caFile +
                "“ не може да бъде прочетен или не съдържа сертификат (PEM).");
            return 2;
        }
    }
    std::vector<X509 *> trusted;
    for (const auto &r : roots)
        trusted.push_back(r.get());

    EnvelopeCheck check = verifyEnvelope(bytes, trusted);
    // Envelopes kept as PEM or Base64 text.
    if (!check.readable) {
        const std::string der = envelopeDer(bytes);
        if (!der.empty() && der != bytes)
            check = verifyEnvelope(der, trusted);
    }
    if (!check.readable) {
        err(check.problem);
        return 2;
    }
    out("Подписал: " + check.signer);
    out("Издател: " + check.issuer);
    out("Време на подписване: " + (check.signingTime ? isoTime(*check.signingTime) : "няма"));
    out("Алгоритъм на хеша: " + check.digest);
    out(std::string("Вид на подписа: ") + (check.cades ? "CAdES-BES" : "CMS (без атрибути CAdES)"));
    if (check.detached) {
        out("Подпис: не е проверен");
        out("Причина: " + check.problem);
        return 1;
    }
    out(std::string("Подпис: ") + (check.valid ? "валиден" : "НЕВАЛИДЕН"));
    if (!check.valid) {
        out("Причина: " + check.problem);
        return 1;
    }
    if (!check.trustedRoot) {
        out("Верига: не достига до доверен корен (" + check.trustProblem + ")");
        return 3;
    }
    out("Верига: до доверен корен");
    return 0;
}

} // namespace kesp::cli
