// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// SIGTERM, SIGINT and SIGHUP end Kilnmark as if its main window had been
// closed, so the shutdown steps run when the desktop session ends it.
#include <functional>

class QObject;
class QWidget;

namespace kiln {

// Calls onSignal on the GUI thread whenever one of the signals arrives.
void WatchTerminationSignals(QObject* owner, std::function<void()> onSignal);

// What a signal does: the open modal dialogs (a first-run dialog, a message
// box over it) are closed, the topmost first, then the window.
void CloseForSignal(QWidget& window);

}  // namespace kiln
