#pragma once

#include <functional>

class QWidget;

namespace kesp::app {

// Runs then() once, right after the window's first paint, its children's included; or
// after latest milliseconds should the window not be painted by then (kept minimised, say).
// Work the first screen does not need waits for it, so that the window shows sooner.
void afterFirstPaint(QWidget *window, std::function<void()> then, int latest);

} // namespace kesp::app
