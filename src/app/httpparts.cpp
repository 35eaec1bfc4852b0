#include "httpparts.h"

#include "modules.h"

namespace kesp::app {

const HttpParts *httpParts()
{
    static const HttpParts *parts = [] {
        using Entry = const HttpParts *(*)();
        const auto entry = reinterpret_cast<Entry>(
            moduleEntry(QStringLiteral("kesp-network.so"), "kesp_http_parts"));
        return entry ? entry() : static_cast<const HttpParts *>(nullptr);
    }();
    return parts;
}

} // namespace kesp::app
