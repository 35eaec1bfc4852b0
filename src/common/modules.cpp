/*
 * Finds libraries the program loads when first needed by trying each folder of moduleFolders() in
 * order and resolving the named entry; a folder where the file is missing or lacks the entry is
 * skipped.
 */
#include "modules.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

namespace kesp {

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

void *moduleEntry(const QString &fileName, const char *entry)
{
    for (const QString &dir : moduleFolders()) {
        QLibrary module(QDir(dir).filePath(fileName));
        if (const QFunctionPointer found = module.resolve(entry))
            return reinterpret_cast<void *>(found);
    }
    return nullptr;
}

} // namespace kesp
