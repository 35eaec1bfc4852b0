#pragma once

#include "outputfile.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

namespace kesp {

// The local form of a path for the file functions.
std::string localPath(const QString &path);

// The reason an output failed, in Bulgarian.
QString outputError(const OutputFile &file);

// Writes the bytes to path whole or not at all (see OutputFile). Gives an empty text on
// success, otherwise the reason.
QString writeWholeFile(const QString &path,
                       const QByteArray &bytes,
                       OutputFile::Mode mode = OutputFile::Mode::KeepOrDefault);

// A device over an open OutputFile for writers that want one (the PDF writer): every write
// goes straight to the file and a failed one is kept by the file.
class OutputDevice : public QIODevice
{
public:
    explicit OutputDevice(OutputFile &file);

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override;

private:
    OutputFile &m_file;
};

} // namespace kesp
