#pragma once
// SIGTERM, SIGINT and SIGHUP end Kilnmark as if its main window had been
// closed, so the shutdown steps run when the desktop session ends it.
#include <functional>

class QObject;

namespace kiln {

// Calls onSignal on the GUI thread whenever one of the signals arrives.
void WatchTerminationSignals(QObject* owner, std::function<void()> onSignal);

}  // namespace kiln
