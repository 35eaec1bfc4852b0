#pragma once

#include "printcanvas.h"

#include <QStringList>

// Reading a recorded form back: the pieces painted near a text, as a person reads them.
namespace kesp::test {

using Sheet = print::RecordingCanvas::Sheet;
using Item = print::RecordingCanvas::Item;
using Kind = print::RecordingCanvas::Kind;

// The sheets of one form page.
QList<Sheet> sheetsOf(const QList<Sheet> &sheets, const QString &page);
// The form pages in sheet order, each once.
QStringList pagesOf(const QList<Sheet> &sheets);
// All lines of some sheets, in order.
QStringList linesOf(const QList<Sheet> &sheets);
// The text item with exactly this text (the n-th, counting from 0); nullptr when none.
const Item *findText(const Sheet &sheet, const QString &text, int n = 0);
// The check box just before a text on its line; nullptr when none.
const Item *boxBefore(const Sheet &sheet, const Item &text);
// The character boxes on the line of a text, right of it, left to right.
QStringList charsAfter(const Sheet &sheet, const Item &text, int count);

} // namespace kesp::test
