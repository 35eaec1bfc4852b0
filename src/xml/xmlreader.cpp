#include "numbers.h"
#include "xmldocument.h"

#include <QHash>
#include <QSet>
#include <QXmlStreamReader>

#include <limits>
#include <optional>
#include <vector>

namespace kesp::xml {

using storage::ColumnDef;
using storage::ColumnType;

namespace {

[[noreturn]] void refuse(FormatError::Kind kind = FormatError::Unreadable)
{
    throw FormatError(kind);
}

// Every line break read (the parser has already made CR LF into LF) is stored as CR LF.
QString storedLineBreaks(QString text)
{
    if (!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text;
}

int toInteger(const QString &text)
{
    const QString t = text.trimmed();
    bool ok = !t.isEmpty();
    for (qsizetype i = 0; ok && i < t.size(); ++i)
        ok = (t.at(i) >= QLatin1Char('0') && t.at(i) <= QLatin1Char('9')) ||
             (i == 0 && t.at(i) == QLatin1Char('-') && t.size() > 1);
    const qlonglong v = ok && t.size() <= 12 ? t.toLongLong(&ok) : 0;
    if (!ok || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        refuse();
    return int(v);
}

// The value of a non-empty text for a column of the catalogue.
QVariant convert(const ColumnDef &column, const QString &text)
{
    switch (column.type) {
    case ColumnType::Integer:
        return toInteger(text);
    case ColumnType::YesNo: {
        const QString t = text.trimmed();
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
        refuse();
    }
    case ColumnType::DateTime:
        return StrToDateTimeBG(text);
    case ColumnType::Double: {
        const std::optional<double> v = StrToFloatAny(text);
        if (!v)
            refuse();
        return *v;
    }
    case ColumnType::Text:
    case ColumnType::Memo: {
        const QString stored = storedLineBreaks(text);
        if (column.type == ColumnType::Text && stored.size() > column.length)
            refuse();
        return stored;
    }
    case ColumnType::Blob:
        break;
    }
    refuse();
}

constexpr int kMaxDepth = 32;

class Reader
{
public:
    explicit Reader(const QByteArray &data)
        : m_xml(data)
    {
        // Predefined entities and character references only; nothing is ever fetched.
        m_xml.setNamespaceProcessing(false);
    }

    XmlDocument read()
    {
        if (!nextStart() || m_xml.name() != QLatin1String("ROOT"))
            refuse();
        int documents = 0;
        while (nextChild()) {
            if (m_xml.name() == QLatin1String("DEKLARACIA") && ++documents == 1)
                readDeklaracia();
            else
                skip();
        }
        // The rest must be well formed too.
        while (!m_xml.atEnd())
            next();
        if (m_xml.hasError())
            refuse();
        if (documents == 0)
            refuse();
        if (documents > 1)
            refuse(FormatError::SeveralDocuments);
        return std::move(m_document);
    }

private:
    // One token; a DTD (and with it every entity declaration) is refused on sight.
    QXmlStreamReader::TokenType next()
    {
        const auto t = m_xml.readNext();
        if (t == QXmlStreamReader::DTD || t == QXmlStreamReader::EntityReference ||
            m_xml.hasError())
            refuse();
        return t;
    }

    // Moves to the document element.
    bool nextStart()
    {
        while (!m_xml.atEnd())
            if (next() == QXmlStreamReader::StartElement)
                return true;
        return false;
    }

    // Moves to the next child element of the current element; false at its end.
    bool nextChild()
    {
        while (!m_xml.atEnd()) {
            const auto t = next();
            if (t == QXmlStreamReader::StartElement)
                return true;
            if (t == QXmlStreamReader::EndElement)
                return false;
        }
        refuse();
    }

    // Passes over an element the format does not know. The format nests four deep; a
    // deeper tree is no file of ours and would only cost memory.
    void skip()
    {
        int depth = 1;
        while (depth > 0) {
            const auto t = next();
            if (t == QXmlStreamReader::StartElement && ++depth > kMaxDepth)
                refuse();
            else if (t == QXmlStreamReader::EndElement)
                --depth;
            else if (t == QXmlStreamReader::EndDocument || t == QXmlStreamReader::Invalid)
                refuse();
        }
    }

    // The text of a value element; an element inside it is refused.
    QString text()
    {
        QString out;
        for (;;) {
            const auto t = next();
            if (t == QXmlStreamReader::Characters)
                out += m_xml.text();
            else if (t == QXmlStreamReader::EndElement)
                return out;
            else if (t == QXmlStreamReader::StartElement || t == QXmlStreamReader::EndDocument ||
                     t == QXmlStreamReader::Invalid)
                refuse();
            // Comments and processing instructions inside a value are passed over.
        }
    }

    void readDeklaracia()
    {
        // Keyed by views of the format's own names, which live as long as the program:
        // an element's name is looked up without being copied.
        static const QHash<QStringView, int> columns = [] {
            QHash<QStringView, int> h;
            const auto &elements = columnElements();
            for (int i = 0; i < int(elements.size()); ++i)
                h.insert(QStringView(elements[size_t(i)].name()), i);
            return h;
        }();
        static const QHash<QStringView, int> lists = [] {
            QHash<QStringView, int> h;
            for (int i = 0; i < ListCount; ++i)
                h.insert(QStringView(listElements()[i].element), i);
            return h;
        }();

        std::vector<bool> seen(columnElements().size());
        while (nextChild()) {
            const QStringView name = m_xml.name();
            if (const auto l = lists.constFind(name); l != lists.constEnd()) {
                m_document.lists[*l].append(readListRow(listElements()[*l]));
                continue;
            }
            const auto c = columns.constFind(name);
            // The first element of a name counts, as a lookup by name finds it.
            if (c == columns.constEnd() || seen[size_t(*c)]) {
                skip();
                continue;
            }
            seen[size_t(*c)] = true;
            const ColumnElement &element = columnElements()[size_t(*c)];
            const QString t = text();
            if (!t.isEmpty())
                m_document.values.insert(element.name(), convert(*element.column, t));
        }
        const QVariant type = m_document.values.value(QStringLiteral("DOCUMENT_TYPE"));
        if (!type.isNull() && type.toInt() != 1 && type.toInt() != 2)
            refuse();
    }

    QVariantMap readListRow(const ListElement &list)
    {
        // The text of each known child, the first of a name counting; others are read
        // and dropped.
        std::vector<std::optional<QString>> texts(list.children.size());
        while (nextChild()) {
            const QStringView name = m_xml.name();
            size_t i = 0;
            while (i < list.children.size() && list.children[i].name() != name)
                ++i;
            QString t = text();
            if (i < list.children.size() && !texts[i])
                texts[i] = std::move(t);
        }
        QVariantMap row;
        for (size_t i = 0; i < list.children.size(); ++i) {
            const ListChild &child = list.children[i];
            const QString &name = child.name();
            // The keys are the exporting database's; the reader gives its own.
            if (i == 0 || name == QLatin1String("DEKLARACIA_CODE"))
                continue;
            const QString t = texts[i].value_or(QString());
            if (!t.isEmpty()) {
                row.insert(name, convert(*child.column, t));
                continue;
            }
            if (child.presence == Presence::IfSet)
                continue;
            // A child that is always written: an integer must be there; a missing text
            // reads as empty and a missing share as 0; a missing mark as no mark.
            switch (child.column->type) {
            case ColumnType::Integer:
                refuse();
            case ColumnType::Text:
            case ColumnType::Memo:
                // Empty, not null: the database keeps an empty text here.
                row.insert(name, QStringLiteral(""));
                break;
            case ColumnType::Double:
                row.insert(name, 0.0);
                break;
            default:
                break;
            }
        }
        return row;
    }

    QXmlStreamReader m_xml;
    XmlDocument m_document;
};

} // namespace

XmlDocument readXml(const QByteArray &data)
{
    if (data.size() > kMaxXmlFileSize)
        refuse();
    return Reader(data).read();
}

} // namespace kesp::xml
