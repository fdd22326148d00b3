// SPDX-License-Identifier: GPL-3.0-or-later
// The shipped programs hold nothing that exists only for tests: the autopilot
// that answers boxes and dialogs from a file, and the parts a test build links
// in place of shipped ones so that tests can play them, are in the test build
// alone.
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

TEST(ShippedBinary, HoldsNoTestSeam) {
  // This test program is linked with the test build's seams.
  const std::string testBuild = ReadFile("/proc/self/exe");
  ASSERT_FALSE(testBuild.empty());
  for (const char* shippedPath : {KILN_SHIPPED_BINARY, KILN_BATCH_BINARY}) {
    SCOPED_TRACE(shippedPath);
    const std::string shipped = ReadFile(shippedPath);
    ASSERT_FALSE(shipped.empty());
    for (const char* mark : {"UseEventPump", "UseRegistry", "FramesComeLateHere"}) {
      SCOPED_TRACE(mark);
      EXPECT_TRUE(Contains(testBuild, mark));
      EXPECT_FALSE(Contains(shipped, mark));
    }
    // Hooks the shipped code once held for tests; none may come back.
    for (const char* mark :
         {"SetEventPump", "SetRegistryFactory", "SetFramesComeLate", "TprefsProbe"}) {
      SCOPED_TRACE(mark);
      EXPECT_FALSE(Contains(shipped, mark));
    }
  }
}

}  // namespace
}  // namespace kiln::test
