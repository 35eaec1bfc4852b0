// The update check's request and reply, built into kesp-network.so.
#include "httpparts.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

using kesp::app::HttpParts;

// qobject_cast gives null when the device is not a QNetworkReply, and each helper below treats
// that as "no reply".
QNetworkReply *reply(QIODevice *device)
{
    return qobject_cast<QNetworkReply *>(device);
}

QIODevice *get(QObject *owner, const QUrl &url)
{
    // One QNetworkAccessManager per owner, found among its direct children and created as its
    // child only on the first request, so later checks reuse it.
    auto *network =
        owner->findChild<QNetworkAccessManager *>(QString(), Qt::FindDirectChildrenOnly);
    if (!network)
        network = new QNetworkAccessManager(owner);
    QNetworkRequest request(url);
    request.setRawHeader("Cache-Control", "no-cache");
    request.setRawHeader("Accept", "text/html, */*");
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QByteArrayLiteral("Mozilla/3.0 (compatible; Indy Library)"));
    // Both reading and writing the cache are turned off, so each check gets the server's current
    // file.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // One request to one address: a redirect is an unusable answer, not a second request.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    return network->get(request);
}

int status(QIODevice *device)
{
    QNetworkReply *r = reply(device);
    // 0 also when the device is not a reply or no status came; an invalid QVariant converts to 0.
    return r ? r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
}

bool failed(QIODevice *device)
{
    QNetworkReply *r = reply(device);
    // A device that is not a network reply counts as failed.
    return !r || r->error() != QNetworkReply::NoError;
}

qint64 declaredLength(QIODevice *device)
{
    QNetworkReply *r = reply(device);
    const QVariant v = r ? r->header(QNetworkRequest::ContentLengthHeader) : QVariant();
    // -1 when the reply has no Content-Length header.
    return v.isValid() ? v.toLongLong() : -1;
}

void abort(QIODevice *device)
{
    if (QNetworkReply *r = reply(device))
        r->abort();
}

// The order must follow the fields of HttpParts: get, status, failed, declaredLength, abort.
const HttpParts kParts{&get, &status, &failed, &declaredLength, &abort};

} // namespace

// extern "C" keeps the symbol's name unmangled, so the loader can find it by the string
// "kesp_http_parts". The table is static, so the pointer stays valid while the module is loaded.
extern "C" Q_DECL_EXPORT const kesp::app::HttpParts *kesp_http_parts()
{
    return &kParts;
}
