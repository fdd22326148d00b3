// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An X11 window manager frames a window only once it is mapped, and may
// place it as it likes while doing so. What must be done with the frame known
// (a window put back where it stood, centred by its outer size) waits for it.
// Other platforms are left alone: offscreen knows the frame at once, and on
// Wayland a client cannot place its windows at all.
#include <QMargins>
#include <QObject>
#include <QWidget>
#include <QWindow>
#include <functional>

namespace kiln {

// True where the window system tells a window's frame only after it is
// mapped (X11, Qt's "xcb" platform); false elsewhere.
bool PlatformFramesComeLate();
// What the watch asks: the platform's answer. Alone in its file, so a test
// build can play both kinds of platform on one.
bool FramesComeLate();

// The object name of a running watch, a child of its window.
inline constexpr const char* kFrameWatchName = "framewatch";

// Called with the platform window and its frame; true to be called again.
using FrameAct = std::function<bool(QWindow& handle, const QMargins& frame)>;

// Where frames come late: once the window is shown (now, or when it is), act
// runs as soon as its frame is known, and again on each later move, resize,
// state change and short poll (the frame can arrive without any event
// reaching the widget), until it returns false or a few seconds have passed
// since the showing. Returns the watch, which ends with it, or nullptr where
// frames do not come late: nothing is watched there.
QObject* WatchFrame(QWidget& window, FrameAct act);

}  // namespace kiln
