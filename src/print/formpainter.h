#pragma once

#include "formdef.h"

#include <QDate>
#include <QStringList>

namespace kesp::print {

class Canvas;
class FormData;

// The maker named in every page footer.
QString makerName();
// "Работен вариант", the words across every sheet of a working copy.
QString watermarkWords();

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
    struct Measured;

    Measured measure(const Line &line, const QString &source, int row) const;
    void drawLine(Canvas &canvas, const Measured &m, qreal top);
    void drawRun(Canvas &canvas, const Placed &p, const QString &line, qreal top, bool justified);
    qreal blockHeight(const Block &block, int row) const;
    qreal blockSpace(const Block &block, int row) const;
    int rowsOf(const Block &block) const;
    qreal pageHeight(const FormPage &page) const;
    qreal pageSpaces(const FormPage &page) const;
    void fitPage(const FormPage &page);
    void newSheet(Canvas &canvas, const QString &page);
    void footer(Canvas &canvas);
    void paintTable(Canvas &canvas, const Block &block, const QString &page);

    QString valueText(const Piece &p, const QString &source, int row) const;
    QString rawText(const QString &source, int row, const QString &column) const;
    bool ticked(const Piece &p, const QString &source, int row) const;

    const Form &m_form;
    const FormData &m_data;
    bool m_watermark = false;
    QDate m_date = QDate::currentDate();
    int m_sheet = 0;
    qreal m_y = 0;
    qreal m_squeeze = 1; // the share of the usual room between lines and blocks
};

} // namespace kesp::print
