// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/sessionbus.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/programfolder.h"
#include "support/toldline.h"

namespace kiln::test {

namespace {
// Gives a test a message bus of its own: a real dbus-daemon, or a socket that accepts and stays
// silent. Both live in a short folder under /tmp that their destructors remove. SessionBus writes
// the configuration, starts the daemon and takes the address from the line it reports; a daemon
// that fails leaves a problem text instead of an exception. SilentBus only listens, and the test
// drives it through Accept, ClientWaits and Close.
constexpr int kStartCapMs = 10000;

// dir must end in a slash, since the socket's name is joined straight to it: /tmp/x/ gives
// unix:path=/tmp/x/bus.
std::string Config(const std::string& dir) {
  return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
         " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
         "<busconfig>\n"
         "  <type>session</type>\n"
         "  <listen>unix:path=" +
         dir +
         "bus</listen>\n"
         "  <auth>EXTERNAL</auth>\n"
         "  <policy context=\"default\">\n"
         "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
         "    <allow eavesdrop=\"true\"/>\n"
         "    <allow own=\"*\"/>\n"
         "  </policy>\n"
         "</busconfig>\n";
}
}  // namespace

// Directly under /tmp and plain: a bus address must escape blanks and other
// letters, and a socket's whole path must fit in 108 bytes, which the deep
// fixture folders of the tests do not.
std::string ShortBusDir() {
  std::string pattern = "/tmp/kilnmark-bus-XXXXXX";
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  return pattern + "/";
}

SessionBus::SessionBus() : dir_(ShortBusDir()) {
  WriteFile(dir_ + "bus.conf", Config(dir_));
  const ToldStart told = StartAndReadLine(
      {"dbus-daemon", "--config-file=" + dir_ + "bus.conf", "--nofork", "--print-address=3"},
      kStartCapMs);
  pid_ = told.pid;
  if (pid_ < 0) {
    problem_ = "dbus-daemon cannot be started (the Debian package dbus)";
  } else if (told.line.empty()) {
    // The daemon may still be running here; pid_ stays set, so the destructor ends it.
    problem_ = "dbus-daemon told no address";
  } else {
    address_ = told.line;
  }
}

SessionBus::~SessionBus() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    // Reaps the child, and keeps the folder in place until the daemon is gone.
    waitpid(pid_, nullptr, 0);
  }
  RemoveTree(dir_);
}

SilentBus::SilentBus() : dir_(ShortBusDir()) {
  const std::string path = dir_ + "silent";
  address_ = "unix:path=" + path;
  // Non-blocking, so that Accept returns at once when no client has connected yet.
  listening_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_un where{};
  where.sun_family = AF_UNIX;
  // The extra byte copies the terminating zero.
  std::memcpy(where.sun_path, path.c_str(), path.size() + 1);
  if (listening_ < 0 || bind(listening_, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 ||
      listen(listening_, 4) != 0) {
    throw std::runtime_error("no socket for the silent bus");
  }
}

SilentBus::~SilentBus() {
  Close();
  RemoveTree(dir_);
}

bool SilentBus::Accept() {
  if (client_ < 0 && listening_ >= 0) client_ = accept4(listening_, nullptr, nullptr, SOCK_CLOEXEC);
  return client_ >= 0;
}

bool SilentBus::ClientWaits() const {
  pollfd hangup{client_, POLLRDHUP, 0};
  // poll skips a negative descriptor and returns 0, which would look like a waiting client, hence
  // the check of client_ first.
  return client_ >= 0 && poll(&hangup, 1, 0) == 0;
}

void SilentBus::Close() {
  for (int* fd : {&client_, &listening_}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
}

}  // namespace kiln::test
