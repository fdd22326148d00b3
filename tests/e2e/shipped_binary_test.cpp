// SPDX-License-Identifier: GPL-3.0-or-later
// The shipped program holds nothing that exists only for tests: the autopilot
// that answers boxes and dialogs from a file is in the test build alone.
#include <gtest/gtest.h>

#include <string>

#include "support/programfolder.h"

namespace kiln::test {
namespace {

TEST(ShippedBinary, HoldsNoAutopilot) {
  const std::string shipped = ReadFile(KILN_SHIPPED_BINARY);
  const std::string testBuild = ReadFile(KILN_BINARY);
  ASSERT_FALSE(shipped.empty());
  ASSERT_FALSE(testBuild.empty());
  // Its switch, the mark it puts on an answered dialog, and its entry point.
  for (const char* mark :
       {"KILNMARK_AUTOPILOT", "kilnmarkAutopilotAnswered", "InstallAutopilotIfRequested"}) {
    SCOPED_TRACE(mark);
    // Present in the test build, so the mark is truly the autopilot's.
    EXPECT_TRUE(Contains(testBuild, mark));
    EXPECT_FALSE(Contains(shipped, mark));
  }
}

}  // namespace
}  // namespace kiln::test
