#pragma once

#include <QObject>

class QLabel;
class QTimer;
class QWidget;

namespace kesp::declaration {

// The notice after an automatic save: a blinking disk picture (imgSaveStat) and the red
// text "Автоматично записване на данните..." (JvLabel1) that fades out, driven by three
// timers: Timer1 blinks, Timer2 ends it all, Timer3 fades the text in 30 steps.
class SaveIndicator : public QObject
{
    Q_OBJECT
public:
    // The labels and timers are children of the window, under their own names; step
    // counts the fading steps (the window's viTimer).
    SaveIndicator(QWidget *window, int &step);

    QLabel *picture() const { return m_picture; }
    QLabel *label() const { return m_label; }
    QTimer *timer1() const { return m_timer1; }
    QTimer *timer2() const { return m_timer2; }
    QTimer *timer3() const { return m_timer3; }

    // Blinks every interval1 ms until interval2 ms after the first blink.
    void start(int interval1, int interval2);
    void blink();    // Timer1
    void finish();   // Timer2
    void fadeStep(); // Timer3
    // Stops everything and hides both (the window closes).
    void stop();

private:
    int &m_step;
    QLabel *m_picture;
    QLabel *m_label;
    QTimer *m_timer1;
    QTimer *m_timer2;
    QTimer *m_timer3;
};

} // namespace kesp::declaration
