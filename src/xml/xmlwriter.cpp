#include "xmldocument.h"

namespace kesp::xml {

using storage::ColumnType;

namespace {

bool allowedInXml(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Escapes markup characters and writes every line break (CR LF, CR or LF) as CR LF.
// Characters that XML 1.0 cannot carry at all are left out.
void appendText(QString &out, const QString &text)
{
    // Most values need nothing done: copied whole.
    bool plain = true;
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u < 0x20 || u == '&' || u == '<' || u == '>' || u >= 0xD800) {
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
            continue;
        case '<':
            out += QLatin1String("&lt;");
            continue;
        case '>':
            out += QLatin1String("&gt;");
            continue;
        case '\r':
            if (i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            out += QLatin1String("\r\n");
            continue;
        case '\n':
            out += QLatin1String("\r\n");
            continue;
        default:
            break;
        }
        if (ch.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            out += ch;
            out += text.at(++i);
        } else if (!ch.isSurrogate() && allowedInXml(ch.unicode())) {
            out += ch;
        }
    }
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

FormatError::FormatError(Kind kind)
    : Error(QStringLiteral("Подадения файл не отговаря на изисквнията заелектронен формат!"))
    , m_kind(kind)
{
}

QByteArray writeXml(const XmlDocument &document)
{
    QString out;
    out.reserve(64 * 1024);
    out += QLatin1String("<?xml version=\"1.0\" encoding=\"UTF-8\"?><ROOT><DEKLARACIA>");
    appendElement(out, QStringLiteral("DEKLARACIA_CODE"), formatInteger(document.code));
    appendElement(out, QStringLiteral("REGION_CODE"), formatInteger(-1));
    appendElement(out, QStringLiteral("REGION_DEKLARACIA_CODE"), formatInteger(-1));
    appendElement(out, QStringLiteral("XML_VERSION"), QStringLiteral("2"));

    for (const ColumnElement &e : columnElements()) {
        const QVariant v = document.values.value(e.name());
        if (v.isNull())
            continue;
        appendElement(out, e.name(), formatValue(*e.column, v));
    }

    for (int l = 0; l < ListCount; ++l) {
        const ListElement &list = listElements()[l];
        for (const QVariantMap &row : document.lists[l]) {
            out += QLatin1Char('<');
            out += list.element;
            out += QLatin1Char('>');
            for (const ListChild &child : list.children) {
                const QVariant v = row.value(child.name());
                if (v.isNull()) {
                    if (child.presence == Presence::Always)
                        appendElement(out, child.name(), nullForm(child.column->type));
                    continue;
                }
                appendElement(out, child.name(), formatValue(*child.column, v));
            }
            out += QLatin1String("</");
            out += list.element;
            out += QLatin1Char('>');
        }
    }
    out += QLatin1String("</DEKLARACIA></ROOT>\r\n");
    return QByteArray("\xEF\xBB\xBF") + out.toUtf8();
}

} // namespace kesp::xml
