// SPDX-License-Identifier: GPL-3.0-or-later
#include "seams/framesseam.h"

#include <utility>

#include "platform/framewatch.h"

namespace kiln {

namespace {
// -1: the platform answers; 0 or 1: a test does.
int& Played() {
  static int late = -1;
  return late;
}
}  // namespace

bool FramesComeLate() {
  return Played() < 0 ? PlatformFramesComeLate() : Played() == 1;
}

namespace test {

FramesComeLateHere::FramesComeLateHere(bool late)
    : before_(std::exchange(Played(), late ? 1 : 0)) {}

FramesComeLateHere::~FramesComeLateHere() {
  Played() = before_;
}

}  // namespace test
}  // namespace kiln
