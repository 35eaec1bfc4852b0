#pragma once

#include <QtGlobal>

#include <cstdio>

namespace kesp::cli {

// Standard error of a command belongs to its own messages: the notes Qt writes for a
// desktop session (no runtime folder, no session bus) mean nothing here. Only Qt's
// critical and fatal messages still get through.
inline void keepQtNotesOffStandardError()
{
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    });
}

} // namespace kesp::cli
