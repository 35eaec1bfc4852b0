#pragma once

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace kesp::app {

// Places a window in the middle of the desktop's free area. Inline: the signing library
// places its dialog the same way without linking the program.
inline void centreOnScreen(QWidget *window)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect r(QPoint(), window->size());
    r.moveCenter(screen->availableGeometry().center());
    window->move(r.topLeft());
}

} // namespace kesp::app
