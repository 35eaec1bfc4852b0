#include "characters.h"
#include "numbers.h"
#include "xmldocument.h"

#include <QFile>
#include <QLocale>
#include <QXmlStreamReader>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kesp::xml {

using storage::ColumnDef;
using storage::ColumnType;

namespace {

[[noreturn]] void refuse(const QString &reason, FormatError::Kind kind = FormatError::Unreadable)
{
    throw FormatError(kind, reason);
}

bool isAsciiDigit(QChar ch)
{
    return ch >= QLatin1Char('0') && ch <= QLatin1Char('9');
}

// Where a value stands in the file, for the message that refuses it; the words are only
// made when a value is refused.
struct Place
{
    const ColumnDef *column;
    const QString *element;
    qint64 line = 0;
    const ListElement *list = nullptr; // with the row's number in it, for a list's child
    qsizetype row = 0;

    QString text() const
    {
        QString where = elementLabel(*column, *element);
        if (list)
            where = QStringLiteral("%1 на ред %2 от %3").arg(where).arg(row).arg(list->element);
        return QStringLiteral("Елемент %1, ред %2: ").arg(where).arg(line);
    }
};

// A 32-bit integer written in decimal digits, a leading "-" allowed, leading zeros of
// any number ("0000000002011" is 2011).
int toInteger(const QString &text, const Place &at)
{
    const QStringView t = QStringView(text).trimmed();
    const bool negative = t.startsWith(QLatin1Char('-'));
    qsizetype i = negative ? 1 : 0;
    bool digits = i < t.size();
    for (qsizetype k = i; digits && k < t.size(); ++k)
        digits = isAsciiDigit(t.at(k));
    if (!digits)
        refuse(at.text() + QStringLiteral("„%1“ не е цяло число.").arg(text));
    while (i + 1 < t.size() && t.at(i) == QLatin1Char('0'))
        ++i;
    // Eleven significant digits are already beyond 32 bits; no more need be read.
    qint64 v = 0;
    const bool tooLong = t.size() - i > 10;
    for (; !tooLong && i < t.size(); ++i)
        v = v * 10 + (t.at(i).unicode() - '0');
    if (negative)
        v = -v;
    if (tooLong || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        refuse(at.text() + QStringLiteral("%1 е извън границите на цяло число (от -2147483648 "
                                          "до 2147483647).")
                               .arg(text));
    return int(v);
}

// The common share read without the general conversion: digits, at most one "," or "."
// with digits on both sides, a leading "-", at most 15 significant digits and 22 decimals.
// The digits then make an integer and the decimals a power of ten that a double holds
// exactly, and their quotient is the correctly rounded value, as the general conversion
// gives it. Anything else (and a negative zero) is left to the general conversion.
std::optional<double> plainDecimal(QStringView t)
{
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                         1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const bool negative = t.startsWith(QLatin1Char('-'));
    qsizetype i = negative ? 1 : 0;
    qint64 digits = 0;
    qsizetype before = 0, decimals = 0;
    bool point = false;
    for (; i < t.size(); ++i) {
        const char16_t c = t.at(i).unicode();
        if (c >= u'0' && c <= u'9') {
            digits = digits * 10 + (c - u'0');
            if (digits >= 1000000000000000) // 16 significant digits
                return std::nullopt;
            (point ? decimals : before) += 1;
        } else if ((c == u',' || c == u'.') && !point && before > 0) {
            point = true;
        } else {
            return std::nullopt;
        }
    }
    if (before == 0 || (point && decimals == 0) || decimals > 22 || (negative && digits == 0))
        return std::nullopt;
    const double value = double(digits) / kPowers[decimals];
    return negative ? -value : value;
}

// A share: the digits with any one separator as the decimal point ("12,5", "12.5"), and
// the exponent an earlier file may carry ("9,99999997475243E-7").
std::optional<double> toReal(const QString &text)
{
    if (const std::optional<double> plain = plainDecimal(QStringView(text).trimmed()))
        return plain;
    const QString t = text.trimmed();
    const qsizetype e = t.indexOf(QLatin1Char('E'), 0, Qt::CaseInsensitive);
    if (e < 0)
        return StrToFloatAny(t);
    const std::optional<double> mantissa = StrToFloatAny(t.left(e));
    QStringView exponent = QStringView(t).mid(e + 1);
    if (exponent.startsWith(QLatin1Char('+')) || exponent.startsWith(QLatin1Char('-')))
        exponent = exponent.mid(1);
    if (!mantissa || exponent.isEmpty() || exponent.size() > 3 ||
        !std::all_of(exponent.begin(), exponent.end(), isAsciiDigit))
        return std::nullopt;
    // Read from the digits as written, the separator as a point: a mantissa already
    // rounded to a double would be rounded twice.
    QString normal;
    for (const QChar c : QStringView(t).left(e).trimmed())
        normal +=
            isAsciiDigit(c) || (normal.isEmpty() && c == QLatin1Char('-')) ? c : QLatin1Char('.');
    bool ok = false;
    const double value = QLocale::c().toDouble(normal + QLatin1Char('e') + t.mid(e + 1), &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The value of a non-empty text for a column of the catalogue.
QVariant convert(const ColumnDef &column, const QString &text, const Place &at)
{
    switch (column.type) {
    case ColumnType::Integer:
        return toInteger(text, at);
    case ColumnType::YesNo: {
        const QString t = text.trimmed();
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
        refuse(at.text() + QStringLiteral("„%1“ не е true или false.").arg(text));
    }
    case ColumnType::DateTime:
        return StrToDateTimeBG(text);
    case ColumnType::Double: {
        // The file carries a share in single precision: beyond it no value would come back.
        const std::optional<double> v = toReal(text);
        if (!v || !std::isfinite(float(*v)))
            refuse(at.text() + QStringLiteral("„%1“ не е число.").arg(text));
        return *v;
    }
    case ColumnType::Text:
    case ColumnType::Memo: {
        // The parser gives every literal line break as LF; a written CR (&#13;) too is
        // stored as the one form of a break.
        const QString stored = withStoredLineBreaks(text);
        if (const qint64 c = firstCharacterNotCarried(stored); c >= 0)
            refuse(at.text() +
                   QStringLiteral("знакът %1 не е разрешен в XML файл.").arg(characterName(c)));
        const int length = column.type == ColumnType::Text ? characterCount(stored) : 0;
        if (length > column.length)
            refuse(at.text() + QStringLiteral("текстът е твърде дълъг: %1 знака при допустими "
                                              "най-много %2.")
                                   .arg(length)
                                   .arg(column.length));
        return stored;
    }
    case ColumnType::Blob:
        break;
    }
    refuse(at.text() + QStringLiteral("непознат вид стойност."));
}

// The element names of the format by their position. Qt's string hash is seeded and made
// for hostile keys, which costs more than the parser takes for a short element: a plain
// hash is enough over a fixed set of names.
class NameIndex
{
public:
    void add(const QString &name, int index) { m_map.emplace(view(name), index); }
    int find(QStringView name) const
    {
        const auto it = m_map.find(view(name));
        return it == m_map.end() ? -1 : it->second;
    }

private:
    static std::u16string_view view(QStringView name)
    {
        return {reinterpret_cast<const char16_t *>(name.utf16()), size_t(name.size())};
    }
    struct Fnv
    {
        size_t operator()(std::u16string_view s) const
        {
            size_t h = 1469598103934665603u;
            for (const char16_t c : s)
                h = (h ^ c) * 1099511628211u;
            return h;
        }
    };
    std::unordered_map<std::u16string_view, int, Fnv> m_map;
};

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
        if (!nextStart())
            refuse(QStringLiteral("Файлът не съдържа XML елемент."));
        if (m_xml.name() != QLatin1String("ROOT"))
            refuse(QStringLiteral("Ред %1: основният елемент е %2, а трябва да е ROOT.")
                       .arg(m_xml.lineNumber())
                       .arg(m_xml.name()));
        int documents = 0;
        qint64 secondLine = 0;
        while (nextChild()) {
            if (m_xml.name() == QLatin1String("DEKLARACIA") && ++documents == 1) {
                readDeklaracia();
                continue;
            }
            if (documents == 2 && secondLine == 0)
                secondLine = m_xml.lineNumber();
            skip();
        }
        // The rest must be well formed too.
        while (!m_xml.atEnd())
            next();
        if (documents == 0)
            refuse(QStringLiteral("Файлът не съдържа елемент DEKLARACIA."));
        if (documents > 1)
            refuse(QStringLiteral("Ред %1: файлът съдържа повече от един елемент DEKLARACIA.")
                       .arg(secondLine),
                   FormatError::SeveralDocuments);
        return std::move(m_document);
    }

private:
    [[noreturn]] void malformed()
    {
        // The parser quotes what it stumbled on, which may be a character no message can show.
        QString what = m_xml.errorString();
        for (qint64 c; (c = firstCharacterNotCarried(what)) >= 0;)
            what.replace(QChar(char16_t(c)), characterName(c));
        refuse(QStringLiteral("Ред %1, знак %2: файлът не е правилно оформен XML (%3).")
                   .arg(m_xml.lineNumber())
                   .arg(m_xml.columnNumber())
                   .arg(what));
    }

    // One token; a DTD (and with it every entity declaration) is refused on sight, and so is
    // a declared encoding other than the format's.
    QXmlStreamReader::TokenType next()
    {
        const auto t = m_xml.readNext();
        if (m_xml.hasError())
            malformed();
        if (t == QXmlStreamReader::DTD || t == QXmlStreamReader::EntityReference)
            refuse(QStringLiteral("Ред %1: файлът съдържа DTD или ентитет, които форматът не "
                                  "допуска.")
                       .arg(m_xml.lineNumber()));
        if (t == QXmlStreamReader::StartDocument) {
            const QStringView encoding = m_xml.documentEncoding();
            if (!encoding.isEmpty() &&
                encoding.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) != 0)
                refuse(QStringLiteral("Ред %1: непознато кодиране „%2“; форматът е UTF-8.")
                           .arg(m_xml.lineNumber())
                           .arg(encoding));
        }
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
        malformed();
    }

    // Passes over an element the format does not know. The format nests four deep; a
    // deeper tree is no file of ours and would only cost memory.
    void skip()
    {
        int depth = 1;
        while (depth > 0) {
            const auto t = next();
            if (t == QXmlStreamReader::StartElement && ++depth > kMaxDepth)
                refuse(QStringLiteral("Ред %1: елементите са вложени по-дълбоко от %2 нива.")
                           .arg(m_xml.lineNumber())
                           .arg(kMaxDepth));
            else if (t == QXmlStreamReader::EndElement)
                --depth;
            else if (t == QXmlStreamReader::EndDocument || t == QXmlStreamReader::Invalid)
                malformed();
        }
    }

    // The text of a value element into `out`, whose room is kept from one value to the
    // next; an element inside it is refused. `column` names the element in a refusal, when
    // it is one of the format's.
    void readText(const ColumnDef *column, QString &out)
    {
        // Copied only for an element the format does not know.
        const QString element = column ? QString() : m_xml.name().toString();
        out.truncate(0);
        for (;;) {
            const auto t = next();
            if (t == QXmlStreamReader::Characters)
                out += m_xml.text();
            else if (t == QXmlStreamReader::EndElement)
                return;
            else if (t == QXmlStreamReader::StartElement)
                refuse(QStringLiteral("Елемент %1, ред %2: стойността съдържа елемент %3.")
                           .arg(column ? elementLabel(*column, column->columnName()) : element)
                           .arg(m_xml.lineNumber())
                           .arg(m_xml.name()));
            else if (t == QXmlStreamReader::EndDocument || t == QXmlStreamReader::Invalid)
                malformed();
            // Comments and processing instructions inside a value are passed over.
        }
    }

    void readDeklaracia()
    {
        // Keyed by views of the format's own names, which live as long as the program:
        // an element's name is looked up without being copied.
        static const NameIndex columns = [] {
            NameIndex h;
            const auto &elements = columnElements();
            for (int i = 0; i < int(elements.size()); ++i)
                h.add(elements[size_t(i)].name(), i);
            return h;
        }();
        static const NameIndex lists = [] {
            NameIndex h;
            for (int i = 0; i < ListCount; ++i)
                h.add(listElements()[i].element, i);
            return h;
        }();

        std::vector<bool> seen(columnElements().size());
        qint64 typeLine = 0;
        while (nextChild()) {
            const QStringView name = m_xml.name();
            if (const int l = lists.find(name); l >= 0) {
                readListRow(listElements()[l], m_document.lists[size_t(l)]);
                continue;
            }
            const int c = columns.find(name);
            // The first element of a name counts, as a lookup by name finds it.
            if (c < 0 || seen[size_t(c)]) {
                skip();
                continue;
            }
            seen[size_t(c)] = true;
            const ColumnElement &element = columnElements()[size_t(c)];
            const Place at{element.column, &element.name(), m_xml.lineNumber()};
            QString t;
            readText(element.column, t);
            if (element.name() == QLatin1String("DOCUMENT_TYPE"))
                typeLine = at.line;
            if (!t.isEmpty())
                m_document.values.insert(element.name(), convert(*element.column, t, at));
        }
        const QVariant type = m_document.values.value(QStringLiteral("DOCUMENT_TYPE"));
        if (!type.isNull() && type.toInt() != 1 && type.toInt() != 2)
            refuse(QStringLiteral("Елемент DOCUMENT_TYPE, ред %1: непознат вид документ %2 "
                                  "(1 е декларация, 2 – уведомление).")
                       .arg(typeLine)
                       .arg(type.toInt()));
    }

    // Reads one row of a list and appends it to `rows`, its values at their children's
    // positions.
    void readListRow(const ListElement &list, ListRows &rows)
    {
        const qsizetype number = rows.size() + 1;
        const qint64 rowLine = m_xml.lineNumber();
        // The text of each known child with its line, the first of a name counting;
        // others are read and dropped.
        const size_t width = list.children.size();
        if (m_texts.size() < width)
            m_texts.resize(width);
        for (size_t i = 0; i < width; ++i)
            m_texts[i].seen = false;
        while (nextChild()) {
            const QStringView name = m_xml.name();
            size_t i = 0;
            while (i < width && list.children[i].name() != name)
                ++i;
            const qint64 line = m_xml.lineNumber();
            if (i < width && !m_texts[i].seen) {
                readText(list.children[i].column, m_texts[i].text);
                m_texts[i].seen = true;
                m_texts[i].line = line;
            } else {
                readText(i < width ? list.children[i].column : nullptr, m_dropped);
            }
        }
        const auto placeOf = [&](const ListChild &child, qint64 line) {
            return Place{child.column, &child.name(), line, &list, number};
        };
        QVariant *row = rows.appendRow();
        for (size_t i = 0; i < width; ++i) {
            const ListChild &child = list.children[i];
            // The keys are the exporting database's; the reader gives its own.
            if (i == 0 || child.name() == QLatin1String("DEKLARACIA_CODE"))
                continue;
            const Text &read = m_texts[i];
            if (read.seen && !read.text.isEmpty()) {
                row[i] = convert(*child.column, read.text, placeOf(child, read.line));
                continue;
            }
            if (child.presence == Presence::IfSet)
                continue;
            // A child that is always written: an integer must be there; a missing text
            // reads as empty and a missing share as 0; a missing mark as no mark.
            switch (child.column->type) {
            case ColumnType::Integer:
                refuse(placeOf(child, read.seen ? read.line : rowLine).text() +
                       QStringLiteral("липсва цяло число."));
            case ColumnType::Text:
            case ColumnType::Memo:
                // Empty, not null: the database keeps an empty text here.
                row[i] = QStringLiteral("");
                break;
            case ColumnType::Double:
                row[i] = 0.0;
                break;
            default:
                break;
            }
        }
    }

    // A list child's text as read, kept with its room for the next row.
    struct Text
    {
        QString text;
        qint64 line = 0;
        bool seen = false;
    };
    std::vector<Text> m_texts;
    QString m_dropped;
    QXmlStreamReader m_xml;
    XmlDocument m_document;
};

QString systemReason()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

XmlDocument readXml(const QByteArray &data)
{
    if (data.size() > kMaxXmlFileSize)
        refuse(QStringLiteral("Файлът е по-голям от %1 MiB.").arg(kMaxXmlFileSize >> 20));
    if (data.isEmpty() || data == "\xEF\xBB\xBF")
        refuse(QStringLiteral("Файлът е празен."));
    // The format is UTF-8: a file in UTF-16 or UTF-32 is refused before the parser would
    // take it by its byte order mark, and no UTF-8 text holds a zero byte.
    if (data.startsWith("\xFF\xFE") || data.startsWith("\xFE\xFF") || data.contains('\0'))
        refuse(QStringLiteral("Файлът не е в кодиране UTF-8."));
    // U+FFFE and U+FFFF are refused by the parser without naming them: named here. Both
    // start with the byte EF, rare in Cyrillic text, so one pass looks for that byte alone.
    const char *const begin = data.constData();
    const char *const end = begin + data.size();
    for (const char *p = begin; (p = static_cast<const char *>(std::memchr(p, '\xEF', end - p)));
         ++p) {
        if (end - p >= 3 && p[1] == '\xBF' && (p[2] == '\xBE' || p[2] == '\xBF'))
            refuse(QStringLiteral("Ред %1: знакът %2 не е разрешен в XML файл.")
                       .arg(data.first(p - begin).count('\n') + 1)
                       .arg(characterName(p[2] == '\xBE' ? 0xFFFE : 0xFFFF)));
    }
    return Reader(data).read();
}

QByteArray readXmlFile(const QString &path)
{
    // Opened without waiting, so that a FIFO with no writer cannot hold the import, and
    // checked to be a regular file before a byte is read.
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            refuse(QStringLiteral("Файлът „%1“ не съществува.").arg(path));
        refuse(QStringLiteral("Няма достъп до файла „%1“: %2.").arg(path, systemReason()));
    }
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0)
        refuse(QStringLiteral("Няма достъп до файла „%1“: %2.").arg(path, systemReason()));
    if (!S_ISREG(st.st_mode))
        refuse(QStringLiteral("„%1“ не е обикновен файл.").arg(path));
    if (st.st_size > kMaxXmlFileSize)
        refuse(QStringLiteral("Файлът е по-голям от %1 MiB.").arg(kMaxXmlFileSize >> 20));
    // Read to the end whatever the size said: a file that grew meanwhile is still bounded.
    QByteArray data(qsizetype(st.st_size) + 1, Qt::Uninitialized);
    qsizetype got = 0;
    for (;;) {
        if (got == data.size())
            data.resize(got + 64 * 1024);
        const ssize_t n = ::read(fd, data.data() + got, size_t(data.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            refuse(QStringLiteral("Файлът „%1“ не може да бъде прочетен: %2.")
                       .arg(path, systemReason()));
        if (n == 0)
            break;
        got += n;
        if (got > kMaxXmlFileSize)
            refuse(QStringLiteral("Файлът е по-голям от %1 MiB.").arg(kMaxXmlFileSize >> 20));
    }
    data.truncate(got);
    return data;
}

} // namespace kesp::xml
