/*
 * Loads the network module on first use and hands out its table of request functions.
 */
#include "httpparts.h"

#include "modules.h"

namespace kesp::app {

const HttpParts *httpParts()
{
    // The function-local static is set only once, thread-safely; a null result is kept as well, so
    // a failed load is not tried again.
    static const HttpParts *parts =
        moduleParts<HttpParts>(QStringLiteral("kesp-network.so"), "kesp_http_parts");
    return parts;
}

} // namespace kesp::app
