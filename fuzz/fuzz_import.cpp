// libFuzzer target for the import's reader. Any input either is refused with the format
// error or reads as a document; a document read is written and read again, and the second
// writing must give the same bytes as the first.
#include "xmldocument.h"

#include <QCoreApplication>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char *>(data),
                                                     qsizetype(size));
    kesp::xml::XmlDocument document;
    try {
        document = kesp::xml::readXml(input);
    } catch (const kesp::xml::FormatError &) {
        return 0;
    }
    const QByteArray once = kesp::xml::writeXml(document);
    kesp::xml::XmlDocument again;
    try {
        again = kesp::xml::readXml(once);
    } catch (const kesp::xml::FormatError &) {
        std::abort(); // our own file refused
    }
    if (kesp::xml::writeXml(again) != once)
        std::abort(); // not stable
    return 0;
}
