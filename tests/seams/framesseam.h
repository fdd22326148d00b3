// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The test build's answer to whether frames come late, linked in place of
// the shipped one, so one platform can play both kinds.
namespace kiln::test {

// While it lives, FramesComeLate() answers late. Installers nest.
class FramesComeLateHere {
 public:
  explicit FramesComeLateHere(bool late);
  ~FramesComeLateHere();
  FramesComeLateHere(const FramesComeLateHere&) = delete;
  FramesComeLateHere& operator=(const FramesComeLateHere&) = delete;

 private:
  int before_;
};

}  // namespace kiln::test
