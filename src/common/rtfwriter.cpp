/*
 * Collects paragraphs of formatted runs and turns them into RTF bytes. addText and addLineBreak
 * append to the last paragraph and merge a run into the one before it when their formats match.
 * toRtf writes a header with one font and the default size, then each paragraph with its
 * alignment, spacing and runs. All text passes through escaped so the output stays 7-bit, and save
 * hands the bytes to writeWholeFile.
 */
#include "rtfwriter.h"

#include "cp1251.h"
#include "errors.h"
#include "filewriting.h"

#include <cmath>

namespace kesp {

namespace {

// RTF sizes count half points: 10.5 pt gives 21, and 11.3 pt gives 22.6, which rounds to 23.
int halfPoints(qreal pointSize)
{
    return int(std::lround(pointSize * 2));
}

// Text in RTF's 7-bit form.
QByteArray escaped(const QString &text)
{
    QByteArray out;
    // Reserves room for the longest usual escape, four bytes such as \'xx for one letter from the
    // code page.
    out.reserve(text.size() * 4);
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\n') {
            out += "\\line ";
        } else if (u == '\t') {
            out += "\\tab ";
        } else if (u < 0x20) {
            // Other control characters have no meaning in a document.
        } else if (u < 0x80) {
            out += char(u);
        } else if (const int b = cp1251::fromUnicode(ch); b >= 0) {
            out += "\\'";
            // rightJustified keeps two hex digits for every byte, because \' is followed by
            // exactly two.
            out += QByteArray::number(b, 16).rightJustified(2, '0');
        } else {
            // \u takes a signed 16-bit number; each half of a surrogate pair goes alone.
            out += "\\u";
            out += QByteArray::number(int(qint16(u)));
            out += '?';
        }
    }
    return out;
}

// "\n", "\r\n", "\n\r" and "\r" each make one line break.
QString normalisedLineEnds(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch == QLatin1Char('\n') || ch == QLatin1Char('\r')) {
            const QChar other = ch == QLatin1Char('\n') ? QLatin1Char('\r') : QLatin1Char('\n');
            // A pair of opposite ends counts once: "a\r\nb" gives "a\nb". "\n\n" stays two breaks,
            // because the second character is the same kind, not the other one.
            if (i + 1 < text.size() && text.at(i + 1) == other)
                ++i;
            out += QLatin1Char('\n');
        } else {
            out += ch;
        }
    }
    return out;
}

} // namespace

// A size of zero or less falls back to 12 points, so toRtf never writes a zero default size.
RtfWriter::RtfWriter(const QString &fontFamily, qreal pointSize)
    : m_fontFamily(fontFamily)
    , m_pointSize(pointSize > 0 ? pointSize : 12)
{
}

void RtfWriter::beginParagraph(RtfAlignment alignment)
{
    RtfParagraph p;
    p.alignment = alignment;
    m_paragraphs.append(p);
}

void RtfWriter::addText(const QString &text, bool bold, qreal pointSize)
{
    // The paragraph is started before the empty check, so even an empty text leaves a paragraph
    // behind.
    if (m_paragraphs.isEmpty())
        beginParagraph();
    if (text.isEmpty())
        return;
    RtfRun run;
    run.text = normalisedLineEnds(text);
    run.bold = bold;
    // The run keeps its size in points, and toRtf compares it with the document's size only after
    // both are rounded to half points.
    run.pointSize = pointSize > 0 ? pointSize : m_pointSize;
    QList<RtfRun> &runs = m_paragraphs.last().runs;
    // Runs are only ever appended, so merging with the last run keeps the text in order and saves
    // a group in the output.
    if (!runs.isEmpty() && runs.last().sameFormat(run))
        runs.last().text += run.text;
    else
        runs.append(run);
}

void RtfWriter::addLineBreak()
{
    // With no run yet, the break becomes a run of its own in the default format. Otherwise it
    // joins the last run's text and takes that run's format.
    if (m_paragraphs.isEmpty() || m_paragraphs.last().runs.isEmpty())
        addText(QStringLiteral("\n"));
    else
        m_paragraphs.last().runs.last().text += QLatin1Char('\n');
}

void RtfWriter::addParagraph(const QString &text,
                             RtfAlignment alignment,
                             bool bold,
                             qreal pointSize)
{
    beginParagraph(alignment);
    addText(text, bold, pointSize);
}

QByteArray RtfWriter::toRtf() const
{
    const int defaultSize = halfPoints(m_pointSize);
    QByteArray out;
    // The header declares the code page that the \'xx bytes belong to and a single font, f0, which
    // every run uses.
    out += "{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1026{\\fonttbl{\\f0\\fnil\\fcharset204 ";
    out += escaped(m_fontFamily);
    out += ";}}\r\n\\viewkind4\\uc1\\f0\\fs";
    out += QByteArray::number(defaultSize);
    out += "\r\n";

    for (const RtfParagraph &p : m_paragraphs) {
        out += "\\pard";
        switch (p.alignment) {
        case RtfAlignment::Left:
            break;
        case RtfAlignment::Center:
            out += "\\qc";
            break;
        case RtfAlignment::Right:
            out += "\\qr";
            break;
        case RtfAlignment::Justify:
            out += "\\qj";
            break;
        }
        // A control word is written only for a nonzero value, so a plain left-aligned paragraph is
        // just \pard followed by a space.
        const auto measure = [&out](const char *word, int value) {
            if (value != 0) {
                out += word;
                out += QByteArray::number(value);
            }
        };
        measure("\\li", p.leftIndent);
        measure("\\fi", p.firstLineIndent);
        measure("\\sb", p.spaceBefore);
        measure("\\sa", p.spaceAfter);
        // The space ends the last control word, so the first text character is not read as part of
        // it.
        out += ' ';

        for (const RtfRun &r : p.runs) {
            const int size = halfPoints(r.pointSize);
            // A run with no style and the default size is written bare, with no group around it.
            const bool plain = !r.bold && !r.italic && !r.underline && size == defaultSize;
            if (plain) {
                out += escaped(r.text);
                continue;
            }
            // A group keeps the format to this run, so nothing has to be switched back.
            out += '{';
            if (r.bold)
                out += "\\b";
            if (r.italic)
                out += "\\i";
            if (r.underline)
                out += "\\ul";
            if (size != defaultSize) {
                out += "\\fs";
                out += QByteArray::number(size);
            }
            out += ' ';
            out += escaped(r.text);
            out += '}';
        }
        out += "\\par\r\n";
    }
    out += "}\r\n";
    return out;
}

void RtfWriter::save(const QString &path) const
{
    // writeWholeFile returns an empty string on success and the reason otherwise.
    if (const QString why = writeWholeFile(path, toRtf()); !why.isEmpty())
        throw Error(why);
}

} // namespace kesp
