// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/signals.h"

#include <sys/socket.h>
#include <unistd.h>
#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>
#include <cerrno>
#include <csignal>

namespace kiln {

namespace {
int g_signalPipe[2] = {-1, -1};

// Only async-signal-safe work here: the GUI thread does the rest.
void OnSignal(int signo) {
  const int saved = errno;
  const char byte = static_cast<char>(signo);
  [[maybe_unused]] const auto n = write(g_signalPipe[1], &byte, 1);
  errno = saved;
}
}  // namespace

void WatchTerminationSignals(QObject* owner, std::function<void()> onSignal) {
  if (g_signalPipe[0] < 0 &&
      socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_signalPipe) != 0) {
    return;
  }
  auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, owner);
  QObject::connect(notifier, &QSocketNotifier::activated, owner, [onSignal = std::move(onSignal)] {
    char drained[64];
    while (read(g_signalPipe[0], drained, sizeof drained) > 0) {
    }
    onSignal();
  });
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signo : {SIGTERM, SIGINT, SIGHUP}) sigaction(signo, &action, nullptr);
}

// A closed dialog leaves the modal stack, so the walk ends once none is left;
// one that refuses to close (a box that offers no cancel), or stays on top,
// ends it too rather than being asked again and again.
void CloseForSignal(QWidget& window) {
  QWidget* modal = QApplication::activeModalWidget();
  while (modal && modal->close()) {
    QWidget* next = QApplication::activeModalWidget();
    if (next == modal) break;
    modal = next;
  }
  window.close();
}

}  // namespace kiln
