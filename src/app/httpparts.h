#pragma once

#include <QString>

class QIODevice;
class QObject;
class QUrl;

namespace kesp::app {

// The network side of the update check, in a module of its own (kesp-network.so) that
// is loaded when the first request is sent: a start without a check loads no network
// library. The reply is a device that ends with its finished() signal.
struct HttpParts
{
    // Sends one GET of the update file, as the check asks it (no cache, no redirect
    // followed); the reply is a child of owner.
    QIODevice *(*get)(QObject *owner, const QUrl &url);
    // The reply's HTTP status (0 when none came), whether the network failed, and the
    // body's length as declared (-1 when not declared).
    int (*status)(QIODevice *reply);
    bool (*failed)(QIODevice *reply);
    qint64 (*declaredLength)(QIODevice *reply);
    void (*abort)(QIODevice *reply);
};

// The parts, loaded on first use from one of moduleFolders(); null when the module
// cannot be loaded.
const HttpParts *httpParts();

} // namespace kesp::app

// The module's one entry.
extern "C" const kesp::app::HttpParts *kesp_http_parts();
