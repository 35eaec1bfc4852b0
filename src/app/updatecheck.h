#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QIODevice;
class QTimer;

namespace kesp::app {

// Asks the update server, once per start, for the number of the current release.
// The request runs beside the user's work: nothing waits for it, it gives up after
// a time limit, reads at most a small body, and every failure is silent. The network
// library is loaded with the first request (see httpparts.h).
class UpdateCheck : public QObject
{
    Q_OBJECT
public:
    explicit UpdateCheck(QObject *parent = nullptr);
    ~UpdateCheck() override;

    // The update information file; the build's server when none is set. An empty
    // address means no check is made.
    QUrl url() const { return m_url; }
    void setUrl(const QUrl &url) { m_url = url; }
    static QUrl defaultUrl();

    // The program's own version, compared with the server's answer.
    void setOwnVersion(const QString &version) { m_ownVersion = version; }

    // How long the whole request may take, and how many bytes the body may have.
    static constexpr int kTimeLimitMs = 10'000;
    static constexpr qint64 kBodyLimit = 1024;
    void setTimeLimit(int ms) { m_timeLimitMs = ms; }

    // Sends the request unless one is under way; returns at once.
    void start();
    bool isRunning() const { return !m_reply.isNull(); }

    // The server's text with blanks, line breaks and other control characters
    // removed from both ends; bytes are read in code page 1251.
    static QString serverText(const QByteArray &body);
    // True when the text is a release number (four decimal numbers of up to 16 bits
    // joined by ".") greater than the program's own. An own version that is not such a
    // number is older than any release.
    static bool isNewerRelease(const QString &text, const QString &ownVersion);

signals:
    // A newer release exists; the text is the server's, trimmed.
    void newReleaseFound(const QString &text);
    // The check is over, whatever its outcome.
    void finished();

private slots:
    // The reply is over (its finished() signal).
    void done();

private:
    void readSome();
    void stop();

    QUrl m_url;
    QString m_ownVersion;
    int m_timeLimitMs = kTimeLimitMs;
    QPointer<QIODevice> m_reply;
    QTimer *m_timer = nullptr;
    QByteArray m_body;
};

} // namespace kesp::app
