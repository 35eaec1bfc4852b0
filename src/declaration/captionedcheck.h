#pragma once

#include <QString>

class QCheckBox;
class QLabel;
class QWidget;

namespace kesp::declaration {

class PageBuilder;

// A tick box whose caption is too long for one line: the box and, beside it, a caption
// that wraps, and the item's info button after it when a code is given. The caption acts
// as a box's own text would: a click on it clicks the box, and it greys and takes the
// marking colour with the box.
struct CaptionedCheck
{
    QCheckBox *box;
    QLabel *caption;
};

CaptionedCheck captionedCheck(PageBuilder &b,
                              const QString &name,
                              const QString &column,
                              const QString &caption,
                              int indent = 0,
                              int infoCode = 0);

// The same for a box already placed with its caption as its own text: the text moves into
// a wrapping label right after the box on its line. Returns the label (nullptr when the
// box is not on a line of its parent's layout).
QLabel *wrapCaption(QCheckBox *box);
// Wraps the captions of the page's boxes that are too long for one line, so that they do not
// widen the page past its window.
void wrapLongCaptions(QWidget *page);

} // namespace kesp::declaration
