/*
 * Turns an XmlDocument into the bytes of an XML file. The output is a fixed header, four fixed
 * elements, each column element that has a value, and then one element per row of every list, with
 * the row's children in list order. Each value goes through formatValue. A text value is checked
 * by checkCarried before appendText escapes it, so a character XML cannot carry stops the whole
 * export with Error and no file is written. Everything is written into one QString, which is
 * encoded once at the end.
 */
#include "characters.h"
#include "xmldocument.h"

namespace kesp::xml {

using storage::ColumnType;

namespace {

// Escapes markup characters and writes every line break (CR LF, CR or LF) as CR LF.
// The caller has made sure that XML 1.0 can carry every character.
void appendText(QString &out, const QString &text)
{
    // Most values need nothing done: copied whole.
    bool plain = true;
    // The quick scan sends any character below 0x20 to the slow path, not just line breaks. For
    // "a\tb" the tab (0x09) clears `plain`, and the loop below then copies it unchanged through
    // `default`.
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u < 0x20 || u == '&' || u == '<' || u == '>') {
            plain = false;
            break;
        }
    }
    if (plain) {
        out += text;
        return;
    }
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = text.at(i);
        switch (ch.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '\r':
            // A CR followed by LF is taken as one break, so "a\r\nb" stays "a\r\nb" rather than
            // gaining a second CR LF. A lone "\r" becomes "\r\n".
            if (i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            out += QLatin1String("\r\n");
            break;
        case '\n':
            out += QLatin1String("\r\n");
            break;
        default:
            out += ch;
            break;
        }
    }
}

// A stored text with a character the file cannot carry is not written short of it: the
// export stops and names the field, so that the user can correct it.
void checkCarried(const QString &text, const QString &field)
{
    // A negative result means every character can be carried. Any other value is a character that
    // characterName can name.
    const qint64 c = firstCharacterNotCarried(text);
    if (c < 0)
        return;
    throw Error(QStringLiteral("Полето %1 съдържа знак %2, който XML файлът не може да "
                               "съдържа. Поправете текста; файлът не е създаден.")
                    .arg(field, characterName(c)));
}

void appendElement(QString &out, const QString &name, const QString &text)
{
    // Piece by piece into the one buffer: no temporary strings.
    out += QLatin1Char('<');
    out += name;
    out += QLatin1Char('>');
    appendText(out, text);
    out += QLatin1String("</");
    out += name;
    out += QLatin1Char('>');
}

// What an "always" child holds when its column is null.
QString nullForm(ColumnType type)
{
    // Numbers become "0" and YesNo becomes the formatted false. Any other type gives an empty
    // element such as <X></X>, not a missing one.
    switch (type) {
    case ColumnType::Integer:
    case ColumnType::Double:
        return QStringLiteral("0");
    case ColumnType::YesNo:
        return formatBoolean(false);
    default:
        return QString();
    }
}

} // namespace

XmlDocument::XmlDocument()
{
    // Each list's row width is the number of its children, because writeXml reads row[i] as child
    // i of listElements()[l].
    for (int l = 0; l < ListCount; ++l)
        lists[size_t(l)] = ListRows(qsizetype(listElements()[l].children.size()));
}

// The reason is kept apart in m_reason. It is added to the fixed message only when it is not
// empty.
FormatError::FormatError(Kind kind, const QString &reason)
    : Error(reason.isEmpty() ? formatMessage() : formatMessage() + QStringLiteral("\n\r") + reason)
    , m_kind(kind)
    , m_reason(reason)
{
}

QString FormatError::formatMessage()
{
    return QStringLiteral("Подадения файл не отговаря на изисквнията заелектронен формат!");
}

QByteArray writeXml(const XmlDocument &document)
{
    QString out;
    // Reserving 64K characters up front spares most reallocations while elements are appended
    // piece by piece.
    out.reserve(64 * 1024);
    out += QLatin1String("<?xml version=\"1.0\" encoding=\"UTF-8\"?><ROOT><DEKLARACIA>");
    appendElement(out, QStringLiteral("DEKLARACIA_CODE"), formatInteger(document.code));
    appendElement(out, QStringLiteral("REGION_CODE"), formatInteger(-1));
    appendElement(out, QStringLiteral("REGION_DEKLARACIA_CODE"), formatInteger(-1));
    appendElement(out, QStringLiteral("XML_VERSION"), QStringLiteral("2"));

    // A null column value writes no element at all, unlike a list child marked Always.
    for (const ColumnElement &e : columnElements()) {
        const QVariant v = document.values.value(e.name());
        if (v.isNull())
            continue;
        const QString text = formatValue(*e.column, v);
        if (e.column->isText())
            checkCarried(text, elementLabel(*e.column, e.name()));
        appendElement(out, e.name(), text);
    }

    for (int l = 0; l < ListCount; ++l) {
        const ListElement &list = listElements()[l];
        const ListRows &rows = document.lists[size_t(l)];
        for (qsizetype r = 0; r < rows.size(); ++r) {
            const QVariant *row = rows.row(r);
            out += QLatin1Char('<');
            out += list.element;
            out += QLatin1Char('>');
            for (size_t i = 0; i < list.children.size(); ++i) {
                const ListChild &child = list.children[i];
                const QVariant &v = row[i];
                if (v.isNull()) {
                    // An Always child is written even when null, in its nullForm. Any other null
                    // child is left out.
                    if (child.presence == Presence::Always)
                        appendElement(out, child.name(), nullForm(child.column->type));
                    continue;
                }
                const QString text = formatValue(*child.column, v);
                // The field is named with a 1-based row number, so the first row (r = 0) is
                // reported as row 1.
                if (child.column->isText())
                    checkCarried(text,
                                 QStringLiteral("%1 на ред %2 от %3")
                                     .arg(elementLabel(*child.column, child.name()))
                                     .arg(r + 1)
                                     .arg(list.element));
                appendElement(out, child.name(), text);
            }
            out += QLatin1String("</");
            out += list.element;
            out += QLatin1Char('>');
        }
    }
    out += QLatin1String("</DEKLARACIA></ROOT>\r\n");
    // The UTF-8 byte order mark is put before the encoded text, matching the encoding declared in
    // the header.
    return QByteArray("\xEF\xBB\xBF") + out.toUtf8();
}

} // namespace kesp::xml
