#pragma once

#include "errors.h"
#include "xmlformat.h"

#include <QByteArray>
#include <QList>
#include <QVariantMap>

#include <array>
#include <vector>

namespace kesp::xml {

// The rows of one list in file order, each row's values by the position of their child
// in the list's element table (null where the row holds nothing), all rows in one array:
// a file may carry hundreds of thousands of rows, and a map or an array of its own for
// each would cost more than reading them.
class ListRows
{
public:
    explicit ListRows(qsizetype width = 0)
        : m_width(width)
    {
    }
    qsizetype size() const { return m_width ? qsizetype(m_cells.size()) / m_width : 0; }
    bool isEmpty() const { return m_cells.empty(); }
    qsizetype width() const { return m_width; }
    void reserve(qsizetype rows) { m_cells.reserve(size_t(rows * m_width)); }
    // A new row of nulls at the end: its first value.
    QVariant *appendRow()
    {
        m_cells.resize(m_cells.size() + size_t(m_width));
        return &m_cells[m_cells.size() - size_t(m_width)];
    }
    const QVariant *row(qsizetype row) const { return &m_cells[size_t(row * m_width)]; }
    QVariant *row(qsizetype row) { return &m_cells[size_t(row * m_width)]; }
    const QVariant &value(qsizetype row, qsizetype child) const
    {
        return m_cells[size_t(row * m_width + child)];
    }

private:
    qsizetype m_width;
    std::vector<QVariant> m_cells;
};

// What one file carries: the document's key in the database it came from, the column
// values of DEKLARACIA and DEKLARACIA2 by column name (typed by the catalogue, null or
// absent when the column holds nothing) and the rows of the six lists in file order.
struct XmlDocument
{
    XmlDocument();
    int code = 0;
    QVariantMap values;
    std::array<ListRows, ListCount> lists;
};

// A file that is not one document of the format. The text the user sees is the format's
// message, then, after a paragraph break, what is wrong: the element with its caption,
// the line in the file and the reason.
class FormatError : public Error
{
public:
    enum Kind { Unreadable = 4, SeveralDocuments = 6 };
    explicit FormatError(Kind kind = Unreadable, const QString &reason = {});
    Kind kind() const { return m_kind; }
    const QString &reason() const { return m_reason; }
    // The first line of every such message.
    static QString formatMessage();

private:
    Kind m_kind;
    QString m_reason;
};

// The largest file the import reads.
constexpr qint64 kMaxXmlFileSize = 16 * 1024 * 1024;

// The file's bytes: byte order mark, declaration, the whole tree on one line, CR LF
// inside texts and at the end. A text with a character XML 1.0 cannot carry stops it
// with an Error that names the field.
QByteArray writeXml(const XmlDocument &document);

// Reads the bytes of a file. Refuses with FormatError anything that is not one document
// of the format: an encoding other than UTF-8, a DTD or an entity, ill-formed XML, a root
// other than ROOT, no or several DEKLARACIA, over-long texts (counted in characters),
// integers outside 32 bits, numbers, booleans or a DOCUMENT_TYPE that do not read.
// Nothing external is ever fetched. Texts come with their line breaks as LF.
XmlDocument readXml(const QByteArray &data);

// The bytes of a file to import. Refuses with FormatError, naming the reason, a file that
// is missing, cannot be read, is no regular file (a FIFO or a device is never waited on)
// or is larger than the import reads.
QByteArray readXmlFile(const QString &path);

} // namespace kesp::xml
