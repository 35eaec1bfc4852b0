/*
 * Loads the printing library once, under a lock, and hands out its table of parts. A failed load
 * is remembered, so each later call shows the error again without loading. setPrintingLibrary
 * changes the file and clears that memory.
 */
#include "printingparts.h"

#include "dialogs.h"
#include "modules.h"

#include <QMutex>

namespace kesp {

namespace {

// Loaded once, on the first printing; a batch run prints from its own thread.
QMutex g_lock;
QString g_fileName = QStringLiteral("kesp-printing.so");
const PrintingParts *g_parts = nullptr;
bool g_tried = false;

} // namespace

const PrintingParts *printingParts()
{
    QString missing;
    {
        const QMutexLocker lock(&g_lock);
        if (!g_tried) {
            g_parts = moduleParts<PrintingParts>(g_fileName, "kesp_printing_parts");
            g_tried = true;
        }
        if (g_parts)
            return g_parts;
        // The name is copied while the lock is held, so the message box is shown after the lock is
        // released.
        missing = g_fileName;
    }
    dialogs().error(QStringLiteral("Модулът за печат %1 липсва или не може да бъде зареден. "
                                   "Инсталирайте програмата отново.")
                        .arg(missing));
    return nullptr;
}

void setPrintingLibrary(const QString &fileName)
{
    const QMutexLocker lock(&g_lock);
    g_fileName = fileName;
    g_parts = nullptr;
    g_tried = false;
}

} // namespace kesp
