#include "formpainter.h"

#include "formdata.h"
#include "printcanvas.h"

#include <QFontMetricsF>
#include <QLocale>

#include <algorithm>

namespace kesp::print {

namespace {

constexpr qreal kGap = mm(2);         // between the pieces of a line
constexpr qreal kLineSpace = mm(0.8); // between the lines of a block
constexpr qreal kMinFlex = mm(14);    // the least a value's field gets
constexpr qreal kBox = mm(3.8);       // check box
constexpr qreal kCharW = mm(5);       // character box
constexpr qreal kCharH = mm(5.8);
constexpr qreal kRuleRoom = mm(0.35);  // under a line written on, for its rule
constexpr qreal kFooterRule = mm(6.5); // above the bottom margin
constexpr qreal kContentBottom = kPageHeight - kMarginBottom - mm(8);
constexpr qreal kContentWidth = kPageWidth - kMarginLeft - kMarginRight;
// A page that overflows its sheet only a little is fitted on it by narrowing the room
// between its lines and blocks, down to this share of the usual room.
constexpr qreal kLeastSqueeze = 0.25;

QFont pieceFont(const Piece &p)
{
    return formFont(p.size, p.bold, p.italic);
}

// Marks the gap in a text that a value is written into; the gap is as wide as
// kSlotBlanks blanks.
const QChar kSlot(0xE000);
constexpr int kSlotBlanks = 16;

qreal slotWidth(const QFontMetricsF &fm)
{
    return kSlotBlanks * fm.horizontalAdvance(QLatin1Char(' '));
}

qreal advance(const QFontMetricsF &fm, const QString &text)
{
    const qsizetype gaps = text.count(kSlot);
    if (gaps == 0)
        return fm.horizontalAdvance(text);
    QString plain = text;
    plain.remove(kSlot);
    return fm.horizontalAdvance(plain) + qreal(gaps) * slotWidth(fm);
}

// Greedy word wrap; a word wider than the room is cut where it must be. Blanks that lead
// a paragraph indent its first line. `ends` tells which lines end a paragraph.
QStringList wrap(const QString &text, const QFont &font, qreal width, QList<bool> *ends = nullptr)
{
    const QFontMetricsF fm(font);
    QStringList out;
    for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
        qsizetype lead = 0;
        while (lead < paragraph.size() && paragraph.at(lead) == QLatin1Char(' '))
            ++lead;
        QString line = paragraph.left(lead);
        bool bare = true; // no word on the line yet
        for (const QString &word : paragraph.mid(lead).split(QLatin1Char(' '))) {
            const QString candidate = bare ? line + word : line + QLatin1Char(' ') + word;
            if (bare || advance(fm, candidate) <= width) {
                line = candidate;
            } else {
                out.append(line);
                line = word;
            }
            bare = false;
            while (advance(fm, line) > width && line.size() > 1) {
                qsizetype cut = line.size() - 1;
                while (cut > 1 && advance(fm, line.left(cut)) > width)
                    --cut;
                out.append(line.left(cut));
                line = line.mid(cut);
            }
        }
        out.append(line);
        if (ends) {
            while (ends->size() < out.size())
                ends->append(false);
            ends->last() = true;
        }
    }
    return out;
}

bool isEmpty(const QVariant &v)
{
    return v.isNull() || !v.isValid() ||
           (v.typeId() == QMetaType::QString && v.toString().isEmpty());
}

} // namespace

QString makerName()
{
    return QStringLiteral("екипа на КЕСП+");
}

QString watermarkWords()
{
    return QStringLiteral("Работен вариант");
}

struct FormPainter::Placed
{
    const Piece *piece = nullptr;
    qreal x = 0;
    qreal width = 0;
    qreal height = 0;
    qreal firstLine = 0; // height of its first line, for centring on the line's band
    QStringList lines;   // text, value and variable pieces
    QList<bool> ends;    // which of the lines end a paragraph
    QString fill;        // the value written into a text's gap
    QStringList chars;   // digit boxes
    bool ticked = false;
};

struct FormPainter::Measured
{
    const Line *line = nullptr;
    std::vector<Placed> pieces;
    qreal band = 0;
    qreal height = 0;
};

FormPainter::FormPainter(const Form &form, const FormData &data)
    : m_form(form)
    , m_data(data)
{
}

QStringList FormPainter::printedPages() const
{
    QStringList out;
    for (const FormPage &page : m_form.pages)
        if (page.condition.isEmpty() || m_data.printsEveryPage() ||
            m_data.variable(page.condition) == QLatin1String("1"))
            out.append(page.name);
    return out;
}

QString FormPainter::rawText(const QString &source, int row, const QString &column) const
{
    const QVariant v = m_data.value(source, row, column);
    if (isEmpty(v))
        return {};
    if (v.typeId() == QMetaType::Double)
        return QLocale(QLocale::Bulgarian, QLocale::Bulgaria)
            .toString(v.toDouble(), 'f', QLocale::FloatingPointShortest);
    return v.toString();
}

QString FormPainter::valueText(const Piece &p, const QString &source, int row) const
{
    switch (p.kind) {
    case PieceKind::Text:
        if (!p.fill.isEmpty())
            return QString(p.text).replace(QStringLiteral("{}"), kSlot);
        return p.text;
    case PieceKind::Value:
        return p.prefix + rawText(source, row, p.text) + p.suffix;
    case PieceKind::Variable:
        return p.prefix + m_data.variable(p.text) + p.suffix;
    case PieceKind::LineNo:
        return p.prefix + QString::number(row + 1) + p.suffix;
    default:
        return {};
    }
}

bool FormPainter::ticked(const Piece &p, const QString &source, int row) const
{
    const QVariant v = m_data.value(source, row, p.text);
    if (isEmpty(v))
        return false;
    if (p.ticks.isEmpty())
        return v.toInt() != 0;
    return p.ticks.contains(v.toInt());
}

FormPainter::Measured
FormPainter::measure(const Line &line, const QString &listSource, int row) const
{
    Measured m;
    m.line = &line;
    const qreal room = kContentWidth - mm(line.indent) -
                       kGap * qreal(std::max<int>(0, int(line.pieces.size()) - 1));

    // Widths: fixed pieces first, then texts at their natural width, then the rest
    // shared among the growing pieces; when the texts do not fit they shrink and wrap.
    std::vector<qreal> natural(line.pieces.size(), 0);
    qreal fixed = 0, naturalSum = 0, flexSum = 0;
    for (std::size_t i = 0; i < line.pieces.size(); ++i) {
        const Piece &p = line.pieces[i];
        if (p.width > 0) {
            fixed += mm(p.width);
        } else if (p.kind == PieceKind::Box) {
            fixed += kBox;
        } else if (p.kind == PieceKind::Digits) {
            fixed += kCharW * p.count;
        } else if (p.flex > 0) {
            flexSum += p.flex;
        } else {
            const QFontMetricsF fm(pieceFont(p));
            for (const QString &part : valueText(p, listSource, row).split(QLatin1Char('\n')))
                natural[i] = std::max(natural[i], advance(fm, part) + 1);
            naturalSum += natural[i];
        }
    }
    const qreal flexRoom = flexSum > 0 ? kMinFlex * flexSum : 0;
    qreal shrink = 1;
    if (fixed + naturalSum + flexRoom > room && naturalSum > 0)
        shrink = std::max<qreal>(0.05, (room - fixed - flexRoom) / naturalSum);
    const qreal left = std::max<qreal>(0, room - fixed - naturalSum * shrink);

    qreal x = kMarginLeft + mm(line.indent);
    const QFontMetricsF normal(formFont(12));
    for (std::size_t i = 0; i < line.pieces.size(); ++i) {
        const Piece &p = line.pieces[i];
        Placed placed;
        placed.piece = &p;
        placed.x = x;
        if (p.width > 0)
            placed.width = mm(p.width);
        else if (p.kind == PieceKind::Box)
            placed.width = kBox;
        else if (p.kind == PieceKind::Digits)
            placed.width = kCharW * p.count;
        else if (p.flex > 0)
            placed.width = left * p.flex / flexSum;
        else
            placed.width = natural[i] * shrink;

        const QString source = !listSource.isEmpty() ? listSource
                               : m_form.sourceOf     ? m_form.sourceOf(p.text)
                                                     : QString();
        switch (p.kind) {
        case PieceKind::Box:
            placed.height = placed.firstLine = kBox;
            placed.ticked = ticked(p, source, row);
            break;
        case PieceKind::Digits: {
            const QString value = rawText(source, row, p.text).left(p.count);
            for (int c = 0; c < p.count; ++c)
                placed.chars.append(c < value.size() ? QString(value.at(c)) : QString());
            placed.height = placed.firstLine = kCharH;
            break;
        }
        case PieceKind::Space:
            break;
        case PieceKind::Rule:
            placed.firstLine = normal.lineSpacing();
            placed.height = placed.firstLine + kRuleRoom;
            break;
        default: {
            const QFont f = pieceFont(p);
            const QFontMetricsF fm(f);
            placed.lines = wrap(valueText(p, source, row), f, placed.width, &placed.ends);
            if (!p.fill.isEmpty()) {
                const QString fillSource = !listSource.isEmpty() ? listSource
                                           : m_form.sourceOf     ? m_form.sourceOf(p.fill)
                                                                 : QString();
                placed.fill = rawText(fillSource, row, p.fill);
            }
            placed.firstLine = fm.lineSpacing();
            placed.height = fm.lineSpacing() * placed.lines.size();
            if (p.kind == PieceKind::Value || p.kind == PieceKind::Variable)
                placed.height += kRuleRoom;
            break;
        }
        }
        m.band = std::max(m.band, placed.firstLine);
        m.pieces.push_back(placed);
        x += placed.width + kGap;
    }
    if (m.band == 0)
        m.band = normal.lineSpacing();
    for (const Placed &p : m.pieces)
        m.height = std::max(m.height, (m.band - p.firstLine) / 2 + p.height);
    m.height = std::max(m.height, m.band);
    m.height += mm(line.spaceAbove) * m_squeeze;
    return m;
}

// One line of a justified text or of a text with a gap: the blanks between its words
// stretched to fill the piece's width, the gap's value centred on a dotted rule.
void FormPainter::drawRun(
    Canvas &canvas, const Placed &p, const QString &line, qreal top, bool justified)
{
    const QFont f = pieceFont(*p.piece);
    const QFontMetricsF fm(f);
    qsizetype lead = 0;
    while (lead < line.size() && line.at(lead) == QLatin1Char(' '))
        ++lead;
    qreal x = p.x + fm.horizontalAdvance(line.left(lead));
    const QString body = line.mid(lead);
    QFont stretched = f;
    const qsizetype blanks = body.count(QLatin1Char(' '));
    if (justified && blanks > 0) {
        const qreal extra = (p.x + p.width - x - advance(fm, body)) / qreal(blanks);
        if (extra > 0)
            stretched.setWordSpacing(extra);
    }
    const QFontMetricsF sm(stretched);
    const QStringList parts = body.split(kSlot);
    for (qsizetype k = 0; k < parts.size(); ++k) {
        if (k > 0) {
            const qreal w = slotWidth(fm);
            const qreal ruleY = top + fm.ascent() + fm.descent() + mm(0.3);
            for (qreal dot = x; dot < x + w; dot += mm(1))
                canvas.line(
                    QPointF(dot, ruleY), QPointF(std::min(dot + mm(0.4), x + w), ruleY), 0.3);
            if (!p.fill.isEmpty())
                canvas.text(QPointF(x + (w - fm.horizontalAdvance(p.fill)) / 2, top), p.fill, f);
            x += w;
        }
        const QString &part = parts.at(k);
        if (!part.trimmed().isEmpty())
            canvas.text(QPointF(x, top), part, stretched);
        x += sm.horizontalAdvance(part);
    }
}

void FormPainter::drawLine(Canvas &canvas, const Measured &m, qreal top)
{
    const Line &line = *m.line;
    top += mm(line.spaceAbove) * m_squeeze;
    if (line.ruleAbove)
        canvas.line(QPointF(kMarginLeft, top - mm(0.8)),
                    QPointF(kPageWidth - kMarginRight, top - mm(0.8)));
    for (const Placed &p : m.pieces) {
        const qreal y = top + (m.band - p.firstLine) / 2;
        switch (p.piece->kind) {
        case PieceKind::Box: {
            // A box given a width stands at its left, or in its middle when centred.
            const qreal x = (p.piece->align & Qt::AlignHCenter) ? p.x + (p.width - kBox) / 2 : p.x;
            canvas.checkBox(QRectF(x, y, kBox, kBox), p.ticked);
            break;
        }
        case PieceKind::Digits: {
            const QFont f = formFont(12);
            for (int c = 0; c < p.chars.size(); ++c)
                canvas.charBox(QRectF(p.x + c * kCharW, y, kCharW, kCharH), p.chars.at(c), f);
            break;
        }
        case PieceKind::Space:
            break;
        case PieceKind::Rule: {
            const QFontMetricsF fm(formFont(12));
            const qreal ruleY = y + fm.ascent() + fm.descent() + mm(0.3);
            canvas.line(QPointF(p.x, ruleY), QPointF(p.x + p.width, ruleY), 0.3);
            break;
        }
        default: {
            const QFont f = pieceFont(*p.piece);
            const QFontMetricsF fm(f);
            const bool ruled =
                (p.piece->kind == PieceKind::Value || p.piece->kind == PieceKind::Variable) &&
                p.piece->underline;
            for (int i = 0; i < p.lines.size(); ++i) {
                const QString &t = p.lines.at(i);
                const qreal lineTop = y + i * fm.lineSpacing();
                if (ruled) {
                    const qreal ruleY = lineTop + fm.ascent() + fm.descent() + mm(0.3);
                    canvas.line(QPointF(p.x, ruleY), QPointF(p.x + p.width, ruleY), 0.3);
                }
                if (t.isEmpty())
                    continue;
                const bool justified =
                    (p.piece->align & Qt::AlignJustify) && !p.ends.value(i, true);
                if (justified || t.contains(kSlot)) {
                    drawRun(canvas, p, t, lineTop, justified);
                    continue;
                }
                qreal x = p.x;
                const qreal w = fm.horizontalAdvance(t);
                if (p.piece->align & Qt::AlignHCenter)
                    x += (p.width - w) / 2;
                else if (p.piece->align & Qt::AlignRight)
                    x += p.width - w;
                canvas.text(QPointF(x, lineTop), t, f);
            }
            break;
        }
        }
    }
}

qreal FormPainter::blockHeight(const Block &block, int row) const
{
    qreal h = 0;
    const QString source = block.kind == BlockKind::Repeated ? block.source : QString();
    for (const Line &line : block.lines)
        h += measure(line, source, row).height + kLineSpace * m_squeeze;
    return h;
}

qreal FormPainter::blockSpace(const Block &block, int row) const
{
    return (block.kind == BlockKind::Repeated && row > 0) ? 0 : mm(block.spaceAbove) * m_squeeze;
}

int FormPainter::rowsOf(const Block &block) const
{
    return block.kind == BlockKind::Repeated ? m_data.rowCount(block.source) : 1;
}

// The height of a page laid out on one endless sheet.
qreal FormPainter::pageHeight(const FormPage &page) const
{
    qreal h = 0;
    for (const Block &block : page.blocks) {
        for (int row = 0; row < rowsOf(block); ++row)
            h += blockSpace(block, row) + blockHeight(block, row);
        if (block.kind == BlockKind::ListEnd)
            h += kLineSpace * m_squeeze;
    }
    return h;
}

// The room between the lines and blocks of a page, at the usual squeeze; it does not
// depend on what the lines hold.
qreal FormPainter::pageSpaces(const FormPage &page) const
{
    qreal h = 0;
    for (const Block &block : page.blocks) {
        qreal lines = 0;
        for (const Line &line : block.lines)
            lines += kLineSpace + mm(line.spaceAbove);
        for (int row = 0; row < rowsOf(block); ++row)
            h += blockSpace(block, row) + lines;
        if (block.kind == BlockKind::ListEnd)
            h += kLineSpace;
    }
    return h;
}

// Everything but the room between lines keeps its size, so the height shrinks linearly
// with the squeeze: the page fits one sheet when it does with the least room.
void FormPainter::fitPage(const FormPage &page)
{
    m_squeeze = 1;
    for (std::size_t b = 0; b + 1 < page.blocks.size(); ++b)
        if (page.blocks[b].endsSheet)
            return; // more than one sheet by design
    const qreal room = kContentBottom - kMarginTop - mm(0.5);
    const qreal usual = pageHeight(page);
    if (usual <= room)
        return;
    const qreal spaces = pageSpaces(page);
    const qreal squeeze = spaces > 0 ? 1 - (usual - room) / spaces : 0;
    m_squeeze = squeeze >= kLeastSqueeze ? squeeze : 1;
}

void FormPainter::footer(Canvas &canvas)
{
    const qreal ruleY = kPageHeight - kMarginBottom - kFooterRule;
    canvas.line(QPointF(kMarginLeft, ruleY), QPointF(kPageWidth - kMarginRight, ruleY));
    const QFont small = formFont(8);
    const QFont smallBold = formFont(8, true);
    const QFontMetricsF fm(small), fmBold(smallBold);
    const qreal y = ruleY + mm(1);
    // "Отпечатано на [Date] от програмен продукт КЕСП+, разработен от …", the product bold.
    const QString before = QStringLiteral("Отпечатано на %1 от програмен продукт ")
                               .arg(m_date.toString(QStringLiteral("dd.MM.yyyy")));
    const QString product = QStringLiteral("КЕСП+");
    const QString after = QStringLiteral(", разработен от %1.").arg(makerName());
    qreal x = kMarginLeft;
    canvas.text(QPointF(x, y), before, small);
    x += fm.horizontalAdvance(before);
    canvas.text(QPointF(x, y), product, smallBold);
    x += fmBold.horizontalAdvance(product);
    canvas.text(QPointF(x, y), after, small);
    if (!m_form.pageNumbers)
        return;
    const QString page = QStringLiteral("стр. %1").arg(m_sheet);
    canvas.text(QPointF(kPageWidth - kMarginRight - fm.horizontalAdvance(page), y), page, small);
}

void FormPainter::paintTable(Canvas &canvas, const Block &block, const QString &page)
{
    constexpr qreal padX = mm(1.2);
    constexpr qreal padY = mm(0.8);
    const std::size_t n = block.columns.size();
    if (n == 0)
        return;
    qreal shares = 0;
    for (const TableColumn &c : block.columns)
        shares += std::max<qreal>(c.share, 0.01);
    std::vector<qreal> xs(n), widths(n);
    qreal x = kMarginLeft;
    for (std::size_t i = 0; i < n; ++i) {
        xs[i] = x;
        widths[i] = kContentWidth * std::max<qreal>(block.columns[i].share, 0.01) / shares;
        x += widths[i];
    }

    // A row is as tall as its longest cell; words wrap inside their own cell.
    using Cells = std::vector<QStringList>;
    const auto layoutRow = [&](bool heading, int row, Cells &cells) {
        qreal h = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const TableColumn &c = block.columns[i];
            const QFont f = formFont(c.size, heading);
            const QString text = heading ? c.heading : rawText(block.source, row, c.column);
            cells[i] = wrap(text, f, widths[i] - 2 * padX);
            h = std::max(h, QFontMetricsF(f).lineSpacing() * cells[i].size());
        }
        return h + 2 * padY;
    };
    const auto drawRow = [&](bool heading, const Cells &cells, qreal h) {
        for (std::size_t i = 0; i < n; ++i) {
            const TableColumn &c = block.columns[i];
            canvas.rect(QRectF(xs[i], m_y, widths[i], h));
            const QFont f = formFont(c.size, heading);
            const QFontMetricsF fm(f);
            const Qt::Alignment align = heading ? Qt::AlignHCenter : c.align;
            for (int l = 0; l < cells[i].size(); ++l) {
                const QString &t = cells[i].at(l);
                if (t.isEmpty())
                    continue;
                const qreal room = widths[i] - 2 * padX;
                qreal tx = xs[i] + padX;
                if (align & Qt::AlignHCenter)
                    tx += (room - fm.horizontalAdvance(t)) / 2;
                else if (align & Qt::AlignRight)
                    tx += room - fm.horizontalAdvance(t);
                canvas.text(QPointF(tx, m_y + padY + l * fm.lineSpacing()), t, f);
            }
        }
        m_y += h;
    };

    Cells headings(n), cells(n);
    const qreal headingHeight = layoutRow(true, -1, headings);
    const int rows = m_data.rowCount(block.source);
    qreal h = rows > 0 ? layoutRow(false, 0, cells) : 0;
    m_y += mm(block.spaceAbove);
    // The headings never stand alone at the foot of a sheet.
    if (m_y + headingHeight + h > kContentBottom && m_y > kMarginTop)
        newSheet(canvas, page);
    drawRow(true, headings, headingHeight);
    for (int row = 0; row < rows; ++row) {
        if (row > 0)
            h = layoutRow(false, row, cells);
        if (m_y + h > kContentBottom) {
            newSheet(canvas, page);
            drawRow(true, headings, headingHeight);
        }
        drawRow(false, cells, h);
    }
    m_y += kLineSpace;
}

void FormPainter::newSheet(Canvas &canvas, const QString &page)
{
    ++m_sheet;
    canvas.beginSheet(m_sheet, page);
    if (m_watermark)
        canvas.watermark(watermarkWords());
    footer(canvas);
    m_y = kMarginTop;
}

int FormPainter::paint(Canvas &canvas)
{
    m_sheet = 0;
    const QStringList pages = printedPages();
    for (const FormPage &page : m_form.pages) {
        if (!pages.contains(page.name))
            continue;
        fitPage(page);
        newSheet(canvas, page.name);
        for (std::size_t b = 0; b < page.blocks.size(); ++b) {
            const Block &block = page.blocks[b];
            if (block.kind == BlockKind::Table) {
                paintTable(canvas, block, page.name);
                continue;
            }
            const bool repeated = block.kind == BlockKind::Repeated;
            const int rows = rowsOf(block);
            const QString source = repeated ? block.source : QString();
            for (int row = 0; row < rows; ++row) {
                const qreal space = blockSpace(block, row);
                // Each line laid out once, for the break and for the drawing.
                std::vector<Measured> lines;
                lines.reserve(block.lines.size());
                qreal h = space;
                for (const Line &line : block.lines) {
                    lines.push_back(measure(line, source, row));
                    h += lines.back().height + kLineSpace * m_squeeze;
                }
                if (block.keepWithNext && row == rows - 1 && b + 1 < page.blocks.size()) {
                    const Block &next = page.blocks[b + 1];
                    if (rowsOf(next) > 0)
                        h += blockSpace(next, 0) + blockHeight(next, 0);
                }
                if (m_y + h > kContentBottom && m_y > kMarginTop)
                    newSheet(canvas, page.name);
                else
                    m_y += space;
                const qreal top = m_y;
                for (const Measured &m : lines) {
                    if (m_y + m.height > kContentBottom && m_y > kMarginTop)
                        newSheet(canvas, page.name);
                    drawLine(canvas, m, m_y);
                    m_y += m.height + kLineSpace * m_squeeze;
                }
                if (block.framed)
                    canvas.rect(QRectF(kMarginLeft - mm(1),
                                       top - mm(1),
                                       kContentWidth + mm(2),
                                       m_y - kLineSpace * m_squeeze - top + mm(1.5)));
            }
            if (block.kind == BlockKind::ListEnd) {
                canvas.line(QPointF(kMarginLeft, m_y), QPointF(kPageWidth - kMarginRight, m_y));
                m_y += kLineSpace * m_squeeze;
            }
            if (block.endsSheet && b + 1 < page.blocks.size())
                newSheet(canvas, page.name);
        }
    }
    m_squeeze = 1;
    return m_sheet;
}

} // namespace kesp::print
