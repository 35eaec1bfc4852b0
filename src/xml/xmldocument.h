#pragma once

#include "errors.h"
#include "xmlformat.h"

#include <QByteArray>
#include <QList>
#include <QVariantMap>

#include <array>

namespace kesp::xml {

// What one file carries: the document's key in the database it came from, the column
// values of DEKLARACIA and DEKLARACIA2 by column name (typed by the catalogue, null or
// absent when the column holds nothing) and the rows of the six lists in file order.
struct XmlDocument
{
    int code = 0;
    QVariantMap values;
    std::array<QList<QVariantMap>, ListCount> lists;
};

// A file that is not one document of the format. The text is the one the user sees.
class FormatError : public Error
{
public:
    enum Kind { Unreadable = 4, SeveralDocuments = 6 };
    explicit FormatError(Kind kind = Unreadable);
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

// The largest file the import reads.
constexpr qint64 kMaxXmlFileSize = 16 * 1024 * 1024;

// The file's bytes: byte order mark, declaration, the whole tree on one line, CR LF
// inside texts and at the end.
QByteArray writeXml(const XmlDocument &document);

// Reads the bytes of a file. Refuses with FormatError anything that is not one document
// of the format: a DTD or an entity, ill-formed XML, a root other than ROOT, no or
// several DEKLARACIA, over-long texts, integers outside 32 bits, numbers, booleans or a
// DOCUMENT_TYPE that do not read. Nothing external is ever fetched.
XmlDocument readXml(const QByteArray &data);

} // namespace kesp::xml
