/*
 * Keeps a tool button floating on the host page over the place a slot widget holds in a layout.
 * The constructor moves the button onto the host and filters move, resize, show and hide events of
 * the slot and of each ancestor below the host. Each such event calls follow, which places the
 * button over the slot. The button is shown only while the slot is visible relative to the host.
 */
#include "infobuttonslot.h"

#include <QEvent>
#include <QToolButton>

namespace kesp::declaration {

InfoButtonSlot::InfoButtonSlot(QToolButton *button, QWidget *parent)
    : QWidget(parent)
    , m_button(button)
    , m_host(hostOf(parent))
{
    setObjectName(button->objectName() + QStringLiteral("Slot"));
    setFixedSize(button->sizeHint());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    button->setParent(m_host);
    // Hidden until the first filtered event places it.
    button->hide();
    // Anything between the slot and the page that moves, resizes, shows or hides moves
    // the slot in the page too.
    for (QWidget *w = this; w && w != m_host; w = w->parentWidget())
        w->installEventFilter(this);
    connect(button, &QObject::destroyed, this, [this] { m_button = nullptr; });
}

QWidget *InfoButtonSlot::hostOf(QWidget *widget)
{
    for (QWidget *w = widget; w; w = w->parentWidget())
        if (w->property(kHostProperty).toBool())
            return w;
    return widget;
}

bool InfoButtonSlot::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        follow();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void InfoButtonSlot::follow()
{
    if (!m_button || !m_host)
        return;
    const bool shown = isVisibleTo(m_host);
    if (shown) {
        m_button->setGeometry(QRect(mapTo(m_host.data(), QPoint(0, 0)), size()));
        m_button->raise();
    }
    m_button->setVisible(shown);
}

} // namespace kesp::declaration
