#include "httpparts.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

namespace kesp::app {

QStringList moduleFolders()
{
    const QString dir = QCoreApplication::applicationDirPath();
    QStringList out{dir, QDir(dir).filePath(QStringLiteral("../libexec/kesp"))};
#ifdef KESP_BUILD_MODULE_DIR
    // Programs of the build tree outside its output folder (the tests).
    out << QStringLiteral(KESP_BUILD_MODULE_DIR);
#endif
    return out;
}

const HttpParts *httpParts()
{
    static const HttpParts *parts = [] {
        using Entry = const HttpParts *(*)();
        for (const QString &dir : moduleFolders()) {
            QLibrary module(QDir(dir).filePath(QStringLiteral("kesp-network.so")));
            if (const auto entry = reinterpret_cast<Entry>(module.resolve("kesp_http_parts")))
                return entry();
        }
        return static_cast<const HttpParts *>(nullptr);
    }();
    return parts;
}

} // namespace kesp::app
