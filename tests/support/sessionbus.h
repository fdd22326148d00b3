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

}  // namespace kiln::test
