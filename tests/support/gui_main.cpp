// SPDX-License-Identifier: GPL-3.0-or-later
// Test entry for widget tests: Qt's offscreen platform, never a display.
#include <gtest/gtest.h>
#include <QtGlobal>

#include "platform/application.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  kiln::KilnApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
