// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/replacewatch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>

namespace kiln::test {

ReplaceWatch::ReplaceWatch(const std::string& folder, const std::string& name) : name_(name) {
  fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd_ >= 0 && inotify_add_watch(fd_, folder.c_str(), IN_MOVED_TO | IN_CREATE) < 0) {
    close(fd_);
    fd_ = -1;
  }
}

ReplaceWatch::~ReplaceWatch() {
  if (fd_ >= 0) close(fd_);
}

// The events of a finished write are queued before the write returns, so
// reading what is there now sees all of them.
void ReplaceWatch::Drain() {
  if (fd_ < 0) return;
  alignas(inotify_event) char buffer[8192];
  for (;;) {
    const ssize_t got = read(fd_, buffer, sizeof buffer);
    if (got <= 0) return;
    for (ssize_t at = 0; at < got;) {
      inotify_event event{};
      std::memcpy(&event, buffer + at, sizeof event);
      const char* name = buffer + at + sizeof event;
      if ((event.mask & IN_MOVED_TO) && event.len > 0 && name_ == name) ++replaces_;
      if (event.mask & IN_CREATE) ++creations_;
      at += static_cast<ssize_t>(sizeof event + event.len);
    }
  }
}

int ReplaceWatch::Replaces() {
  Drain();
  return replaces_;
}

int ReplaceWatch::Creations() {
  Drain();
  return creations_;
}

void ReplaceWatch::Reset() {
  Drain();
  replaces_ = 0;
  creations_ = 0;
}

}  // namespace kiln::test
