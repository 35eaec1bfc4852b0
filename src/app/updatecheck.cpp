/*
 * Fetches the update server's small text file once per start() and reports a newer release through
 * signals. start() opens the request and arms a single-shot timer. readyRead feeds readSome(),
 * which collects the body up to kBodyLimit, and the reply's finished() reaches done(), which
 * judges the status and compares the trimmed text with the program's own version. Every way out
 * goes through stop(), which aborts and drops the reply and clears the body; a check that got past
 * the address test ends with one finished().
 */
#include "updatecheck.h"

#include "application.h"
#include "cp1251.h"
#include "httpparts.h"

#include <QIODevice>
#include <QRegularExpression>
#include <QTimer>

#include <array>
#include <optional>

namespace kesp::app {

namespace {

using Release = std::array<quint16, 4>;

// Accepts exactly four dot-joined groups of 1 to 5 digits; the pattern lets 99999 through, so the
// range check below turns away parts above 65535, e.g. "1.70000.0.0" gives nullopt.
std::optional<Release> parseRelease(const QString &text)
{
    // Compiled once and shared by every call.
    static const QRegularExpression shape(
        QStringLiteral("^(\\d{1,5})\\.(\\d{1,5})\\.(\\d{1,5})\\.(\\d{1,5})$"));
    const QRegularExpressionMatch m = shape.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    Release release{};
    for (int i = 0; i < 4; ++i) {
        // Each part is a 16-bit half of the version resource.
        const uint part = m.captured(i + 1).toUInt();
        if (part > 0xFFFF)
            return std::nullopt;
        release[i] = quint16(part);
    }
    return release;
}

// serverText() trims while this holds: ASCII controls and space, DEL, any Unicode space and any
// other control character.
bool isControlOrBlank(QChar c)
{
    return c.unicode() <= 0x20 || c.unicode() == 0x7F || c.isSpace() ||
           c.category() == QChar::Other_Control;
}

} // namespace

UpdateCheck::UpdateCheck(QObject *parent)
    : QObject(parent)
    , m_url(defaultUrl())
    , m_ownVersion(appVersion())
{
}

UpdateCheck::~UpdateCheck()
{
    stop();
}

QUrl UpdateCheck::defaultUrl()
{
#ifdef KESP_UPDATE_SERVER
    const QString server = QStringLiteral(KESP_UPDATE_SERVER);
#else
    const QString server;
#endif
    if (server.trimmed().isEmpty())
        return QUrl();
    QString base = server.trimmed();
    // Trailing slashes are dropped so "base/" and "base" both give base followed by the fixed file
    // path.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return QUrl(base + QStringLiteral("/kesp_update/updateclient.txt"));
}

QString UpdateCheck::serverText(const QByteArray &body)
{
    const QString text = cp1251::decode(body);
    qsizetype from = 0;
    qsizetype to = text.size();
    // Works on UTF-16 units; the back scan never passes the front one, so an all-blank body yields
    // an empty string.
    while (from < to && isControlOrBlank(text.at(from)))
        ++from;
    while (to > from && isControlOrBlank(text.at(to - 1)))
        --to;
    return text.mid(from, to - from);
}

bool UpdateCheck::isNewerRelease(const QString &text, const QString &ownVersion)
{
    const std::optional<Release> offered = parseRelease(text);
    if (!offered)
        return false;
    const std::optional<Release> own = parseRelease(ownVersion);
    return !own || *offered > *own;
}

void UpdateCheck::start()
{
    // An empty or invalid address means no check and, unlike the other ways out, no finished()
    // signal.
    if (isRunning() || !m_url.isValid() || m_url.isEmpty())
        return;
    m_body.clear();
    // Made once and reused by later starts; its timeout ends the check the same way a failure
    // does.
    if (!m_timer) {
        m_timer = new QTimer(this);
        m_timer->setSingleShot(true);
        connect(m_timer, &QTimer::timeout, this, [this] {
            stop();
            emit finished();
        });
    }
    const HttpParts *http = httpParts();
    if (!http) {
        // Without its network module the program makes no check, as with no server.
        QMetaObject::invokeMethod(this, &UpdateCheck::finished, Qt::QueuedConnection);
        return;
    }
    QIODevice *reply = http->get(this, m_url);
    m_reply = reply;
    connect(reply, &QIODevice::readyRead, this, &UpdateCheck::readSome);
    // The reply's own signal; the device has none of its kind.
    connect(reply, SIGNAL(finished()), this, SLOT(done()));
    m_timer->start(m_timeLimitMs);
}

void UpdateCheck::readSome()
{
    if (!m_reply)
        return;
    // A declared length over the limit is refused before its body is read.
    if (httpParts()->declaredLength(m_reply) > kBodyLimit) {
        stop();
        emit finished();
        return;
    }
    // Asks for at most one byte past the limit, so an oversize body shows as kBodyLimit + 1 bytes:
    // with 1000 held, at most 25 more are read.
    m_body += m_reply->read(kBodyLimit + 1 - m_body.size());
    if (m_body.size() > kBodyLimit) {
        stop();
        emit finished();
    }
}

void UpdateCheck::done()
{
    if (!m_reply)
        return;
    // Drains bytes that came with the end of the reply; if that found the body too long, stop()
    // already ran and finished() was emitted, hence the second check.
    readSome();
    if (!m_reply)
        return;
    const bool ok = !httpParts()->failed(m_reply) && httpParts()->status(m_reply) == 200;
    // Copied because stop() clears m_body.
    const QByteArray body = m_body;
    stop();
    if (ok) {
        const QString text = serverText(body);
        if (isNewerRelease(text, m_ownVersion))
            emit newReleaseFound(text);
    }
    emit finished();
}

void UpdateCheck::stop()
{
    if (m_timer)
        m_timer->stop();
    if (QIODevice *reply = m_reply) {
        // Cleared before the abort so isRunning() is already false and the disconnected reply
        // cannot reach readSome() or done() again.
        m_reply = nullptr;
        reply->disconnect(this);
        httpParts()->abort(reply);
        reply->deleteLater();
    }
    m_body.clear();
}

} // namespace kesp::app
