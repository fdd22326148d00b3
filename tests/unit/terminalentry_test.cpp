// SPDX-License-Identifier: GPL-3.0-or-later
// A text viewer whose desktop entry runs in a terminal, read from fixture
// XDG folders as the desktop registers it, and started in a terminal.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/xdg_fixture.h"
#include "seams/registryseam.h"
#include "support/programfolder.h"
#include "support/scopedenv.h"
#include "util/base/paths.h"
#include "util/desktop/association.h"
#include "util/desktop/viewerstart.h"
#include "util/process/process.h"

namespace kiln::test {
namespace {

class TerminalEntryTest : public ::testing::Test {
 protected:
  // GLib reads the XDG folders once per process, and checks an entry's
  // program along PATH when it first reads the entries.
  static void SetUpTestSuite() {
    xdg_ = new XdgFixture;
    viewer_ = xdg_->AddRecordingProgram("kilnmark-term-viewer");
    plain_ = xdg_->AddRecordingProgram("kilnmark-plain-viewer");
    const char* path = std::getenv("PATH");
    oldPath_ = path ? path : "";
    setenv("PATH", (ExtractFilePath(viewer_) + ":" + oldPath_).c_str(), 1);
    xdg_->AddDefaultApplication("kilnmark-test-vim", "kilnmark-term-viewer -R %F", {"text/plain"},
                                true);
    xdg_->AddDefaultApplication("kilnmark-test-plain", "kilnmark-plain-viewer %f", {"text/csv"});
  }
  static void TearDownTestSuite() {
    setenv("PATH", oldPath_.c_str(), 1);
    delete xdg_;
    xdg_ = nullptr;
  }
  void SetUp() override { UseRegistry({}); }

  static XdgFixture* xdg_;
  static std::string viewer_;
  static std::string plain_;
  static std::string oldPath_;
  TempProgramFolder folder_;
};

XdgFixture* TerminalEntryTest::xdg_ = nullptr;
std::string TerminalEntryTest::viewer_;
std::string TerminalEntryTest::plain_;
std::string TerminalEntryTest::oldPath_;

TEST_F(TerminalEntryTest, TheEntrySaysItRunsInATerminal) {
  const TRegistryInfo text = AssociationOf("txt");
  EXPECT_EQ(text.OpenCommand, "kilnmark-term-viewer -R %F");
  EXPECT_TRUE(text.InTerminal);
  EXPECT_EQ(text.ProgramName, "kilnmark-test-vim");
  const TRegistryInfo csv = AssociationOf("csv");
  EXPECT_FALSE(csv.InTerminal);
  EXPECT_EQ(csv.ProgramName, "kilnmark-test-plain");
}

TEST_F(TerminalEntryTest, ItStartsInTheTerminalEmulatorOnTheFile) {
  const std::string trace = folder_.Path("castle é.pts");
  WriteFile(trace, "0 0 0\n");
  // The terminal lies in a folder of its own at the front of PATH.
  const ScopedTempDir bin("kilnmark-terminal-");
  const std::string terminal = bin.Path() + "x-terminal-emulator";
  WriteFile(terminal,
            "#!/bin/sh\n"
            "line=''\n"
            "for a in \"$@\"; do line=\"$line$a\t\"; done\n"
            "printf '%s\\n' \"$line\" >> '" +
                RecordPath(terminal) +
                "'\n"
                // As a terminal does: run what follows -e.
                "shift\n"
                "exec \"$@\"\n");
  std::filesystem::permissions(terminal, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add);
  const ScopedEnv path("PATH", bin.Path() + ":" + std::getenv("PATH"));

  const ViewerStart start = TextViewerStart("txt", trace);
  EXPECT_EQ(start.viewer, "kilnmark-test-vim");
  ASSERT_GE(LaunchProgram(start.command, SW_SHOWNORMAL), 32);
  const auto terminalRuns = WaitForRecordedRuns(terminal, 1);
  ASSERT_EQ(terminalRuns.size(), 1u);
  EXPECT_EQ(terminalRuns[0], (std::vector<std::string>{"-e", "kilnmark-term-viewer", "-R", trace}));
  const auto viewerRuns = WaitForRecordedRuns(viewer_, 1);
  ASSERT_EQ(viewerRuns.size(), 1u);
  EXPECT_EQ(viewerRuns[0], (std::vector<std::string>{"-R", trace}));
}

TEST_F(TerminalEntryTest, WithoutATerminalThereIsNothingToStartButTheViewersName) {
  // Only the viewers' own folder: no terminal of the machine's.
  const ScopedEnv path("PATH", ExtractFilePath(viewer_));
  const ViewerStart start = TextViewerStart("txt", "/m/castle.pts");
  EXPECT_EQ(start.command, "");
  EXPECT_EQ(start.viewer, "kilnmark-test-vim");
  // A viewer that needs none starts as it always has.
  EXPECT_EQ(TextViewerStart("csv", "/m/castle.pts").command,
            "kilnmark-plain-viewer  /m/castle.pts");
}

}  // namespace
}  // namespace kiln::test
