/*
 * Reads and writes INI files in the text form QSettings uses. load keeps each section's key/value
 * pairs in file order as raw strings, and the unnamed section stands for "[General]". Typed reads
 * split a raw value into items with splitValue and decode QSettings' "@" forms with decodedItem.
 * Typed writes escape and quote each text with appendEscaped before setRaw stores it. save writes
 * the unnamed section first, then the named ones, replacing the file whole through replaceFile.
 */
#include "inifile.h"

#include "fileio.h"

#include <cerrno>
#include <filesystem>

namespace kesp::xml {

namespace {

bool isSpace(char c)
{
    // The six ASCII blanks only, independent of locale.
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string trimmed(const std::string &s)
{
    std::size_t from = 0, to = s.size();
    while (from < to && isSpace(s[from]))
        ++from;
    while (to > from && isSpace(s[to - 1]))
        --to;
    return s.substr(from, to - from);
}

// Encodes one code point in one to four UTF-8 bytes; for example, 0x416 gives D0 96.
void appendUtf8(std::string &out, unsigned long cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// The value of one hex digit in either case, or -1.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The items of a value: quotes group, backslashes escape, commas outside quotes
// separate, blanks outside quotes around an item do not count.
std::vector<std::string> splitValue(const std::string &value)
{
    std::vector<std::string> items;
    std::string item;
    // Blanks are held back and added only when more of the item follows, so leading and trailing
    // blanks drop: " a b ,c" gives "a b" and "c".
    std::string blanks; // outside quotes, kept only when more of the item follows
    bool inQuotes = false;
    bool started = false;
    const auto take = [&](const std::string &s) {
        if (started)
            item += blanks;
        blanks.clear();
        item += s;
        started = true;
    };
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '"') {
            inQuotes = !inQuotes;
            // A quote counts as the item's start even with nothing in it, so blanks before a later
            // character are kept; blanks inside quotes go to the last branch and are taken
            // directly.
            take({});
        } else if (c == ',' && !inQuotes) {
            items.push_back(item);
            item.clear();
            blanks.clear();
            started = false;
        } else if (isSpace(c) && !inQuotes) {
            blanks += c;
        } else if (c == '\\' && i + 1 < value.size()) {
            const char e = value[++i];
            switch (e) {
            case 'a':
                take("\a");
                break;
            case 'b':
                take("\b");
                break;
            case 'f':
                take("\f");
                break;
            case 'n':
                take("\n");
                break;
            case 'r':
                take("\r");
                break;
            case 't':
                take("\t");
                break;
            case 'v':
                take("\v");
                break;
            // Reads every hex digit that follows, with no limit on their count; "\x41" gives "A",
            // written as UTF-8.
            case 'x': {
                unsigned long cp = 0;
                while (i + 1 < value.size() && hexValue(value[i + 1]) >= 0)
                    cp = cp * 16 + unsigned(hexValue(value[++i]));
                std::string s;
                appendUtf8(s, cp);
                take(s);
                break;
            }
            default:
                // Octal escapes likewise take every following digit from 0 to 7.
                if (e >= '0' && e <= '7') {
                    unsigned long cp = unsigned(e - '0');
                    while (i + 1 < value.size() && value[i + 1] >= '0' && value[i + 1] <= '7')
                        cp = cp * 8 + unsigned(value[++i] - '0');
                    std::string s;
                    appendUtf8(s, cp);
                    take(s);
                } else {
                    take(std::string(1, e));
                }
            }
        } else {
            take(std::string(1, c));
        }
    }
    // The last item is always pushed, so an empty value gives one empty item and "a," gives "a"
    // and "".
    items.push_back(item);
    return items;
}

// The typed forms QSettings writes: "@Invalid()" for nothing, "@ByteArray(...)" for
// bytes, a doubled "@" for a text that starts with one.
std::optional<std::string> decodedItem(const std::string &item)
{
    // Only items starting with "@" are typed; unknown "@" forms come back whole.
    if (item.rfind('@', 0) != 0)
        return item;
    if (item.rfind("@@", 0) == 0)
        return item.substr(1);
    // nullopt lets list() skip the item and text() read it as empty.
    if (item == "@Invalid()")
        return std::nullopt;
    const std::string bytes = "@ByteArray(";
    if (item.rfind(bytes, 0) == 0 && item.back() == ')')
        return item.substr(bytes.size(), item.size() - bytes.size() - 1);
    return item;
}

// One text as QSettings escapes it; byte arrays are written as they are.
void appendEscaped(std::string &out, const std::string &text)
{
    // start marks where this text begins in out, so the quotes wrap only this text.
    const std::size_t start = out.size();
    bool needsQuotes = false;
    // After a \0 or \x escape, a following hex digit would be read as part of that escape, so it
    // is written as its own escape: byte 0x01 then "a" gives "\x1\x61".
    bool escapeNextIfHex = false;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        // These characters force quotes so that load and splitValue do not split the value on
        // them.
        if (c == ';' || c == ',' || c == '=')
            needsQuotes = true;
        if (escapeNextIfHex && hexValue(ch) >= 0) {
            static const char digits[] = "0123456789abcdef";
            out += "\\x";
            if (c >= 16)
                out += digits[c >> 4];
            out += digits[c & 15];
            continue;
        }
        escapeNextIfHex = false;
        switch (c) {
        case '\0':
            out += "\\0";
            escapeNextIfHex = true;
            break;
        case '\a':
            out += "\\a";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\v':
            out += "\\v";
            break;
        case '"':
        case '\\':
            out += '\\';
            out += ch;
            break;
        default:
            if (c <= 0x1F) {
                static const char digits[] = "0123456789abcdef";
                out += "\\x";
                if (c >= 16)
                    out += digits[c >> 4];
                out += digits[c & 15];
                escapeNextIfHex = true;
            } else {
                out += ch;
            }
        }
    }
    // Quotes also protect a leading or trailing space in the escaped text from the trimming in
    // load and splitValue.
    if (needsQuotes || (out.size() > start && (out[start] == ' ' || out.back() == ' '))) {
        out.insert(start, 1, '"');
        out += '"';
    }
}

std::string escapedText(const std::string &text)
{
    std::string out;
    // A leading "@" is doubled so that decodedItem gives the text back instead of reading a typed
    // form.
    appendEscaped(out, text.rfind('@', 0) == 0 ? "@" + text : text);
    return out;
}

} // namespace

bool IniFile::load(const std::string &path)
{
    m_sections.clear();
    std::string bytes, error;
    // A missing file loads as empty and counts as success; any other read failure returns false.
    if (!readWholeFile(path, bytes, error))
        return errno == ENOENT;
    Section *current = nullptr;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        std::size_t end = bytes.find('\n', pos);
        if (end == std::string::npos)
            end = bytes.size();
        // Trimming also drops the "\r" of CRLF line ends.
        const std::string line = trimmed(bytes.substr(pos, end - pos));
        pos = end + 1;
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        // "[General]" maps to the unnamed section, and a repeated header reuses the existing
        // section of that name, so entries merge.
        if (line.front() == '[' && line.back() == ']') {
            std::string name = line.substr(1, line.size() - 2);
            if (name == "General")
                name.clear();
            current = nullptr;
            for (Section &s : m_sections)
                if (s.name == name)
                    current = &s;
            if (!current)
                current = &m_sections.emplace_back(Section{name, {}});
            continue;
        }
        const std::size_t eq = line.find('=');
        // Lines without "=" are ignored.
        if (eq == std::string::npos)
            continue;
        // Keys before any header go to an unnamed section created on first need.
        if (!current)
            current = &m_sections.emplace_back(Section{std::string(), {}});
        current->entries.emplace_back(trimmed(line.substr(0, eq)), trimmed(line.substr(eq + 1)));
    }
    return true;
}

bool IniFile::save(const std::string &path, std::string &error) const
{
    std::string out;
    // The top level first, under the name QSettings gives it.
    for (int pass = 0; pass < 2; ++pass)
        for (const Section &s : m_sections) {
            // Pass 0 writes only the unnamed section and pass 1 only the named ones; sections
            // without entries are not written.
            if (s.entries.empty() || s.name.empty() != (pass == 0))
                continue;
            if (!out.empty())
                out += '\n';
            out += '[' + (s.name.empty() ? std::string("General") : s.name) + "]\n";
            for (const auto &[key, value] : s.entries)
                out += key + '=' + value + '\n';
        }
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // The error code is not checked; save's result comes from replaceFile alone.
    if (!folder.empty())
        std::filesystem::create_directories(folder, ec);
    return replaceFile(path, out, error);
}

const std::string *IniFile::raw(const std::string &section, const std::string &key) const
{
    // Returns the first entry with that key, in the first section of that name that holds it.
    for (const Section &s : m_sections)
        if (s.name == section)
            for (const auto &[k, v] : s.entries)
                if (k == key)
                    return &v;
    return nullptr;
}

void IniFile::setRaw(const std::string &section, const std::string &key, std::string value)
{
    Section *target = nullptr;
    // target ends as the last section of that name, and a new one is added when there is none.
    for (Section &s : m_sections)
        if (s.name == section)
            target = &s;
    if (!target)
        target = &m_sections.emplace_back(Section{section, {}});
    // Replaces the first entry with that key; otherwise appends it, keeping order.
    for (auto &[k, v] : target->entries)
        if (k == key) {
            v = std::move(value);
            return;
        }
    target->entries.emplace_back(key, std::move(value));
}

std::vector<std::string> IniFile::list(const std::string &section, const std::string &key) const
{
    std::vector<std::string> out;
    const std::string *value = raw(section, key);
    if (!value)
        return out;
    // "@Invalid()" items are dropped, so an empty list written by setList reads back empty.
    for (const std::string &item : splitValue(*value))
        if (std::optional<std::string> text = decodedItem(item))
            out.push_back(*text);
    return out;
}

std::optional<std::string> IniFile::text(const std::string &section, const std::string &key) const
{
    const std::string *value = raw(section, key);
    if (!value)
        return std::nullopt;
    const std::vector<std::string> items = splitValue(*value);
    // A list read as one text is its items joined, as QVariant does.
    std::string joined;
    // Items are joined with ", ", and an "@Invalid()" item contributes an empty text.
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i)
            joined += ", ";
        joined += decodedItem(items[i]).value_or(std::string());
    }
    return joined;
}

void IniFile::setList(const std::string &section,
                      const std::string &key,
                      const std::vector<std::string> &values)
{
    if (values.empty()) {
        // QSettings' form for an empty list; a list of one empty text is written as an empty value
        // instead.
        setRaw(section, key, "@Invalid()");
        return;
    }
    std::string out;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i)
            out += ", ";
        out += escapedText(values[i]);
    }
    setRaw(section, key, out);
}

void IniFile::setText(const std::string &section, const std::string &key, const std::string &value)
{
    setRaw(section, key, escapedText(value));
}

void IniFile::setBytes(const std::string &section, const std::string &key, const std::string &bytes)
{
    std::string out;
    // The whole "@ByteArray(...)" is escaped as one text, with no "@" doubling, so decodedItem
    // recognizes it.
    appendEscaped(out, "@ByteArray(" + bytes + ")");
    setRaw(section, key, out);
}

void IniFile::removeSection(const std::string &section)
{
    // Erases every section of that name, not only the first.
    for (auto it = m_sections.begin(); it != m_sections.end();)
        it = it->name == section ? m_sections.erase(it) : it + 1;
}

} // namespace kesp::xml
