/*
 * Measures text as a sum of cached character widths and breaks it into lines for the printed form.
 * wrapText keeps one TextWidths for the whole call, and all instances whose fonts have the same
 * key share one cache that lives for the process. isNumber decides which values narrowToFit may
 * shrink instead of wrapping.
 */
#include "textwrap.h"

#include <QFontMetricsF>

namespace kesp::print {

namespace {

constexpr int kSlotBlanks = 16; // the gap for a value is as wide as this many blanks

bool breaksAfter(QChar c)
{
    return c == QLatin1Char('@') || c == QLatin1Char('.') || c == QLatin1Char('-') ||
           c == QLatin1Char('/');
}

} // namespace

TextWidths::TextWidths(const QFont &font)
    : m_font(font)
{
    // Printing happens on the user interface's thread only.
    static QHash<QString, QHash<char16_t, qreal>> caches;
    // A character is measured at most once per font key, whichever instance asks first.
    m_cache = &caches[font.key()];
    m_slot = kSlotBlanks * of(QLatin1Char(' '));
}

qreal TextWidths::of(QChar c)
{
    if (c == kSlot)
        return m_slot;
    const auto found = m_cache->constFind(c.unicode());
    if (found != m_cache->constEnd())
        return *found;
    const qreal w = QFontMetricsF(m_font).horizontalAdvance(c);
    m_cache->insert(c.unicode(), w);
    return w;
}

qreal TextWidths::of(QStringView text)
{
    qreal w = 0;
    for (QChar c : text)
        w += of(c);
    return w;
}

Wrapped wrapText(const QString &text, const QFont &font, qreal width)
{
    TextWidths widths(font);
    const qreal blank = widths.of(QLatin1Char(' '));
    const qreal hyphen = widths.of(QLatin1Char('-'));
    Wrapped out;
    const auto flush = [&](const QString &line) {
        out.lines.append(line);
        out.ends.append(false);
    };

    // Each newline starts a paragraph; an empty text still yields one empty line that ends a
    // paragraph.
    for (QStringView paragraph : QStringView(text).split(QLatin1Char('\n'))) {
        qsizetype lead = 0;
        while (lead < paragraph.size() && paragraph.at(lead) == QLatin1Char(' '))
            ++lead;
        QString line = paragraph.left(lead).toString();
        qreal lineWidth = blank * qreal(lead);
        bool bare = true; // no word on the line yet
        // Runs of blanks give empty words of width 0, which are added with their blank, so inner
        // spacing survives as long as it fits.
        for (QStringView word : paragraph.mid(lead).split(QLatin1Char(' '))) {
            const qreal w = widths.of(word);
            if (!bare && lineWidth + blank + w <= width) {
                line += QLatin1Char(' ');
                line += word;
                lineWidth += blank + w;
                continue;
            }
            if (!bare) {
                flush(line);
                line.clear();
                lineWidth = 0;
            }
            bare = false;
            // A word alone on a line is placed whole when it fits, or when it is a single
            // character even if wider.
            if (lineWidth + w <= width || word.size() <= 1) {
                line += word;
                lineWidth += w;
                continue;
            }
            // A word wider than the line, cut into pieces that fit.
            qsizetype pos = 0;
            while (pos < word.size()) {
                const qreal room = width - lineWidth;
                qreal used = 0;
                qsizetype end = pos;
                while (end < word.size() && used + widths.of(word.at(end)) <= room)
                    used += widths.of(word.at(end++));
                if (end == word.size()) {
                    line += word.mid(pos);
                    lineWidth += used;
                    break;
                }
                qsizetype cut = end;
                // Backs the cut up to just after the last break character, keeping at least one
                // character in the piece.
                while (cut > pos + 1 && !breaksAfter(word.at(cut - 1)))
                    --cut;
                QString piece;
                if (cut > pos + 1 || (cut == pos + 1 && breaksAfter(word.at(pos)))) {
                    piece = word.mid(pos, cut - pos).toString();
                } else {
                    cut = end;
                    // No break character to cut after: drop characters until the piece plus its
                    // hyphen fits. The piece keeps at least one character, so pos advances even
                    // when room is zero or negative.
                    while (cut > pos + 1 && used + hyphen > room)
                        used -= widths.of(word.at(--cut));
                    cut = std::max(cut, pos + 1);
                    piece = word.mid(pos, cut - pos).toString() + QLatin1Char('-');
                }
                // The first piece follows the paragraph's indent, if any; lines flushed here are
                // marked as not ending a paragraph.
                flush(line + piece);
                line.clear();
                lineWidth = 0;
                pos = cut;
            }
        }
        // The last line of each paragraph, even an empty one, is the only one marked as an end.
        out.lines.append(line);
        out.ends.append(true);
    }
    return out;
}

bool isNumber(const QString &text)
{
    if (text.isEmpty())
        return false;
    bool digit = false;
    for (QChar c : text) {
        if (c.isDigit())
            digit = true;
        else if (c != QLatin1Char('.') && c != QLatin1Char(',') && c != QLatin1Char('-') &&
                 c != QLatin1Char('+') && c != QLatin1Char('%'))
            return false;
    }
    // At least one digit is needed: "-" or "%" alone is not a number, while "12,5%" is.
    return digit;
}

void narrowToFit(QFont &font, const QString &text, qreal width)
{
    constexpr int least = 50; // pixels of the form's unit: 5 pt
    if (width <= 0 || !isNumber(text))
        return;
    const qreal natural = TextWidths(font).of(text);
    if (natural <= width)
        return;
    // Scales the pixel size in one proportional step: 100 pixels for a natural width of 200 in a
    // field of 150 gives 75. The floor of 50 can leave the text wider than the field.
    font.setPixelSize(std::max(least, int(font.pixelSize() * width / natural)));
}

} // namespace kesp::print
