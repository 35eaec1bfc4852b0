#pragma once

#include <QString>

class QCheckBox;
class QLabel;

namespace kesp::declaration {

class PageBuilder;

// A tick box whose caption is too long for one line: the box and, beside it, a caption
// that wraps, and the item's info button after it when a code is given. Clicking the caption
// clicks the box, as with a box's own text.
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

} // namespace kesp::declaration
