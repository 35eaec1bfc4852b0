/*
 * Lays out and paints a declarative form onto sheets. paint takes the pages that printedPages
 * selects, in form order, and turns each into measured units before fitting and painting them.
 * measure places the pieces of one line across the width, wraps their text, and lists the elements
 * a sheet break must not cut. drawElement and drawRun then paint those elements at a given origin.
 * The sheet counter and the current y are shared across pages, and newSheet must run before
 * anything is drawn on a sheet.
 */
#include "formpainter.h"

#include "formdata.h"
#include "formlayout_p.h"
#include "printcanvas.h"

#include <QFontMetricsF>

#include <algorithm>

namespace kesp::print {

namespace {

// Room set aside per flex share when deciding whether the natural-width texts must shrink.
constexpr qreal kMinFlex = mm(14); // the least a value's field gets
constexpr qreal kBox = mm(3.8);    // check box
constexpr qreal kCharW = mm(5);    // character box
constexpr qreal kCharH = mm(5.8);
// Extra height under a value or variable line, so that its rule fits below the descent.
constexpr qreal kRuleRoom = mm(0.35);  // under a line written on, for its rule
constexpr qreal kFooterRule = mm(6.5); // above the bottom margin

QFont pieceFont(const Piece &p)
{
    return formFont(p.size, p.bold, p.italic);
}

// Null, invalid or empty-string values count as empty; a numeric zero does not.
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

// With working set, "Title" becomes "Title - " followed by the watermark words; otherwise the
// title is returned unchanged.
QString printTitle(const QString &title, bool working)
{
    return working ? title + QStringLiteral(" - ") + watermarkWords() : title;
}

FormPainter::FormPainter(const Form &form, const FormData &data)
    : m_form(form)
    , m_data(data)
{
}

// A page prints when it has no condition, when the data prints every page (the blank form), or
// when its variable is exactly "1".
QStringList FormPainter::printedPages() const
{
    QStringList out;
    for (const FormPage &page : m_form.pages)
        if (page.condition.isEmpty() || m_data.printsEveryPage() ||
            m_data.variable(page.condition) == QLatin1String("1"))
            out.append(page.name);
    return out;
}

// Doubles use up to 15 significant digits with a decimal comma, so 0.1 gives "0,1"; other types
// use QVariant's own text.
QString FormPainter::rawText(const QString &source, int row, const QString &column) const
{
    const QVariant v = m_data.value(source, row, column);
    if (isEmpty(v))
        return {};
    if (v.typeId() == QMetaType::Double) // as the row dialog shows it
        return QString::number(v.toDouble(), 'g', 15).replace(QLatin1Char('.'), QLatin1Char(','));
    return v.toString();
}

// For a Text with a fill, "{}" becomes the slot marker that drawRun later splits on. Line numbers
// count from 1, so row 0 prints "1".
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

// With no tick list, any nonzero integer ticks the box; with B(col, {2, 3}), a value of 3 ticks it
// and 1 does not. An empty value never ticks.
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
    // The room excludes the indent and one kGap between each pair of neighbouring pieces.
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
            TextWidths widths(pieceFont(p));
            for (const QString &part : valueText(p, listSource, row).split(QLatin1Char('\n')))
                natural[i] = std::max(natural[i], widths.of(part) + 1);
            naturalSum += natural[i];
        }
    }
    // Example: room 100, fixed 40, one flex piece (14 reserved) and texts of natural width 60.
    // Then 114 > 100, so shrink = (100 − 40 − 14) / 60 ≈ 0.77, and the flex piece gets the 14 that
    // is left. Shrink never goes below 0.05, and left never goes below 0.
    const qreal flexRoom = flexSum > 0 ? kMinFlex * flexSum : 0;
    qreal shrink = 1;
    if (fixed + naturalSum + flexRoom > room && naturalSum > 0)
        shrink = std::max<qreal>(0.05, (room - fixed - flexRoom) / naturalSum);
    const qreal left = std::max<qreal>(0, room - fixed - naturalSum * shrink);

    // Pieces are placed left to right from the indented margin, each one advancing x by its width
    // plus kGap.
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

        // A repeated block's list wins. Outside one, the form's sourceOf maps the column to its
        // source; without that mapping the source is empty.
        const QString source = !listSource.isEmpty() ? listSource
                               : m_form.sourceOf     ? m_form.sourceOf(p.text)
                                                     : QString();
        switch (p.kind) {
        case PieceKind::Box:
            placed.height = placed.firstLine = kBox;
            placed.ticked = ticked(p, source, row);
            break;
        case PieceKind::Digits: {
            // The value is cut to the number of boxes, and short values leave the trailing boxes
            // blank: "123" in 5 boxes gives "1", "2", "3", "", "".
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
            placed.font = pieceFont(p);
            const QString text = valueText(p, source, row);
            // Only non-Text pieces are passed to narrowToFit; fixed texts keep their font and rely
            // on wrapping.
            if (p.kind != PieceKind::Text)
                narrowToFit(placed.font, text, placed.width);
            const QFontMetricsF fm(placed.font);
            Wrapped wrapped = wrapText(text, placed.font, placed.width);
            placed.lines = std::move(wrapped.lines);
            placed.ends = std::move(wrapped.ends);
            // The gap's column is looked up separately, because it may belong to another source
            // than the text itself.
            if (!p.fill.isEmpty()) {
                const QString fillSource = !listSource.isEmpty() ? listSource
                                           : m_form.sourceOf     ? m_form.sourceOf(p.fill)
                                                                 : QString();
                placed.fill = rawText(fillSource, row, p.fill);
            }
            placed.firstLine = fm.lineSpacing();
            // Height is the number of wrapped lines times the line spacing, plus rule room for
            // values and variables.
            placed.height = fm.lineSpacing() * placed.lines.size();
            if (p.kind == PieceKind::Value || p.kind == PieceKind::Variable)
                placed.height += kRuleRoom;
            break;
        }
        }
        // The band is the tallest first line among the pieces; every piece is then centred on it
        // vertically.
        m.band = std::max(m.band, placed.firstLine);
        m.pieces.push_back(std::move(placed));
        x += m.pieces.back().width + kGap;
    }
    // A line holding only spaces still takes one 12-point line of height.
    if (m.band == 0)
        m.band = normal.lineSpacing();

    // What a sheet break must not cut, top to bottom.
    for (std::size_t i = 0; i < m.pieces.size(); ++i) {
        Placed &p = m.pieces[i];
        // Example: with a band of 6 and a box of 3.8, the box's y is (6 − 3.8) / 2 = 1.1.
        p.y = (m.band - p.firstLine) / 2;
        m.height = std::max(m.height, p.y + p.height);
        switch (p.piece->kind) {
        case PieceKind::Space:
            break;
        case PieceKind::Box:
        case PieceKind::Digits:
        case PieceKind::Rule:
            m.elements.push_back({int(i), -1, p.y, p.y + p.height});
            break;
        default: {
            const qreal spacing = QFontMetricsF(p.font).lineSpacing();
            const bool ruled =
                (p.piece->kind == PieceKind::Value || p.piece->kind == PieceKind::Variable) &&
                p.piece->underline;
            for (int l = 0; l < p.lines.size(); ++l) {
                // Empty wrapped lines of unruled pieces yield no element, but a ruled value keeps
                // one so that its rule still paints when it is blank.
                if (!ruled && p.lines.at(l).isEmpty())
                    continue;
                const qreal top = p.y + l * spacing;
                m.elements.push_back({int(i), l, top, top + spacing + (ruled ? kRuleRoom : 0)});
            }
            break;
        }
        }
    }
    m.height = std::max(m.height, m.band);
    // A stable sort keeps piece order among elements with equal tops, so pieces at the same height
    // paint left to right.
    std::stable_sort(m.elements.begin(), m.elements.end(), [](const Element &a, const Element &b) {
        return a.top < b.top;
    });
    return m;
}

// One line of a justified text or of a text with a gap: the blanks between its words
// stretched to fill the piece's width, the gap's value centred on a dotted rule.
void FormPainter::drawRun(
    Canvas &canvas, const Placed &p, const QString &line, qreal top, bool justified)
{
    const QFont &f = p.font;
    const QFontMetricsF fm(f);
    TextWidths widths(f);
    // Leading blanks are not stretched; they only move the start of the run.
    qsizetype lead = 0;
    while (lead < line.size() && line.at(lead) == QLatin1Char(' '))
        ++lead;
    qreal x = p.x + fm.horizontalAdvance(line.left(lead));
    const QString body = line.mid(lead);
    QFont stretched = f;
    const qsizetype blanks = body.count(QLatin1Char(' '));
    // Example: 6 of free width over 3 blanks adds 2 to each word gap. Nothing is added when the
    // text already fills the piece.
    if (justified && blanks > 0) {
        const qreal extra = (p.x + p.width - x - widths.of(body)) / qreal(blanks);
        if (extra > 0)
            stretched.setWordSpacing(extra);
    }
    const QFontMetricsF sm(stretched);
    // Each slot between parts draws a dotted rule of slot width (0.4 dashes every 1) and centres
    // the fill value on it. Parts that are only blanks still advance x.
    const QStringList parts = body.split(kSlot);
    for (qsizetype k = 0; k < parts.size(); ++k) {
        if (k > 0) {
            const qreal w = widths.slot();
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

void FormPainter::drawElement(Canvas &canvas, const Measured &m, const Element &e, qreal origin)
{
    const Placed &p = m.pieces[std::size_t(e.piece)];
    const qreal y = origin + p.y;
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
        // The sign rule sits at the same offset below the top as a value's rule in 12-point text.
        const qreal ruleY = y + fm.ascent() + fm.descent() + mm(0.3);
        canvas.line(QPointF(p.x, ruleY), QPointF(p.x + p.width, ruleY), 0.3);
        break;
    }
    default: {
        const QFontMetricsF fm(p.font);
        const QString &t = p.lines.at(e.line);
        const qreal lineTop = y + e.line * fm.lineSpacing();
        if ((p.piece->kind == PieceKind::Value || p.piece->kind == PieceKind::Variable) &&
            p.piece->underline) {
            const qreal ruleY = lineTop + fm.ascent() + fm.descent() + mm(0.3);
            canvas.line(QPointF(p.x, ruleY), QPointF(p.x + p.width, ruleY), 0.3);
        }
        // The rule is drawn before this check, so an empty value still shows its writing line.
        if (t.isEmpty())
            break;
        // Justification skips each paragraph's last line; a line index missing from ends counts as
        // a paragraph end.
        const bool justified = (p.piece->align & Qt::AlignJustify) && !p.ends.value(e.line, true);
        if (justified || t.contains(kSlot)) {
            drawRun(canvas, p, t, lineTop, justified);
            break;
        }
        qreal x = p.x;
        if (p.piece->align & (Qt::AlignHCenter | Qt::AlignRight)) {
            const qreal w = fm.horizontalAdvance(t);
            x += (p.piece->align & Qt::AlignHCenter) ? (p.width - w) / 2 : p.width - w;
        }
        canvas.text(QPointF(x, lineTop), t, p.font);
        break;
    }
    }
}

int FormPainter::rowsOf(const Block &block) const
{
    // A repeated block's row count can be 0; any other block counts as one row.
    return block.kind == BlockKind::Repeated ? m_data.rowCount(block.source) : 1;
}

// The footer has a rule just above the bottom margin and, under it, three runs placed by advancing
// x by each run's width in its own font, so the product name sits bold within the sentence. The
// page number is right-aligned and reads m_sheet.
void FormPainter::footer(Canvas &canvas)
{
    const qreal ruleY = kPageHeight - kMarginBottom - kFooterRule;
    canvas.line(QPointF(kMarginLeft, ruleY), QPointF(kPageWidth - kMarginRight, ruleY));
    QFont small = formFont(8);
    if (m_form.sansFooter) {
        small.setFamily(QStringLiteral("Liberation Sans"));
        small.setStyleHint(QFont::SansSerif);
    }
    QFont smallBold = small;
    smallBold.setBold(true);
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

void FormPainter::newSheet(Canvas &canvas, const QString &page)
{
    // The increment comes first so that the footer numbers this sheet. The watermark is drawn
    // before the footer and the content, so it lies under them.
    ++m_sheet;
    canvas.beginSheet(m_sheet, page);
    if (m_watermark)
        canvas.watermark(watermarkWords());
    footer(canvas);
    m_y = kMarginTop;
}

int FormPainter::paint(Canvas &canvas)
{
    // Sheet numbers restart at 1 on each call and continue across pages, so the return value is
    // the total number of sheets.
    m_sheet = 0;
    const QStringList pages = printedPages();
    for (const FormPage &page : m_form.pages) {
        if (!pages.contains(page.name))
            continue;
        std::vector<Unit> units = unitsOf(page);
        fitPage(page, units);
        paintPage(canvas, page, units);
    }
    // The squeeze goes back to 1 so that the next paint starts at the usual spacing.
    m_squeeze = 1;
    return m_sheet;
}

} // namespace kesp::print
