// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An X display of the caller's own: an Xvfb that picks a free display
// number, with GLX drawn by Mesa's software renderer, ended with the object.
#include <sys/types.h>

#include <string>

namespace kiln::test {

class OwnXvfb {
 public:
  // A screen of width x height pixels, 24-bit colour.
  OwnXvfb(int width = 1600, int height = 1000);
  ~OwnXvfb();
  OwnXvfb(const OwnXvfb&) = delete;
  OwnXvfb& operator=(const OwnXvfb&) = delete;

  // ":N"; empty when Xvfb could not be started (Problem() says why).
  const std::string& Display() const { return display_; }
  const std::string& Problem() const { return problem_; }
  // Points DISPLAY here, the Qt platform at xcb and OpenGL at Mesa's
  // software renderer, for this process and the programs it starts.
  void UseForThisProcess() const;

 private:
  std::string display_;
  std::string problem_;
  pid_t pid_ = -1;
};

}  // namespace kiln::test
