#pragma once

// The painter's own measures of a form: shared by the files that lay it out and paint it.

#include "formpainter.h"
#include "printcanvas.h"
#include "textwrap.h"

#include <QFont>
#include <QStringList>

#include <vector>

namespace kesp::print {

constexpr qreal kGap = mm(2);         // between the pieces of a line
constexpr qreal kLineSpace = mm(0.8); // between the lines of a block
constexpr qreal kContentBottom = kPageHeight - kMarginBottom - mm(8);
constexpr qreal kContentWidth = kPageWidth - kMarginLeft - kMarginRight;

// One piece of a line, placed and measured.
struct FormPainter::Placed
{
    const Piece *piece = nullptr;
    QFont font;
    qreal x = 0;
    qreal y = 0; // below the line's top, centring it on the line's band
    qreal width = 0;
    qreal height = 0;
    qreal firstLine = 0; // height of its first line, for centring on the line's band
    QStringList lines;   // text, value and variable pieces
    QList<bool> ends;    // which of the lines end a paragraph
    QString fill;        // the value written into a text's gap
    QStringList chars;   // digit boxes
    bool ticked = false;
};

// What a line paints that a sheet break must not cut: one line of a text, a box.
struct FormPainter::Element
{
    int piece = 0;
    int line = -1; // the text line of the piece; -1 for the whole piece
    qreal top = 0; // below the line's top
    qreal bottom = 0;
};

struct FormPainter::Measured
{
    const Line *line = nullptr;
    std::vector<Placed> pieces;
    std::vector<Element> elements; // top to bottom
    qreal band = 0;
    qreal height = 0; // without the room above the line
};

// One step down a page: a line of a block, or a row of a ruled table.
struct FormPainter::Unit
{
    enum class Kind { Line, TableRow, ListEnd };
    Kind kind = Kind::Line;
    Measured line;
    // A table row: its cells' lines, fonts and places.
    std::vector<QStringList> cells;
    std::vector<QFont> fonts;
    std::vector<Qt::Alignment> aligns;
    std::vector<qreal> xs, widths;
    // Room, at the usual squeeze: above the block (none at the top of a sheet), above the
    // line, and under it.
    qreal blockSpace = 0;
    qreal lineSpace = 0;
    qreal after = 0;
    qreal height = 0;
    bool breakAfter = true; // a sheet may end under it
    bool endsSheet = false;
    int titles = -1; // the unit repeated at the top of a sheet the list goes on to
    bool frameStart = false;
    bool frameEnd = false;
    std::vector<char> done; // the elements already painted, when split over sheets
};

} // namespace kesp::print
