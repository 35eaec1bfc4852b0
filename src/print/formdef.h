#pragma once

#include <QList>
#include <QString>

#include <QHash>

#include <functional>
#include <initializer_list>
#include <vector>

// A printed form written as data: pages of blocks, blocks of lines, lines of pieces
// laid out left to right. The painter knows nothing of any particular form.
namespace kesp::print {

enum class PieceKind {
    Text,     // a fixed text
    Value,    // a column's value, written on a thin rule
    Box,      // a square check box
    Digits,   // a value in N character boxes, one character each
    Variable, // a report variable
    LineNo,   // the row's number within its list
    Space,    // empty room
    Rule,     // a line to write or sign on
};

struct Piece
{
    PieceKind kind = PieceKind::Text;
    QString text;     // Text: the words; Value/Box/Digits: the column; Variable: its name
    QString prefix;   // printed before a Value, Variable or LineNo without a gap
    QString suffix;   // printed after it
    QList<int> ticks; // Box over an integer column: ticked for these values
    int count = 0;    // Digits: the number of boxes
    qreal width = 0;  // mm; 0 lets the layout choose
    qreal flex = 0;   // share of the room left over; 0 for a natural width
    int size = 12;    // points
    bool bold = false;
    bool italic = false;
    bool underline = true; // Value: the rule under it
    Qt::Alignment align = Qt::AlignLeft;
    QString fill; // Text: a column written into the gap the text marks with "{}"

    // Fluent setters, so that a form's table reads like the form.
    Piece &w(qreal mm)
    {
        width = mm;
        flex = 0;
        return *this;
    }
    Piece &grow(qreal share = 1)
    {
        flex = share;
        width = 0;
        return *this;
    }
    Piece &pt(int points)
    {
        size = points;
        return *this;
    }
    Piece &strong()
    {
        bold = true;
        return *this;
    }
    Piece &slant()
    {
        italic = true;
        return *this;
    }
    Piece &centre()
    {
        align = Qt::AlignHCenter;
        return *this;
    }
    Piece &right()
    {
        align = Qt::AlignRight;
        return *this;
    }
    // Lines stretched to the full width, but for the last of each paragraph.
    Piece &justify()
    {
        align = Qt::AlignJustify;
        return *this;
    }
    Piece &filledWith(const QString &column)
    {
        fill = column;
        return *this;
    }
    Piece &bare()
    {
        underline = false;
        return *this;
    }
};

struct Line
{
    std::vector<Piece> pieces;
    qreal indent = 0;     // mm
    qreal spaceAbove = 0; // mm
    bool ruleAbove = false;

    Line() = default;
    Line(std::initializer_list<Piece> p)
        : pieces(p)
    {
    }
    Line &in(qreal mm)
    {
        indent = mm;
        return *this;
    }
    Line &above(qreal mm)
    {
        spaceAbove = mm;
        return *this;
    }
    Line &ruled()
    {
        ruleAbove = true;
        return *this;
    }
};

enum class BlockKind {
    Block,    // printed once
    Repeated, // once per row of its list; nothing for an empty list
    ListEnd,  // a closing rule under a list
    Table,    // a ruled table of its list's rows under headings repeated on every sheet
};

// A column of a ruled table: its heading and the list's column in its cells.
struct TableColumn
{
    QString heading;
    QString column;
    qreal share = 1; // of the table's width
    int size = 10;   // points, of heading and cells
    Qt::Alignment align = Qt::AlignLeft;
    // Not empty: the cells number the rows, this text + the row's number + ".".
    QString numbered = {};
};

struct Block
{
    BlockKind kind = BlockKind::Block;
    QString source; // Repeated: the list it walks
    std::vector<Line> lines;
    bool framed = false; // a thin frame around the block
    // Table: its columns, left to right.
    std::vector<TableColumn> columns;
    qreal spaceAbove = 1.5;
    // Never ends a sheet: its last line goes with the first line of the block after it.
    bool keepWithNext = false;
    // The sheet ends under it, as under a footnote.
    bool endsSheet = false;
    // Table: headings in bold; the room left of it, mm.
    bool boldHeadings = true;
    qreal indent = 0;
    // The line (by index) repeated at the top of a sheet that the block goes on to: the
    // titles of its columns.
    int titleLine = -1;
};

struct FormPage
{
    QString name;      // the page's name in the report (Page1, Pril3, …)
    QString condition; // a report variable that must be "1" for the page to print; empty: always
    std::vector<Block> blocks;
};

struct Form
{
    std::vector<FormPage> pages;
    // The source a column is read from outside a repeated block.
    std::function<QString(const QString &column)> sourceOf;
    // The empty rows each list prints on the blank form.
    QHash<QString, int> blankRows;
    // The footer numbers the sheets.
    bool pageNumbers = true;
    // The footer in the sans-serif face (the notification's), else in the form's own.
    bool sansFooter = false;
};

// --- Pieces ----------------------------------------------------------------------------

inline Piece T(const QString &text)
{
    Piece p;
    p.text = text;
    return p;
}
// A text that takes the room left over and wraps in it.
inline Piece W(const QString &text)
{
    return T(text).grow();
}
inline Piece V(const QString &column)
{
    Piece p;
    p.kind = PieceKind::Value;
    p.text = column;
    p.flex = 1;
    return p;
}
// A value with texts joined to it without a gap: "/" + IMENA + "/".
inline Piece V(const QString &prefix, const QString &column, const QString &suffix)
{
    Piece p = V(column);
    p.prefix = prefix;
    p.suffix = suffix;
    return p;
}
// A yes/no column's box.
inline Piece B(const QString &column)
{
    Piece p;
    p.kind = PieceKind::Box;
    p.text = column;
    return p;
}
// An integer column's box, ticked for any of the values.
inline Piece B(const QString &column, std::initializer_list<int> values)
{
    Piece p = B(column);
    p.ticks = QList<int>(values);
    return p;
}
inline Piece D(const QString &column, int boxes)
{
    Piece p;
    p.kind = PieceKind::Digits;
    p.text = column;
    p.count = boxes;
    return p;
}
inline Piece Var(const QString &name, const QString &prefix = {}, const QString &suffix = {})
{
    Piece p;
    p.kind = PieceKind::Variable;
    p.text = name;
    p.prefix = prefix;
    p.suffix = suffix;
    p.flex = 1;
    return p;
}
inline Piece No(const QString &prefix, const QString &suffix)
{
    Piece p;
    p.kind = PieceKind::LineNo;
    p.prefix = prefix;
    p.suffix = suffix;
    return p;
}
// A line to sign on, of a fixed width.
inline Piece Rule(qreal mm)
{
    Piece p;
    p.kind = PieceKind::Rule;
    p.width = mm;
    return p;
}
// Empty room: a fixed width, or (0) a share of what is left.
inline Piece Gap(qreal mm = 0)
{
    Piece p;
    p.kind = PieceKind::Space;
    if (mm > 0)
        p.width = mm;
    else
        p.flex = 1;
    return p;
}

} // namespace kesp::print
