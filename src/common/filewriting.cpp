/*
 * Bridges Qt strings and devices to OutputFile, whose temporary is discarded unless committed, so
 * writeWholeFile() leaves the target untouched when any step fails.
 */
#include "filewriting.h"

#include <QFile>

namespace kesp {

std::string localPath(const QString &path)
{
    return QFile::encodeName(path).toStdString();
}

QString outputError(const OutputFile &file)
{
    return QString::fromStdString(file.error());
}

QString writeWholeFile(const QString &path, const QByteArray &bytes, OutputFile::Mode mode)
{
    OutputFile file(localPath(path), mode);
    if (file.open() && file.write(bytes.constData(), std::size_t(bytes.size())) && file.commit())
        return {};
    return outputError(file);
}

OutputDevice::OutputDevice(OutputFile &file)
    : m_file(file)
{
    // Unbuffered so every write reaches writeData(), and so the file, at once.
    QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 OutputDevice::writeData(const char *data, qint64 size)
{
    return m_file.write(data, std::size_t(size)) ? size : -1;
}

} // namespace kesp
