// SPDX-License-Identifier: GPL-3.0-or-later
// Test entry for the window-free run: an event loop, and no widget or GUI
// library anywhere in the program.
#include <gtest/gtest.h>

#include <QCoreApplication>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  QCoreApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
