#pragma once
// An X11 window manager frames a window only once it is mapped, and may place
// it as it likes while doing so. What must be done with the frame known (a
// window put back where it stood, centred by its outer size) waits for it.
#include <QMargins>
#include <QWidget>
#include <QWindow>
#include <functional>

namespace kiln {

// Runs act once, as soon as the shown window is exposed with its frame known,
// or not at all if that has not happened within a second (a platform or
// window manager that frames nothing). Runs at once if both are known now.
void WhenFramed(QWidget& window, std::function<void(QWindow& handle, const QMargins& frame)> act);

}  // namespace kiln
