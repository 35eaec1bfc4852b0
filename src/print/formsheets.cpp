#include "formdata.h"
#include "formlayout_p.h"
#include "formpainter.h"
#include "printcanvas.h"

#include <QFontMetricsF>

#include <algorithm>
#include <limits>

// Laying a page's units out on sheets: where each sheet ends, the titles a list repeats
// on the sheets it goes on to, a long text continued line by line.
namespace kesp::print {

namespace {

// A page that overflows its sheet only a little is fitted on it by narrowing the room
// between its lines and blocks, down to this share of the usual room.
constexpr qreal kLeastSqueeze = 0.25;
constexpr qreal kSheetRoom = kContentBottom - kMarginTop;

// A line that holds what the user filled in; a sheet may end under it. Headings, notes
// and column titles hold none and stay with what follows them.
bool holdsData(const Line &line)
{
    return std::any_of(line.pieces.begin(), line.pieces.end(), [](const Piece &p) {
        return p.kind == PieceKind::Value || p.kind == PieceKind::Variable ||
               p.kind == PieceKind::Box || p.kind == PieceKind::Digits ||
               p.kind == PieceKind::LineNo;
    });
}

bool startsList(const Block &block)
{
    return block.kind == BlockKind::Repeated || block.kind == BlockKind::Table ||
           block.kind == BlockKind::ListEnd;
}

} // namespace

void FormPainter::addTable(std::vector<Unit> &units, const Block &block) const
{
    constexpr qreal padX = mm(1.2);
    constexpr qreal padY = mm(0.8);
    const std::size_t n = block.columns.size();
    if (n == 0)
        return;
    qreal shares = 0;
    for (const TableColumn &c : block.columns)
        shares += std::max<qreal>(c.share, 0.01);
    Unit shape;
    shape.kind = Unit::Kind::TableRow;
    qreal x = kMarginLeft + mm(block.indent);
    for (const TableColumn &c : block.columns) {
        shape.xs.push_back(x);
        shape.widths.push_back((kContentWidth - mm(block.indent)) * std::max<qreal>(c.share, 0.01) /
                               shares);
        x += shape.widths.back();
    }

    // A row is as tall as its longest cell; words wrap inside their own cell.
    const auto row = [&](bool heading, int r) {
        Unit u = shape;
        for (std::size_t i = 0; i < n; ++i) {
            const TableColumn &c = block.columns[i];
            QFont f = formFont(c.size, heading && block.boldHeadings);
            QString text;
            if (heading)
                text = c.heading;
            else if (!c.numbered.isEmpty())
                text = c.numbered + QString::number(r + 1) + QLatin1Char('.');
            else
                text = rawText(block.source, r, c.column);
            const qreal room = shape.widths[i] - 2 * padX;
            if (!heading)
                narrowToFit(f, text, room);
            u.cells.push_back(wrapText(text, f, room).lines);
            u.fonts.push_back(f);
            u.aligns.push_back(heading ? Qt::AlignHCenter : c.align);
            u.height = std::max(u.height, QFontMetricsF(f).lineSpacing() * u.cells.back().size());
        }
        u.height += 2 * padY;
        return u;
    };

    const int headingAt = int(units.size());
    units.push_back(row(true, -1));
    units.back().blockSpace = mm(block.spaceAbove);
    units.back().breakAfter = false; // the titles stay with the first row
    const int rows = m_data.rowCount(block.source);
    for (int r = 0; r < rows; ++r) {
        units.push_back(row(false, r));
        units.back().titles = headingAt;
    }
    units.back().after = kLineSpace;
}

// Paints a unit with its top at `origin`; of a line, only what ends above `cut` and was
// not painted before.
void FormPainter::drawUnit(Canvas &canvas, Unit &u, qreal origin, qreal cut)
{
    switch (u.kind) {
    case Unit::Kind::ListEnd:
        canvas.line(QPointF(kMarginLeft, origin), QPointF(kPageWidth - kMarginRight, origin));
        return;
    case Unit::Kind::TableRow:
        for (std::size_t i = 0; i < u.cells.size(); ++i) {
            constexpr qreal padX = mm(1.2);
            constexpr qreal padY = mm(0.8);
            canvas.rect(QRectF(u.xs[i], origin, u.widths[i], u.height));
            const QFontMetricsF fm(u.fonts[i]);
            const qreal room = u.widths[i] - 2 * padX;
            for (int l = 0; l < u.cells[i].size(); ++l) {
                const QString &t = u.cells[i].at(l);
                if (t.isEmpty())
                    continue;
                qreal tx = u.xs[i] + padX;
                if (u.aligns[i] & Qt::AlignHCenter)
                    tx += (room - fm.horizontalAdvance(t)) / 2;
                else if (u.aligns[i] & Qt::AlignRight)
                    tx += room - fm.horizontalAdvance(t);
                canvas.text(QPointF(tx, origin + padY + l * fm.lineSpacing()), t, u.fonts[i]);
            }
        }
        return;
    case Unit::Kind::Line:
        break;
    }
    const Measured &m = u.line;
    if (u.done.empty()) {
        u.done.assign(m.elements.size(), 0);
        if (m.line->ruleAbove)
            canvas.line(QPointF(kMarginLeft, origin - mm(0.8)),
                        QPointF(kPageWidth - kMarginRight, origin - mm(0.8)));
    }
    for (std::size_t e = 0; e < m.elements.size(); ++e) {
        if (u.done[e] || m.elements[e].bottom > cut)
            continue;
        drawElement(canvas, m, m.elements[e], origin);
        u.done[e] = 1;
    }
}

std::vector<FormPainter::Unit> FormPainter::unitsOf(const FormPage &page) const
{
    std::vector<Unit> units;
    for (std::size_t b = 0; b < page.blocks.size(); ++b) {
        const Block &block = page.blocks[b];
        const std::size_t first = units.size();
        if (block.kind == BlockKind::Table) {
            addTable(units, block);
        } else if (block.kind == BlockKind::ListEnd) {
            if (!units.empty())
                units.back().breakAfter = false; // the closing rule stays with the last row
            Unit u;
            u.kind = Unit::Kind::ListEnd;
            u.blockSpace = mm(block.spaceAbove);
            u.after = kLineSpace;
            units.push_back(std::move(u));
        } else {
            const bool repeated = block.kind == BlockKind::Repeated;
            const QString source = repeated ? block.source : QString();
            const std::size_t n = block.lines.size();
            for (int row = 0; row < rowsOf(block); ++row) {
                int titles = -1;
                for (std::size_t l = 0; l < n; ++l) {
                    const Line &line = block.lines[l];
                    Unit u;
                    u.line = measure(line, source, row);
                    u.height = u.line.height;
                    u.blockSpace = l == 0 && (!repeated || row == 0) ? mm(block.spaceAbove) : 0;
                    u.lineSpace = mm(line.spaceAbove);
                    u.after = kLineSpace;
                    // A list's row stays whole; a block's first line (its item's text)
                    // stays with the next.
                    u.breakAfter = repeated ? l + 1 == n : holdsData(line) && (l > 0 || n == 1);
                    if (int(l) == block.titleLine)
                        titles = int(units.size());
                    else if (titles >= 0)
                        u.titles = titles;
                    units.push_back(std::move(u));
                }
                if (block.framed && units.size() > first) {
                    units[first].frameStart = true;
                    units.back().frameEnd = true;
                }
            }
        }
        if (units.size() == first)
            continue;
        Unit &last = units.back();
        if (block.keepWithNext ||
            (b + 1 < page.blocks.size() && startsList(page.blocks[b + 1]) &&
             block.kind != BlockKind::Repeated && block.kind != BlockKind::Table))
            last.breakAfter = false;
        if (block.endsSheet && b + 1 < page.blocks.size())
            last.endsSheet = true;
    }
    return units;
}

// Everything but the room between lines keeps its size, so the height shrinks linearly
// with the squeeze: the page fits one sheet when it does with the least room.
void FormPainter::fitPage(const FormPage &page, const std::vector<Unit> &units)
{
    m_squeeze = 1;
    for (std::size_t b = 0; b + 1 < page.blocks.size(); ++b)
        if (page.blocks[b].endsSheet)
            return; // more than one sheet by design
    qreal usual = 0, spaces = 0;
    for (const Unit &u : units) {
        spaces += u.blockSpace + u.lineSpace + u.after;
        usual += u.blockSpace + u.lineSpace + u.after + u.height;
    }
    const qreal room = kSheetRoom - mm(0.5);
    if (usual <= room)
        return;
    const qreal squeeze = spaces > 0 ? 1 - (usual - room) / spaces : 0;
    m_squeeze = squeeze >= kLeastSqueeze ? squeeze : 1;
}

// Paints units [from, to) from m_y; the first goes on at `resume` below its top when
// the sheet before held the rest of it. Returns where the last one ends.
qreal FormPainter::drawUnits(
    Canvas &canvas, std::vector<Unit> &units, std::size_t from, std::size_t to, qreal resume)
{
    qreal y = m_y;
    for (std::size_t k = from; k < to; ++k) {
        Unit &u = units[k];
        qreal origin = y - resume;
        if (k > from)
            origin += (u.blockSpace + u.lineSpace) * m_squeeze;
        else if (resume == 0)
            origin += u.lineSpace * m_squeeze;
        if (u.frameStart)
            m_frameTop = origin;
        drawUnit(canvas, u, origin, std::numeric_limits<qreal>::max());
        if (u.frameEnd)
            canvas.rect(QRectF(kMarginLeft - mm(1),
                               m_frameTop - mm(1),
                               kContentWidth + mm(2),
                               origin + u.height - m_frameTop + mm(1.5)));
        y = origin + u.height + u.after * m_squeeze;
        resume = 0;
    }
    return y;
}

void FormPainter::paintPage(Canvas &canvas, const FormPage &page, std::vector<Unit> &units)
{
    constexpr std::size_t none = std::numeric_limits<std::size_t>::max();
    newSheet(canvas, page.name);
    std::size_t i = 0;
    qreal resume = 0; // how much of unit i the sheets before held
    while (i < units.size()) {
        // A list going on from the sheet before repeats its titles.
        if (units[i].titles >= 0 && std::size_t(units[i].titles) < i) {
            Unit titles = units[std::size_t(units[i].titles)];
            titles.done.clear();
            drawUnit(canvas, titles, m_y, std::numeric_limits<qreal>::max());
            m_y += titles.height + titles.after * m_squeeze;
        }

        // How far this sheet goes: k is the first unit that does not fit whole.
        qreal y = m_y;
        std::size_t k = i, lastBreak = none;
        qreal lastBreakY = 0;
        bool endHere = false;
        for (; k < units.size(); ++k) {
            const Unit &u = units[k];
            const qreal space = k == i ? (resume > 0 ? 0 : u.lineSpace * m_squeeze)
                                       : (u.blockSpace + u.lineSpace) * m_squeeze;
            if (y + space + u.height - (k == i ? resume : 0) > kContentBottom)
                break;
            y += space + u.height - (k == i ? resume : 0) + u.after * m_squeeze;
            if (u.breakAfter || u.endsSheet) {
                lastBreak = k;
                lastBreakY = y;
            }
            if (u.endsSheet) {
                endHere = true;
                ++k;
                break;
            }
        }
        if (k == units.size() && !endHere) {
            m_y = drawUnits(canvas, units, i, k, resume);
            break;
        }
        if (endHere) {
            drawUnits(canvas, units, i, k, resume);
            if (k < units.size())
                newSheet(canvas, page.name);
            i = k;
            resume = 0;
            continue;
        }

        // Unit k does not fit whole. A line of several text lines may split between them.
        Unit &u = units[k];
        qreal origin = k == i ? m_y - resume : y + (u.blockSpace + u.lineSpace) * m_squeeze;
        if (k == i && resume == 0)
            origin += u.lineSpace * m_squeeze;
        const qreal cut = kContentBottom - origin;
        bool splits = false;
        if (u.kind == Unit::Kind::Line) {
            for (std::size_t e = 0; e < u.line.elements.size(); ++e)
                if ((u.done.empty() || !u.done[e]) && u.line.elements[e].bottom <= cut) {
                    splits = true;
                    break;
                }
        }
        const bool breaks = lastBreak != none;
        const bool tall = u.height > kSheetRoom / 4;
        if (splits && (!breaks || tall || kContentBottom - lastBreakY > kSheetRoom / 3)) {
            drawUnits(canvas, units, i, k, resume);
            drawUnit(canvas, u, origin, cut);
            newSheet(canvas, page.name);
            i = k;
            resume = u.height;
            for (std::size_t e = 0; e < u.line.elements.size(); ++e)
                if (!u.done[e])
                    resume = std::min(resume, u.line.elements[e].top);
            if (resume >= u.height) { // nothing of it left
                ++i;
                resume = 0;
            }
            continue;
        }
        std::size_t end = breaks ? lastBreak + 1 : k;
        if (end == i) // one unit taller than a sheet, that cannot split: it goes as it is
            end = i + 1;
        drawUnits(canvas, units, i, end, resume);
        i = end;
        resume = 0;
        if (i < units.size())
            newSheet(canvas, page.name);
    }
}

} // namespace kesp::print
