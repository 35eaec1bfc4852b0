#pragma once

#include "formdef.h"

#include <initializer_list>
#include <vector>

// Pieces, lines and blocks that the declaration's pages share: headings, notes, item
// numbers, the signature block.
namespace kesp::print::blocks {

inline QString s(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

inline Piece note(const char *text)
{
    return W(s(text)).pt(10).slant();
}
inline Piece caption(const char *text)
{
    return W(s(text)).pt(10).centre();
}
inline Piece bold(const char *text)
{
    return T(s(text)).strong();
}
// An item's number in the left column.
inline Piece item(const char *number)
{
    return T(s(number)).w(9);
}

inline Block block(std::initializer_list<Line> lines, qreal spaceAbove = 1.5)
{
    Block b;
    b.lines = lines;
    b.spaceAbove = spaceAbove;
    return b;
}

// The same for lines built up in code.
inline Block block(std::vector<Line> lines, qreal spaceAbove = 1.5)
{
    Block b;
    b.lines = std::move(lines);
    b.spaceAbove = spaceAbove;
    return b;
}

inline Block repeated(const QString &source, std::initializer_list<Line> lines)
{
    Block b = block(lines, 0.5);
    b.kind = BlockKind::Repeated;
    b.source = source;
    return b;
}

// A closing rule under a list.
inline Block listEnd()
{
    Block b;
    b.kind = BlockKind::ListEnd;
    b.spaceAbove = 0;
    return b;
}

inline Line heading(const char *text)
{
    return Line{W(s(text)).strong().centre()}.ruled().above(2);
}

// The signature block that closes Page1, Page2 and each appendix: the date, the first
// filer under the signature line, and a signature line for every other filer.
void signature(std::vector<Block> &blocks);

} // namespace kesp::print::blocks
