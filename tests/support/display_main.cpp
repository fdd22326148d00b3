// SPDX-License-Identifier: GPL-3.0-or-later
// Test entry for drawing tests: a real X display of the program's own, so
// OpenGL draws as on a desktop, with Mesa's software renderer.
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/application.h"
#include "support/ownxvfb.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the tests needs no display.
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  kiln::test::OwnXvfb display;
  if (display.Display().empty()) {
    std::fprintf(stderr, "no display for the drawing tests: %s\n", display.Problem().c_str());
    return 1;
  }
  display.UseForThisProcess();
  kiln::KilnApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
