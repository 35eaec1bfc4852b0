/*
 * Gives tick boxes a separate word-wrapping label as caption, either on a new row built through
 * the page builder or moved out of a box's own text onto the box's existing line. Each label is
 * named after its box, made the box's buddy, and given a follower object that filters events on
 * both widgets. The follower makes the caption copy the box's enabled state and text colour, and
 * passes left clicks on the caption to the box. A recursive search through nested layouts finds
 * the box layout that holds a widget, so the caption can be given the line's spare width.
 */
#include "captionedcheck.h"

#include "fmdeklaraciaedit.h"
#include "pagebuilder.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QToolButton>

namespace kesp::declaration {

namespace {

// Passes a left click on the caption to its box, and greys and colours the caption with
// the box (a marked box shows its mark in its caption's colour).
class CaptionFollower : public QObject
{
public:
    // Parented to the caption, so the follower is deleted with the label; both widgets are held by
    // QPointer because either may be destroyed first.
    CaptionFollower(QLabel *caption, QCheckBox *box)
        : QObject(caption)
        , m_caption(caption)
        , m_box(box)
    {
        caption->installEventFilter(this);
        box->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_box && m_caption &&
            (event->type() == QEvent::EnabledChange || event->type() == QEvent::PaletteChange)) {
            m_caption->setEnabled(m_box->isEnabled());
            QPalette p = m_caption->palette();
            p.setColor(QPalette::WindowText, m_box->palette().color(QPalette::WindowText));
            m_caption->setPalette(p);
            // Returning false lets the box still handle its own enabled and palette change.
            return false;
        }
        if (watched == m_caption && event->type() == QEvent::MouseButtonRelease && m_box &&
            m_box->isEnabled()) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            auto *label = static_cast<QLabel *>(watched);
            // The release must land inside the label, so a press dragged off the caption does not
            // click the box; the box takes focus first, as a click on it would give.
            if (mouse->button() == Qt::LeftButton && label->rect().contains(mouse->pos())) {
                m_box->setFocus(Qt::MouseFocusReason);
                m_box->click();
                // Consuming the release keeps the label from handling it further.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QLabel> m_caption;
    QPointer<QCheckBox> m_box;
};

QLabel *captionLabel(QCheckBox *box, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    // The box name's first three characters are replaced by "lbl", e.g. "chkAbc" gives "lblAbc".
    label->setObjectName(QStringLiteral("lbl") + box->objectName().mid(3));
    label->setBuddy(box);
    new CaptionFollower(label, box);
    return label;
}

// The layout, among those under `layout`, that holds the widget directly.
QBoxLayout *holderOf(QLayout *layout, QWidget *widget)
{
    if (!layout)
        return nullptr;
    // Direct items are checked before nested layouts; a holder that is not a box layout (a grid,
    // say) yields nullptr.
    if (layout->indexOf(widget) >= 0)
        return qobject_cast<QBoxLayout *>(layout);
    for (int i = 0; i < layout->count(); ++i)
        if (QBoxLayout *found = holderOf(layout->itemAt(i)->layout(), widget))
            return found;
    return nullptr;
}

} // namespace

CaptionedCheck captionedCheck(PageBuilder &b,
                              const QString &name,
                              const QString &column,
                              const QString &caption,
                              int indent,
                              int infoCode)
{
    b.beginRow();
    // An empty note of fixed width shifts the box right by indent pixels.
    if (indent > 0)
        b.note(QString())->setFixedWidth(indent);
    QCheckBox *box = b.check(name, column, QString());
    QLabel *label = captionLabel(box, caption, nullptr);
    b.add(label);
    // The caption takes the line's width rather than sharing it with the closing stretch.
    if (QBoxLayout *row = holderOf(b.container()->layout(), label))
        row->setStretchFactor(label, 100);
    if (infoCode > 0)
        b.add(b.editor().makeInfoButton(infoCode, b.container()));
    b.endRow();
    return {box, label};
}

QLabel *wrapCaption(QCheckBox *box)
{
    QWidget *parent = box->parentWidget();
    QBoxLayout *line = parent ? holderOf(parent->layout(), box) : nullptr;
    if (!line)
        return nullptr;
    QLabel *label = captionLabel(box, box->text(), parent);
    box->setText(QString());
    line->insertWidget(line->indexOf(box) + 1, label, 1);
    // The caption takes the width the line's closing stretch would have taken.
    if (QLayoutItem *last = line->itemAt(line->count() - 1); last && last->spacerItem())
        line->setStretch(line->count() - 1, 0);
    return label;
}

void wrapLongCaptions(QWidget *page)
{
    // Captions longer than 90 characters count as too long; boxes not directly on a box layout are
    // left unchanged.
    for (QCheckBox *box : page->findChildren<QCheckBox *>())
        if (box->text().size() > 90)
            wrapCaption(box);
}

} // namespace kesp::declaration
