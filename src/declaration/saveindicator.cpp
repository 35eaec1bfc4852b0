/*
 * Shows the automatic-save notice through two hidden labels and three timers, all children of the
 * window. start arms Timer1; each blink toggles the disk picture, and the first blink also starts
 * Timer2 and the fade on Timer3 and shows the text in full red. finish ends the blinking and hides
 * both labels, while fadeStep darkens the text step by step until it hides it. The step counter is
 * the window's own int, held by reference, so that int must outlive this object.
 */
#include "saveindicator.h"

#include "editortexts.h"

#include <QLabel>
#include <QStyle>
#include <QTimer>

namespace kesp::declaration {

SaveIndicator::SaveIndicator(QWidget *window, int &step)
    : QObject(window)
    , m_step(step)
{
    setObjectName(QStringLiteral("saveIndicator"));
    m_picture = new QLabel(window);
    m_picture->setObjectName(QStringLiteral("imgSaveStat"));
    m_picture->setPixmap(window->style()->standardIcon(QStyle::SP_DialogSaveButton).pixmap(20, 20));
    m_picture->setFixedSize(22, 22);
    m_picture->hide();
    m_label = new QLabel(window);
    m_label->setObjectName(QStringLiteral("JvLabel1"));
    QFont bold = m_label->font();
    bold.setBold(true);
    m_label->setFont(bold);
    m_label->hide();

    m_timer1 = new QTimer(window);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer2 = new QTimer(window);
    m_timer2->setObjectName(QStringLiteral("Timer2"));
    m_timer3 = new QTimer(window);
    m_timer3->setObjectName(QStringLiteral("Timer3"));
    m_timer3->setInterval(100);
}

void SaveIndicator::start(int interval1, int interval2)
{
    m_timer1->setInterval(interval1);
    m_timer2->setInterval(interval2);
    // Only Timer1 starts here; Timer2 and the fade start with the first blink.
    m_timer1->start();
}

void SaveIndicator::blink()
{
    if (!m_timer2->isActive()) {
        m_timer2->start();
        QPalette p = m_label->palette();
        p.setColor(QPalette::WindowText, QColor(255, 0, 0));
        m_label->setPalette(p);
        // Reset on each first blink, so every new notice fades from the beginning.
        m_step = 0;
        m_timer3->start();
        m_label->setText(texts::kAutoSaveText);
        m_label->show();
    }
    // Toggles on every blink, the first one included, so the picture appears at once.
    m_picture->setVisible(m_picture->isHidden());
}

void SaveIndicator::finish()
{
    m_timer1->stop();
    m_picture->hide();
    m_label->hide();
    m_timer2->stop();
}

void SaveIndicator::fadeStep()
{
    ++m_step;
    if (m_step > 11) {
        QPalette p = m_label->palette();
        // Steps 1 to 11 keep full red. From step 12 the red drops by 13 per step: step 12 gives
        // 234, step 20 gives 130 and step 30 gives 0, where the text is hidden.
        p.setColor(QPalette::WindowText, QColor(qMax(0, 247 - 13 * (m_step - 11)), 0, 0));
        m_label->setPalette(p);
    }
    if (m_step >= 30) {
        m_label->hide();
        m_timer3->stop();
    }
}

void SaveIndicator::stop()
{
    m_timer1->stop();
    m_timer2->stop();
    m_timer3->stop();
    m_picture->hide();
    m_label->hide();
}

} // namespace kesp::declaration
