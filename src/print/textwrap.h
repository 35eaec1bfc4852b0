#pragma once

#include <QFont>
#include <QHash>
#include <QList>
#include <QStringList>

namespace kesp::print {

// Marks the gap in a fixed text that a value is written into.
inline constexpr QChar kSlot(0xE000);

// Widths of text in one font, summed from the widths of its characters (the form's fonts
// have neither kerning nor hinting), so that measuring a text costs one pass over it.
class TextWidths
{
public:
    explicit TextWidths(const QFont &font);
    qreal of(QChar c);
    qreal of(QStringView text);
    // The gap a value is written into.
    qreal slot() const { return m_slot; }

private:
    QFont m_font;
    QHash<char16_t, qreal> *m_cache; // kept for the process, one per font
    qreal m_slot = 0;
};

// A text broken into lines, and which of them end a paragraph.
struct Wrapped
{
    QStringList lines;
    QList<bool> ends;
};

// Breaks text into lines no wider than `width`, in one pass: at blanks; a word wider
// than a line after "@", ".", "-" or "/", else anywhere with a visible hyphen. Blanks
// that lead a paragraph indent its first line.
Wrapped wrapText(const QString &text, const QFont &font, qreal width);

// A text that reads as one number (digits with their separators); a field narrows its
// type rather than break it.
bool isNumber(const QString &text);

// Narrows the font of a number wider than its field until it fits (down to 5 pt).
void narrowToFit(QFont &font, const QString &text, qreal width);

} // namespace kesp::print
