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
constexpr qreal kFooterRule = mm(6.5); // above the bottom margin
constexpr qreal kContentBottom = kPageHeight - kMarginBottom - mm(8);
constexpr qreal kContentWidth = kPageWidth - kMarginLeft - kMarginRight;

QFont pieceFont(const Piece &p)
{
    return formFont(p.size, p.bold, p.italic);
}

// Greedy word wrap; a word wider than the room is cut where it must be.
QStringList wrap(const QString &text, const QFont &font, qreal width)
{
    const QFontMetricsF fm(font);
    QStringList out;
    for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
        QString line;
        for (const QString &word : paragraph.split(QLatin1Char(' '))) {
            const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
            if (fm.horizontalAdvance(candidate) <= width || line.isEmpty()) {
                line = candidate;
            } else {
                out.append(line);
                line = word;
            }
            while (fm.horizontalAdvance(line) > width && line.size() > 1) {
                int cut = line.size() - 1;
                while (cut > 1 && fm.horizontalAdvance(line.left(cut)) > width)
                    --cut;
                out.append(line.left(cut));
                line = line.mid(cut);
            }
        }
        out.append(line);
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
                natural[i] = std::max(natural[i], fm.horizontalAdvance(part) + 1);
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
            placed.height = placed.firstLine + mm(0.6);
            break;
        default: {
            const QFont f = pieceFont(p);
            const QFontMetricsF fm(f);
            placed.lines = wrap(valueText(p, source, row), f, placed.width);
            placed.firstLine = fm.lineSpacing();
            placed.height = fm.lineSpacing() * placed.lines.size();
            if (p.kind == PieceKind::Value || p.kind == PieceKind::Variable)
                placed.height += mm(0.6); // room for the rule under it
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
    m.height += mm(line.spaceAbove);
    return m;
}

void FormPainter::drawLine(Canvas &canvas, const Measured &m, qreal top)
{
    const Line &line = *m.line;
    top += mm(line.spaceAbove);
    if (line.ruleAbove)
        canvas.line(QPointF(kMarginLeft, top - mm(0.8)),
                    QPointF(kPageWidth - kMarginRight, top - mm(0.8)));
    for (const Placed &p : m.pieces) {
        const qreal y = top + (m.band - p.firstLine) / 2;
        switch (p.piece->kind) {
        case PieceKind::Box:
            canvas.checkBox(QRectF(p.x, y, kBox, kBox), p.ticked);
            break;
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
        h += measure(line, source, row).height + kLineSpace;
    return h;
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
        newSheet(canvas, page.name);
        for (const Block &block : page.blocks) {
            if (block.kind == BlockKind::Table) {
                paintTable(canvas, block, page.name);
                continue;
            }
            const bool repeated = block.kind == BlockKind::Repeated;
            const int rows = repeated ? m_data.rowCount(block.source) : 1;
            for (int row = 0; row < rows; ++row) {
                const qreal space = (repeated && row > 0) ? 0 : mm(block.spaceAbove);
                const qreal h = blockHeight(block, row) + space;
                if (m_y + h > kContentBottom && m_y > kMarginTop)
                    newSheet(canvas, page.name);
                else
                    m_y += space;
                const qreal top = m_y;
                const QString source = repeated ? block.source : QString();
                for (const Line &line : block.lines) {
                    const Measured m = measure(line, source, row);
                    if (m_y + m.height > kContentBottom && m_y > kMarginTop)
                        newSheet(canvas, page.name);
                    drawLine(canvas, m, m_y);
                    m_y += m.height + kLineSpace;
                }
                if (block.framed)
                    canvas.rect(QRectF(kMarginLeft - mm(1),
                                       top - mm(1),
                                       kContentWidth + mm(2),
                                       m_y - top + mm(0.5)));
            }
            if (block.kind == BlockKind::ListEnd) {
                canvas.line(QPointF(kMarginLeft, m_y), QPointF(kPageWidth - kMarginRight, m_y));
                m_y += kLineSpace;
            }
        }
    }
    return m_sheet;
}

} // namespace kesp::print
