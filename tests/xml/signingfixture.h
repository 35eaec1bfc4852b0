#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A throw-away certificate authority made with openssl in a temporary folder, its
// certificates, a PKCS#12 file and a SoftHSM2 token of their own: each test
// program gets its own, so tests run in parallel and as root without shared state.
class SigningFixture
{
public:
    static constexpr const char *kPin = "1234";
    static constexpr const char *kTokenLabel = "KESP Test";
    // The certificates on the token and in files, by the name of their files.
    //   root: self-signed root; issuing: intermediate issued by the root;
    //   signer: the user's, issued by issuing, valid now, digital signature and
    //   non-repudiation; expired: the same kind, validity in the past;
    //   encipher: valid, but key encipherment only.
    static constexpr const char *kSignerName = "Иван Петров Тестов";
    // A second token holding an ECDSA (P-256) signer issued by issuing, and an RSA
    // signer whose key asks for the PIN before every signature, as the keys of
    // qualified signatures on many cards do.
    static constexpr const char *kEcTokenLabel = "KESP EC";
    static constexpr const char *kEcSignerName = "Мария Иванова Тестова";
    static constexpr const char *kAlwaysAuthName = "Петър Георгиев Тестов";

    SigningFixture();
    // Builds everything; false with error() set when a tool failed.
    bool setUp();
    // A third token, kKeylessTokenLabel: the signer's certificate with its key
    // (id 31) beside a signing certificate without any key (id 32).
    static constexpr const char *kKeylessTokenLabel = "KESP Keyless";
    static constexpr const char *kKeylessName = "Без Ключ Тестов";
    bool addKeylessToken();
    QString error() const { return m_error; }

    QString dir() const { return m_dir.path(); }
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString softhsmModule() const;
    // The PKCS#12 files: signer.p12 (signer, issuing, root) and expired.p12, both
    // with the password kPin.
    QString signerP12() const { return path(QStringLiteral("signer.p12")); }
    QString expiredP12() const { return path(QStringLiteral("expired.p12")); }
    QString rootPem() const { return path(QStringLiteral("root.pem")); }

    // Runs a program; the exit code, or -1 when it did not run. Output goes to out.
    int run(const QString &program,
            const QStringList &args,
            QByteArray *out = nullptr,
            const QByteArray &input = {}) const;

private:
    bool step(const QString &program, const QStringList &args);
    bool issue(const QString &name,
               const QString &subject,
               const QString &issuer,
               const QString &extensions,
               const QString &start,
               const QString &end,
               const QString &keySpec = QStringLiteral("rsa:2048"));
    bool initToken(const QString &label);
    bool toToken(const QString &name,
                 const QString &id,
                 bool withKey,
                 const QString &token,
                 bool alwaysAuthenticate = false);

    QTemporaryDir m_dir;
    QString m_error;
};

// The SHA-256 of a file, or empty when it cannot be read.
QByteArray fileSum(const QString &path);
QByteArray readAll(const QString &path);
void writeFile(const QString &path, const QByteArray &bytes);
