/*
 * Two canvases the form painter draws on. PainterCanvas paints onto a paged device through a
 * QPainter; RecordingCanvas keeps each call as an item on its current sheet so a printout can be
 * read back as text. Every coordinate is in tenths of a point: formFont sizes fonts in those units
 * and PainterCanvas scales by device dpi over 720, so widths measured while laying out match what
 * is painted. PainterCanvas opens a new device page on each beginSheet after the first;
 * RecordingCanvas opens sheet 1 itself when something is drawn before any sheet was begun.
 */
#include "printcanvas.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kesp::print {

namespace {

// A light grey, so the watermark lies faintly behind the black print.
const QColor kWatermarkGrey(222, 222, 222);

// The watermark's font: big enough that the words run along most of the diagonal.
QFont watermarkFont(const QString &words, qreal *width)
{
    // Measures the words at 100 points and scales linearly: with a natural width of 5000 units and
    // a diagonal of 10000, points = int(100 * 0.8 * 10000 / 5000) = 160, so the words span about
    // 80 percent of the diagonal.
    QFont f = formFont(100);
    const qreal natural = QFontMetricsF(f).horizontalAdvance(words);
    const qreal diagonal = std::hypot(kPageWidth, kPageHeight);
    const int points = int(100 * 0.8 * diagonal / natural);
    f = formFont(points);
    *width = QFontMetricsF(f).horizontalAdvance(words);
    return f;
}

qreal watermarkAngle()
{
    // From the top left towards the bottom right of the sheet.
    return std::atan2(kPageHeight, kPageWidth) * 180.0 / std::numbers::pi;
}

} // namespace

QFont formFont(int points, bool bold, bool italic)
{
    // The style hint lets the system pick another serif face when this family is not installed.
    QFont f(QStringLiteral("Liberation Serif"));
    f.setStyleHint(QFont::Serif);
    // Sizes in the page's own units (tenths of a point), so that measuring and
    // painting agree on every device.
    f.setPixelSize(points * 10);
    f.setBold(bold);
    f.setItalic(italic);
    // Hinting off keeps glyph advances from snapping to a device's pixel grid, so text widths do
    // not change with resolution.
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(false);
    return f;
}

// --- PainterCanvas ------------------------------------------------------------------------

PainterCanvas::PainterCanvas(QPainter &painter, QPagedPaintDevice &device)
    : m_painter(painter)
    , m_device(device)
{
}

void PainterCanvas::setScale()
{
    m_painter.resetTransform();
    // One page unit is 1/720 inch; on a 300 dpi device the factor is 300 / 720 ≈ 0.417. The
    // transform is reset first so the scale never compounds from sheet to sheet.
    m_painter.scale(m_device.logicalDpiX() / 720.0, m_device.logicalDpiY() / 720.0);
    m_painter.setRenderHint(QPainter::Antialiasing);
    m_painter.setRenderHint(QPainter::TextAntialiasing);
}

void PainterCanvas::beginSheet(int, const QString &)
{
    // The device already holds a blank first page, so a new page is asked for only between sheets.
    if (!m_first)
        m_device.newPage();
    m_first = false;
    setScale();
}

void PainterCanvas::text(const QPointF &at, const QString &text, const QFont &font)
{
    m_painter.setFont(font);
    m_painter.setPen(Qt::black);
    // Callers give the top of the text while drawText takes the baseline, so the font's ascent is
    // added.
    m_painter.drawText(QPointF(at.x(), at.y() + QFontMetricsF(font).ascent()), text);
}

void PainterCanvas::line(const QPointF &from, const QPointF &to, qreal width)
{
    // The width is in points and is multiplied by 10 into page units; flat caps end the stroke
    // exactly at its end points.
    m_painter.setPen(QPen(Qt::black, width * 10, Qt::SolidLine, Qt::FlatCap));
    m_painter.drawLine(from, to);
}

void PainterCanvas::rect(const QRectF &r)
{
    // 5 units is half a point; the brush is cleared so a box never fills what lies under it.
    m_painter.setPen(QPen(Qt::black, 5));
    m_painter.setBrush(Qt::NoBrush);
    m_painter.drawRect(r);
}

void PainterCanvas::checkBox(const QRectF &r, bool ticked)
{
    rect(r);
    if (!ticked)
        return;
    QPainterPath tick;
    // The tick's three points are set as shares of the box's width and height, so it scales with
    // any box size.
    tick.moveTo(r.left() + r.width() * 0.18, r.top() + r.height() * 0.52);
    tick.lineTo(r.left() + r.width() * 0.42, r.top() + r.height() * 0.80);
    tick.lineTo(r.left() + r.width() * 0.86, r.top() + r.height() * 0.16);
    m_painter.setPen(QPen(Qt::black, mm(0.45), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    m_painter.drawPath(tick);
}

void PainterCanvas::charBox(const QRectF &r, const QString &ch, const QFont &font)
{
    rect(r);
    if (ch.isEmpty())
        return;
    m_painter.setFont(font);
    m_painter.setPen(Qt::black);
    // The character is centred in its box both ways.
    m_painter.drawText(r, Qt::AlignCenter, ch);
}

void PainterCanvas::watermark(const QString &words)
{
    qreal width = 0;
    const QFont f = watermarkFont(words, &width);
    const QFontMetricsF fm(f);
    m_painter.save();
    // Rotates about the sheet's centre, then starts the text half its width to the left; (ascent −
    // descent) / 2 puts the middle of the glyphs on the diagonal.
    m_painter.translate(kPageWidth / 2, kPageHeight / 2);
    m_painter.rotate(watermarkAngle());
    m_painter.setFont(f);
    m_painter.setPen(kWatermarkGrey);
    m_painter.drawText(QPointF(-width / 2, (fm.ascent() - fm.descent()) / 2), words);
    m_painter.restore();
}

// --- RecordingCanvas ----------------------------------------------------------------------

void RecordingCanvas::beginSheet(int number, const QString &page)
{
    Sheet s;
    s.number = number;
    s.page = page;
    sheets.append(s);
}

void RecordingCanvas::add(Item item)
{
    // A drawing call made before any sheet was begun goes on a sheet numbered 1 with no page name.
    if (sheets.isEmpty())
        beginSheet(1, QString());
    sheets.last().items.append(item);
}

void RecordingCanvas::text(const QPointF &at, const QString &text, const QFont &font)
{
    const QFontMetricsF fm(font);
    // The recorded box runs from the top-left point for the text's advance width and the font's
    // full height.
    add({Kind::Text, QRectF(at, QSizeF(fm.horizontalAdvance(text), fm.height())), text});
}

void RecordingCanvas::line(const QPointF &from, const QPointF &to, qreal width)
{
    // The space the stroke covers, so that a rule has a height.
    const qreal half = width * 5;
    add({Kind::Line, QRectF(from, to).normalized().adjusted(-half, -half, half, half), QString()});
}

void RecordingCanvas::rect(const QRectF &r)
{
    add({Kind::Rect, r, QString()});
}

void RecordingCanvas::checkBox(const QRectF &r, bool ticked)
{
    add({Kind::CheckBox, r, QString(), ticked});
}

void RecordingCanvas::charBox(const QRectF &r, const QString &ch, const QFont &)
{
    add({Kind::CharBox, r, ch});
}

void RecordingCanvas::watermark(const QString &words)
{
    add({Kind::Watermark, QRectF(0, 0, kPageWidth, kPageHeight), words});
}

bool RecordingCanvas::Sheet::hasWatermark() const
{
    return std::any_of(
        items.begin(), items.end(), [](const Item &i) { return i.kind == Kind::Watermark; });
}

QStringList RecordingCanvas::Sheet::lines() const
{
    QList<Item> texts;
    for (const Item &i : items)
        if (i.kind == Kind::Text)
            texts.append(i);
    // A stable sort keeps pieces with equal tops in the order they were drawn.
    std::stable_sort(texts.begin(), texts.end(), [](const Item &a, const Item &b) {
        return a.rect.top() < b.rect.top();
    });
    // A piece belongs to the line whose first piece its middle falls in; pieces of
    // different sizes on one printed line thus read as one line.
    QList<QList<Item>> rows;
    for (const Item &i : texts) {
        if (!rows.isEmpty()) {
            const QRectF &first = rows.last().first().rect;
            const qreal middle = i.rect.center().y();
            // The middle must fall strictly inside the row's first piece: with that piece spanning
            // 100 to 140, a piece from 110 to 130 (middle 120) joins the row, while one whose
            // middle is 140 starts a new row.
            if (middle > first.top() && middle < first.bottom()) {
                rows.last().append(i);
                continue;
            }
        }
        rows.append({i});
    }
    QStringList out;
    for (QList<Item> &row : rows) {
        std::stable_sort(row.begin(), row.end(), [](const Item &a, const Item &b) {
            return a.rect.left() < b.rect.left();
        });
        QStringList pieces;
        for (const Item &i : row)
            pieces.append(i.text.trimmed()); // joined the way the form's notation writes them
        // The pieces of a row are joined left to right with " · " between them.
        out.append(pieces.join(QStringLiteral(" · ")));
    }
    return out;
}

} // namespace kesp::print
