/*
 * Helpers that read a recorded form back by position. They filter sheets by page, flatten sheets
 * into lines, and find items placed relative to a given text item. The positional helpers share
 * sameLine, which puts two rectangles on one line when their vertical spans overlap. Each then
 * picks check boxes or character boxes by their horizontal place against the text's edges.
 */
#include "printsheets.h"

#include <algorithm>

namespace kesp::test {

namespace {

// The comparisons are strict, so rectangles that only touch are not on one line: one spanning 0 to
// 10 and another spanning 10 to 20 fail the test.
bool sameLine(const QRectF &a, const QRectF &b)
{
    return a.top() < b.bottom() && b.top() < a.bottom();
}

} // namespace

QList<Sheet> sheetsOf(const QList<Sheet> &sheets, const QString &page)
{
    QList<Sheet> out;
    for (const Sheet &s : sheets)
        if (s.page == page)
            out.append(s);
    return out;
}

QStringList pagesOf(const QList<Sheet> &sheets)
{
    QStringList out;
    for (const Sheet &s : sheets)
        if (out.isEmpty() || out.last() != s.page)
            out.append(s.page);
    return out;
}

QStringList linesOf(const QList<Sheet> &sheets)
{
    QStringList out;
    for (const Sheet &s : sheets)
        out += s.lines();
    return out;
}

const Item *findText(const Sheet &sheet, const QString &text, int n)
{
    for (const Item &i : sheet.items)
        if (i.kind == Kind::Text && i.text == text && n-- == 0)
            return &i;
    return nullptr;
}

const Item *boxBefore(const Sheet &sheet, const Item &text)
{
    const Item *best = nullptr;
    for (const Item &i : sheet.items) {
        // A box qualifies only when it shares the text's line and its right edge is at or left of
        // the text's left edge. Of those, the one furthest right, which is nearest the text, wins.
        if (i.kind != Kind::CheckBox || !sameLine(i.rect, text.rect) ||
            i.rect.right() > text.rect.left())
            continue;
        if (!best || i.rect.right() > best->rect.right())
            best = &i;
    }
    return best;
}

QStringList charsAfter(const Sheet &sheet, const Item &text, int count)
{
    QList<const Item *> boxes;
    for (const Item &i : sheet.items)
        if (i.kind == Kind::CharBox && sameLine(i.rect, text.rect) &&
            i.rect.left() >= text.rect.right())
            boxes.append(&i);
    std::sort(boxes.begin(), boxes.end(), [](const Item *a, const Item *b) {
        return a->rect.left() < b->rect.left();
    });
    QStringList out;
    // Fewer boxes than count simply give a shorter list. Empty boxes still add an empty string, so
    // callers can check which positions stay unfilled.
    for (int k = 0; k < boxes.size() && k < count; ++k)
        out.append(boxes.at(k)->text);
    return out;
}

} // namespace kesp::test
