#pragma once

#include <QFont>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <memory>

class QPainter;
class QPagedPaintDevice;

namespace kesp::print {

// Page geometry in tenths of a point: device independent, fine enough for type.
constexpr qreal kUnitsPerMm = 7200.0 / 254.0; // 1 mm = 28.35 units
constexpr qreal mm(qreal v)
{
    return v * kUnitsPerMm;
}
constexpr qreal kPageWidth = mm(210);
constexpr qreal kPageHeight = mm(297);
constexpr qreal kMarginLeft = mm(15);
constexpr qreal kMarginRight = mm(10);
constexpr qreal kMarginTop = mm(14.5);
constexpr qreal kMarginBottom = mm(10);

// The form's typeface at a size in points; metrics do not depend on the device.
QFont formFont(int points, bool bold = false, bool italic = false);

// What the form painter draws with. One implementation paints on a device (screen,
// printer, PDF); another records what would be painted, for tests.
class Canvas
{
public:
    virtual ~Canvas() = default;
    // A new sheet; `page` names the form page it belongs to.
    virtual void beginSheet(int number, const QString &page) = 0;
    // One line of text with its top-left corner at `at`; no wrapping.
    virtual void text(const QPointF &at, const QString &text, const QFont &font) = 0;
    virtual void line(const QPointF &from, const QPointF &to, qreal width = 0.5) = 0;
    virtual void rect(const QRectF &r) = 0;
    virtual void checkBox(const QRectF &r, bool ticked) = 0;
    // One character box of a value written in boxes.
    virtual void charBox(const QRectF &r, const QString &ch, const QFont &font) = 0;
    // The working-variant words across the whole sheet, under everything else.
    virtual void watermark(const QString &words) = 0;
};

// Paints on a paged device (QPrinter, QPdfWriter) through a painter already begun on it.
class PainterCanvas : public Canvas
{
public:
    PainterCanvas(QPainter &painter, QPagedPaintDevice &device);
    void beginSheet(int number, const QString &page) override;
    void text(const QPointF &at, const QString &text, const QFont &font) override;
    void line(const QPointF &from, const QPointF &to, qreal width) override;
    void rect(const QRectF &r) override;
    void checkBox(const QRectF &r, bool ticked) override;
    void charBox(const QRectF &r, const QString &ch, const QFont &font) override;
    void watermark(const QString &words) override;

private:
    void setScale();
    QPainter &m_painter;
    QPagedPaintDevice &m_device;
    bool m_first = true;
};

// Records every piece painted, by sheet: what a test reads back instead of pixels.
class RecordingCanvas : public Canvas
{
public:
    enum class Kind { Text, Line, Rect, CheckBox, CharBox, Watermark };
    struct Item
    {
        Kind kind;
        QRectF rect; // the space it covers
        QString text;
        bool ticked = false;
    };
    struct Sheet
    {
        int number = 0;
        QString page;
        QList<Item> items;
        bool hasWatermark() const;
        // The text items top to bottom, those on one line joined by " · ".
        QStringList lines() const;
    };

    void beginSheet(int number, const QString &page) override;
    void text(const QPointF &at, const QString &text, const QFont &font) override;
    void line(const QPointF &from, const QPointF &to, qreal width) override;
    void rect(const QRectF &r) override;
    void checkBox(const QRectF &r, bool ticked) override;
    void charBox(const QRectF &r, const QString &ch, const QFont &font) override;
    void watermark(const QString &words) override;

    QList<Sheet> sheets;

private:
    void add(Item item);
};

} // namespace kesp::print
