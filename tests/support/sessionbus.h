// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A session bus of the test's own: a dbus-daemon with a configuration that
// knows no services, in a temporary folder, ended with the object.
#include <sys/types.h>

#include <string>

namespace kiln::test {

class SessionBus {
 public:
  SessionBus();
  ~SessionBus();
  SessionBus(const SessionBus&) = delete;
  SessionBus& operator=(const SessionBus&) = delete;

  // Empty when the daemon could not be started (Problem() says why).
  const std::string& Address() const { return address_; }
  const std::string& Problem() const { return problem_; }

 private:
  std::string dir_;
  std::string address_;
  std::string problem_;
  pid_t pid_ = -1;
};

// A bus that takes a client's connection and never says a word: a client
// waits for its greeting until the bus library gives up (about 25 s).
class SilentBus {
 public:
  SilentBus();
  ~SilentBus();
  SilentBus(const SilentBus&) = delete;
  SilentBus& operator=(const SilentBus&) = delete;

  const std::string& Address() const { return address_; }
  // Takes a client that has connected; true once one has.
  bool Accept();
  // True while the client taken still waits: it has not hung up.
  bool ClientWaits() const;
  // Ends the socket and the client's connection: the client's wait fails.
  void Close();

 private:
  std::string dir_;
  std::string address_;
  int listening_ = -1;
  int client_ = -1;
};

}  // namespace kiln::test
