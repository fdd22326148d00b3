// SPDX-License-Identifier: GPL-3.0-or-later
// The build run links no window: a program made of it and QtCore alone
// holds neither Qt's GUI nor its widget library.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace kiln::test {
namespace {

TEST(RunLibrary, MapsNoGuiOrWidgetLibrary) {
  std::ifstream maps("/proc/self/maps");
  std::stringstream text;
  text << maps.rdbuf();
  const std::string mapped = text.str();
  ASSERT_NE(mapped.find("libQt6Core"), std::string::npos) << "not a Qt program at all";
  EXPECT_EQ(mapped.find("libQt6Gui"), std::string::npos);
  EXPECT_EQ(mapped.find("libQt6Widgets"), std::string::npos);
}

}  // namespace
}  // namespace kiln::test
