#pragma once

#include "formdef.h"

#include <QDate>
#include <QStringList>

#include <vector>

namespace kesp::print {

class Canvas;
class FormData;

// The maker named in every page footer.
QString makerName();
// "Работен вариант", the words across every sheet of a working copy.
QString watermarkWords();
// A printed document's title (window, file, PDF title): a working copy says so.
QString printTitle(const QString &title, bool working);

// Lays a form out on A4 sheets and paints it: blocks top to bottom with page breaks,
// lists row by row, the common footer on every sheet and, for a working copy, the
// watermark under everything. The same code serves the preview, the printer and PDF.
class FormPainter
{
public:
    FormPainter(const Form &form, const FormData &data);

    void setWatermark(bool on) { m_watermark = on; }
    void setPrintDate(const QDate &date) { m_date = date; }

    // Paints every page whose condition holds; returns the number of sheets.
    int paint(Canvas &canvas);

    // The form pages that print for this data, in order.
    QStringList printedPages() const;

private:
    struct Placed;
    struct Element;
    struct Measured;
    struct Unit;

    Measured measure(const Line &line, const QString &source, int row) const;
    void drawElement(Canvas &canvas, const Measured &m, const Element &e, qreal origin);
    void drawRun(Canvas &canvas, const Placed &p, const QString &line, qreal top, bool justified);
    int rowsOf(const Block &block) const;
    // The page as a column of units (lines, table rows), each measured once.
    std::vector<Unit> unitsOf(const FormPage &page) const;
    void addTable(std::vector<Unit> &units, const Block &block) const;
    void fitPage(const FormPage &page, const std::vector<Unit> &units);
    void paintPage(Canvas &canvas, const FormPage &page, std::vector<Unit> &units);
    qreal drawUnits(
        Canvas &canvas, std::vector<Unit> &units, std::size_t from, std::size_t to, qreal resume);
    void drawUnit(Canvas &canvas, Unit &unit, qreal origin, qreal cut);
    void newSheet(Canvas &canvas, const QString &page);
    void footer(Canvas &canvas);

    QString valueText(const Piece &p, const QString &source, int row) const;
    QString rawText(const QString &source, int row, const QString &column) const;
    bool ticked(const Piece &p, const QString &source, int row) const;

    const Form &m_form;
    const FormData &m_data;
    bool m_watermark = false;
    QDate m_date = QDate::currentDate();
    int m_sheet = 0;
    qreal m_y = 0;
    qreal m_frameTop = 0; // where the frame of the block being printed begins
    qreal m_squeeze = 1;  // the share of the usual room between lines and blocks
};

} // namespace kesp::print
