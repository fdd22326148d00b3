// SPDX-License-Identifier: GPL-3.0-or-later
// What the run does with QBSP's results, and the VIS hand-off when VIS
// cannot be started: every end leaves the window in its own state.
#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QtCore/qtestsupport_core.h>
#include <gtest/gtest.h>

#include "app/run/buildrun.h"
#include "app/run/leakshow.h"
#include "app/run/qbspchecks.h"
#include "seams/registryseam.h"
#include "support/buildrunfixture.h"
#include "support/memoryregistry.h"
#include "support/scopedenv.h"
#include "util/desktop/association.h"
#include "util/desktop/viewerstart.h"

namespace kiln::test {
namespace {

// "QLV" with "-" for off and "x" for a failure mark: which of QBSP, Light
// and VIS a flag set covers.
std::string Letters(const std::array<bool, 3>& flags, const std::array<bool, 3>& crosses = {}) {
  std::string letters = "---";
  for (std::size_t i = 0; i < 3; ++i) {
    if (flags[i]) letters[i] = crosses[i] ? 'x' : "QLV"[i];
  }
  return letters;
}

// The controls a run leaves, in one line.
std::string Controls(const RecordingView& v) {
  return "progress " + std::to_string(v.progress) + ", start " + (v.startEnabled ? "on" : "off") +
         ", abort " + (v.abortEnabled ? "on" : "off") + ", marks " + Letters(v.marks, v.crosses) +
         ", views " + Letters(v.views);
}

struct EndCase {
  const char* what;
  std::string stages;  // "QLV", "-" for a stage that is off
  std::string qbspCreates;
  std::vector<MsgResult> answers;
  RunOutcome outcome;
  std::string status;
  std::string controls;               // as Controls() puts it
  std::string tools;                  // the tools that ran, blank-separated
  std::vector<MessageRequest> boxes;  // the copy's error box is not among them
  bool copyFails;                     // its box then follows the others
  bool deployed;
};

TEST(BuildRunEnds, EveryEndLeavesItsState) {
  using R = MsgResult;
  using O = RunOutcome;
  const std::string noCopy = "Compilation Failed - the level could not be copied to the game";
  // Every end disables Abort; a leak marks QBSP failed.
  // clang-format off
  const std::vector<EndCase> cases = {
      {"all stages off: no level to copy", "---", "bsp,prt", {}, O::CopyFailed, noCopy,
       "progress 0, start on, abort off, marks ---, views ---", "", {}, true, false},
      {"QBSP off, Light on: no level to copy", "-L-", "bsp,prt", {}, O::CopyFailed, noCopy,
       "progress 0, start on, abort off, marks -L-, views -L-", "light", {}, true, false},
      {"complete", "QLV", "bsp,prt", {}, O::Complete, "Compilation Complete - No errors",
       "progress 0, start on, abort off, marks QLV, views QLV", "qbsp light vis", {}, false, true},
      {"portal file present, VIS off", "QL-", "bsp,prt", {}, O::Complete,
       "Compilation Complete - No errors",
       "progress 0, start on, abort off, marks QL-, views QL-", "qbsp light", {}, false, true},
      {"no portal file, go on", "QLV", "bsp", {R::Yes}, O::NotVised,
       "Compilation Complete but level not VISed",
       "progress 0, start on, abort off, marks QLV, views QLV", "qbsp light vis", {kNoPortal},
       false, true},
      {"no portal file, stop", "QLV", "bsp", {R::No}, O::NoPortal,
       "QBSP Completed but no PRT file for VIS...",
       "progress 33, start off, abort off, marks Q--, views Q--", "qbsp", {kNoPortal}, false,
       false},
      {"leak, not viewed", "QLV", "pts", {R::No}, O::Leak,
       "Error - No BSP Created, PTS file exists...",
       "progress 0, start off, abort off, marks x--, views Q--", "qbsp", {kLeakQuestion}, false,
       false},
      {"no level", "QLV", "", {}, O::NoLevel, "Error - No BSP Created, no PTS file created...",
       "progress 0, start on, abort off, marks Q--, views Q--", "qbsp", {kNoLevel}, false, false},
      {"leak with a level written, not viewed", "QLV", "bsp,pts,leak.prt", {R::No}, O::Leak,
       "Error - Leak found, PTS file exists...",
       "progress 0, start off, abort off, marks x--, views Q--", "qbsp", {kLeakWithLevelQuestion},
       false, false},
      {"a leak trace beside a full level is a leak all the same", "QLV", "bsp,prt,pts", {R::No},
       O::Leak, "Error - Leak found, PTS file exists...",
       "progress 0, start off, abort off, marks x--, views Q--", "qbsp", {kLeakWithLevelQuestion},
       false, false},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BuildRunSetup setup;
    setup.Stages(c.stages[0] != '-', c.stages[1] != '-', c.stages[2] != '-');
    setup.Tools({{"qbsp.create", c.qbspCreates}});
    for (MsgResult answer : c.answers) setup.dialogs.QueueAnswer(answer);
    // None of these ends leaves a program running, so every log is closed.
    const std::size_t descriptors = OpenDescriptorCount();
    RunBuild(setup.view);
    EXPECT_EQ(OpenDescriptorCount(), descriptors);

    EXPECT_EQ(setup.view.outcomes, std::vector<RunOutcome>{c.outcome});
    EXPECT_EQ(setup.view.status, c.status);
    EXPECT_EQ(Controls(setup.view), c.controls);
    std::string tools;
    for (const auto& call : setup.ToolCalls()) tools += (tools.empty() ? "" : " ") + call.name;
    EXPECT_EQ(tools, c.tools);
    std::vector<MessageRequest> boxes = c.boxes;
    if (c.copyFails) {
      boxes.push_back(CopyErrorBox("castle.bsp", setup.gameDir + "id1/maps/castle.bsp"));
    }
    EXPECT_EQ(setup.dialogs.messages, boxes);
    EXPECT_EQ(Exists(setup.gameDir + "id1/maps/castle.bsp"), c.deployed);
  }
}

TEST(BuildRunEnds, QuestionsComeWithTheirStatusShowing) {
  struct Case {
    std::string creates;
    std::string statusAtQuestion;
    int progressAtQuestion;
  };
  const std::vector<Case> cases = {
      {"pts", "Error - No BSP Created, PTS file exists...", 0},
      {"", "Error - No BSP Created, no PTS file created...", 0},
      {"bsp", "QBSP Completed but no PRT file for VIS...", 33},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.statusAtQuestion);
    BuildRunSetup setup;
    setup.Stages(true, false, false);
    setup.Tools({{"qbsp.create", c.creates}});
    setup.dialogs.QueueAnswer(MsgResult::No);
    std::string status;
    int progress = -1;
    setup.dialogs.onMessage = [&](const MessageRequest&) {
      status = setup.view.status;
      progress = setup.view.progress;
    };
    RunBuild(setup.view);
    EXPECT_EQ(status, c.statusAtQuestion);
    EXPECT_EQ(progress, c.progressAtQuestion);
  }
}

// A text viewer that records how it was started, registered for ".txt".
class ViewerAssociation {
 public:
  ViewerAssociation() {
    WriteRecordingScript(dir_.Path() + "viewer", Record());
    tree->SetValue(".txt", "", "txtfile");
    // Its folder's name holds a blank: the command quotes it, and the
    // launcher beside Kilnmark (see InstallOpener) starts it.
    tree->SetValue("txtfile\\shell\\open\\command", "", "\"" + dir_.Path() + "viewer\" %1");
    UseRegistry(MemoryRegistry::Factory(tree));
  }
  ~ViewerAssociation() { UseRegistry({}); }
  ViewerAssociation(const ViewerAssociation&) = delete;
  ViewerAssociation& operator=(const ViewerAssociation&) = delete;
  std::string Record() const { return dir_.Path() + "record.txt"; }
  std::string Viewer() const { return dir_.Path() + "viewer"; }

  std::shared_ptr<MemoryTree> tree = std::make_shared<MemoryTree>();

 private:
  ScopedTempDir dir_{"kilnmark-viewer-"};
};

class LeakViewerTest : public BuildRunTest {
 protected:
  LeakViewerTest() {
    Stages(true, true, true);
    InstallOpener(folder.Dir());
  }
  ViewerAssociation viewer;
};

// How Yes shows the leak: in the face's leak view; in the text viewer when
// the preference asks for it; in the text viewer when the face has no view.
enum class Shown { InLeakView, TextViewerPreferred, NoLeakView };

TEST(LeakViewer, YesShowsTheLeakAndEndsTheRun) {
  enum class Map { InAFolder, FullPath };
  struct Case {
    const char* what;
    std::map<std::string, std::string> qbsp;
    Map map;
    bool blanks;  // program, game and map folders under "Quake Tools é"
    std::string status;
    MessageRequest box;
  };
  const std::string leak = "Error - No BSP Created, PTS file exists...";
  const std::string leakWithLevel = "Error - Leak found, PTS file exists...";
  const std::vector<Case> cases = {
      {"no level, a map in a folder",
       {{"qbsp.create", "pts"}},
       Map::InAFolder,
       false,
       leak,
       kLeakQuestion},
      {"a level written, a map in a folder",
       {{"qbsp.leak", "1"}},
       Map::InAFolder,
       false,
       leakWithLevel,
       kLeakWithLevelQuestion},
      {"no level, a full path",
       {{"qbsp.create", "pts"}},
       Map::FullPath,
       false,
       leak,
       kLeakQuestion},
      {"a level written, a full path",
       {{"qbsp.leak", "1"}},
       Map::FullPath,
       false,
       leakWithLevel,
       kLeakWithLevelQuestion},
      {"a level written, folders with blanks",
       {{"qbsp.leak", "1"}},
       Map::InAFolder,
       true,
       leakWithLevel,
       kLeakWithLevelQuestion},
      {"no level, a full path with blanks",
       {{"qbsp.create", "pts"}},
       Map::FullPath,
       true,
       leak,
       kLeakQuestion},
  };
  for (const Shown shown : {Shown::InLeakView, Shown::TextViewerPreferred, Shown::NoLeakView}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      SCOPED_TRACE(static_cast<int>(shown));
      ViewerAssociation viewer;
      std::optional<BlankTempFolders> blanks;
      if (c.blanks) blanks.emplace();
      BuildRunSetup setup;
      const ScopedTempDir mapDir("kilnmark-maps-");
      InstallOpener(setup.folder.Dir());
      setup.Stages(true, true, true);
      setup.Set("RunQuakeAfter", "True");
      setup.Tools(c.qbsp);
      if (shown == Shown::TextViewerPreferred) setup.Set("LeakInTextViewer", "True");
      setup.view.hasLeakView = shown != Shown::NoLeakView;
      std::string trace;
      std::string mapPath;
      if (c.map == Map::InAFolder) {
        // The trace is looked for beside Kilnmark, where the Windows tools put it.
        std::filesystem::create_directory("maps");
        setup.view.map = "maps/castle.map";
        mapPath = setup.folder.Dir() + "maps/castle.map";
        trace = setup.folder.Dir() + "castle.pts";
        WriteFile(trace, "standin pts\n");  // where QBSP would have written it
      } else {
        setup.view.map = mapDir.Path() + "castle.map";
        mapPath = setup.view.map;
        trace = mapDir.Path() + "castle.pts";
      }
      setup.dialogs.QueueAnswer(MsgResult::Yes);
      RunBuild(setup.view);

      EXPECT_EQ(setup.dialogs.messages, std::vector<MessageRequest>{c.box});
      const auto asked = setup.view.CallsStartingWith("leak view ");
      if (shown == Shown::TextViewerPreferred) {
        EXPECT_TRUE(asked.empty());
      } else {
        EXPECT_EQ(asked, std::vector<std::string>{"leak view " + mapPath + " " + trace});
      }
      if (shown == Shown::InLeakView) {
        EXPECT_EQ(viewer.tree->ViewsMade(), 0) << "the text viewer was looked up";
      } else {
        const auto record = WaitForRecord(viewer.Record());
        ASSERT_EQ(record.size(), 2u);
        EXPECT_EQ(record[1], trace);
        EXPECT_EQ(ReadFile(record[1]), "standin pts\n");
      }
      EXPECT_EQ(setup.view.status, c.status);
      EXPECT_EQ(setup.view.progress, 0);
      EXPECT_TRUE(setup.view.startEnabled);
      // The run has ended, and its QBSP failed.
      EXPECT_FALSE(setup.view.abortEnabled);
      EXPECT_TRUE(setup.view.crosses[0]);
      EXPECT_EQ(setup.view.outcomes, std::vector<RunOutcome>{RunOutcome::LeakViewed});
      EXPECT_EQ(setup.ToolCalls().size(), 1u);
      EXPECT_TRUE(std::filesystem::is_empty(setup.gameDir + "id1/maps"));  // nothing deployed
      EXPECT_FALSE(Exists(setup.GameRecord()));                            // no game
      EXPECT_EQ(Contains(setup.folder.Dir(), "/Quake Tools \xC3\xA9/"), c.blanks);
    }
  }
}

TEST_F(LeakViewerTest, NoStartsNoViewer) {
  // A viewer that is not there: starting it would show LaunchProgram's notice.
  viewer.tree->SetValue("txtfile\\shell\\open\\command", "", viewer.Record() + "-no-viewer %1");
  Tools({{"qbsp.create", "pts"}});
  dialogs.QueueAnswer(MsgResult::No);
  RunBuild(view);
  EXPECT_EQ(viewer.tree->ViewsMade(), 0) << "the viewer was looked up";
  EXPECT_EQ(dialogs.messages, std::vector<MessageRequest>{kLeakQuestion});
  EXPECT_FALSE(view.startEnabled);
}

TEST(LeakViewerStart, ViewerBlankFolderOfKilnmarkAndTheTraceName) {
  struct Case {
    const char* what;
    std::string openCommand;  // registered for ".txt"; empty: no association
    std::string map;
    std::string viewer;  // the command's text before the trace's path
  };
  const std::vector<Case> cases = {
      {"a viewer", "viewer %1", "castle.map", "viewer  "},
      {"a map in a sub-folder", "viewer %1", "maps/castle.map", "viewer  "},
      {"a map without extension", "viewer %1", "castle", "viewer  "},
      {"no association", "", "castle.map", " "},
  };
  TempProgramFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto tree = std::make_shared<MemoryTree>();
    if (!c.openCommand.empty()) {
      tree->SetValue(".txt", "", "txtfile");
      tree->SetValue("txtfile\\shell\\open\\command", "", c.openCommand);
    }
    UseRegistry(MemoryRegistry::Factory(tree));
    // The program folder's name holds a blank, so the trace is one quoted word.
    EXPECT_EQ(LeakViewerStart(c.map).command, c.viewer + "\"" + folder.Dir() + "castle.pts\"");
    UseRegistry({});
  }
}

TEST(LeakViewerStart, TraceOfAFullPathLiesBesideTheMapAndIsOneWord) {
  auto tree = std::make_shared<MemoryTree>();
  tree->SetValue(".txt", "", "txtfile");
  tree->SetValue("txtfile\\shell\\open\\command", "", "viewer %1");
  UseRegistry(MemoryRegistry::Factory(tree));
  EXPECT_EQ(LeakViewerStart("/home/me/maps/castle.map").command,
            "viewer  /home/me/maps/castle.pts");
  EXPECT_EQ(LeakViewerStart("/home/me/my maps/castle.map").command,
            "viewer  \"/home/me/my maps/castle.pts\"");
  {
    // Kilnmark's own folder with blanks and an accent.
    const BlankTempFolders blanks;
    TempProgramFolder folder;
    EXPECT_EQ(LeakViewerStart("e1/castle.map").command,
              "viewer  \"" + folder.Dir() + "castle.pts\"");
  }
  UseRegistry({});
}

TEST_F(BuildRunTest, FailedVISHandOffCarriesOnWithTheStage) {
  // A vis beside Kilnmark that is no program: the launch fails.
  Stages(true, false, true);
  Set("ExitForVis", "True");
  Tools({{"qbsp.create", "bsp,prt"}});
  WriteUnrunnableProgram(folder.Path("vis"));
  {
    const ScopedEnv onlyHere("PATH", folder.Dir());
    RunBuild(view);
  }

  // The launch's own notice names the command line as the run built it.
  EXPECT_EQ(dialogs.messages,
            (std::vector<MessageRequest>{
                {"Kilnmark", "The .EXE file is invalid (non-Win32 .EXE or error in .EXE image).",
                 MsgIcon::None, MsgButtons::Ok},
                {"Kilnmark", "Unable to run VIS!", MsgIcon::None, MsgButtons::Ok}}));
  // After the notice: the rest of the VIS stage, then the end and the deployment.
  const auto& calls = view.calls;
  const auto notice = std::find(calls.begin(), calls.end(), "message Kilnmark: Unable to run VIS!");
  ASSERT_NE(notice, calls.end());
  const std::vector<std::string> after(notice + 1, notice + 9);
  EXPECT_EQ(after, (std::vector<std::string>{
                       "status VIS finished, writing output file", "window VIS", "progress 100",
                       "title VIS Output from VIS for MAP castle.map  File: VIS.txt", "mark VIS on",
                       "load VIS VIS.txt ok", "view VIS on", "start on"}));
  EXPECT_EQ(view.loaded[2], "");
  EXPECT_FALSE(view.closed);
  EXPECT_EQ(view.status, "Compilation Complete - No errors");
  EXPECT_TRUE(Exists(gameDir + "id1/maps/castle.bsp"));
}

TEST_F(BuildRunTest, VISHandOffClosesTheWindowAndEndsTheRun) {
  Stages(true, false, true);
  Set("ExitForVis", "True");
  Set("RunQuakeAfter", "True");
  Tools({{"qbsp.create", "bsp,prt"}, {"vis.ticks", "3"}, {"vis.tick_ms", "50"}});
  RunBuild(view);

  EXPECT_TRUE(view.closed);
  EXPECT_EQ(view.calls.back(), "close");
  EXPECT_EQ(view.outcomes, std::vector<RunOutcome>{RunOutcome::HandedOff});
  EXPECT_EQ(view.status, "Executing VIS...");
  EXPECT_EQ(view.windows[2], 0);
  EXPECT_FALSE(view.marks[2]);
  EXPECT_FALSE(BuildRunning());
  EXPECT_FALSE(Exists(gameDir + "id1/maps/castle.bsp"));
  // The handed-off VIS writes its log on its own.
  EXPECT_TRUE(QTest::qWaitFor(
      [] { return ReadFile("VIS.txt").find("tick 3") != std::string::npos; }, 3000));
  EXPECT_FALSE(Exists(GameRecord()));
}

}  // namespace
}  // namespace kiln::test

namespace kiln::test {
namespace {

// A text viewer whose desktop entry says Terminal=true, with the trace
// shown in the text viewer by preference.
class TerminalViewerTest : public LeakViewerTest {
 protected:
  TerminalViewerTest() {
    viewer.tree->SetValue("txtfile\\shell\\open\\command", "Terminal", "True");
    viewer.tree->SetValue("txtfile\\shell\\open\\command", "Name", "Vim");
    Set("LeakInTextViewer", "True");
    Tools({{"qbsp.create", "pts"}});
    dialogs.QueueAnswer(MsgResult::Yes);
  }
  // PATH holds only the test's own folder, so no terminal of the machine's is found.
  ScopedTempDir bin{"kilnmark-bin-"};
  ScopedEnv path{"PATH", bin.Path()};
};

TEST_F(TerminalViewerTest, StartsInTheTerminalEmulatorDebianChose) {
  struct Case {
    const char* what;
    std::vector<std::string> terminals;  // on PATH
    std::string started;
    std::string option;
  };
  const std::vector<Case> cases = {
      {"Debian's choice before the others",
       {"xterm", "x-terminal-emulator", "gnome-terminal"},
       "x-terminal-emulator",
       "-e"},
      {"then those GIO knows, in its order", {"xterm", "gnome-terminal"}, "gnome-terminal", "--"},
      {"the last GIO knows", {"xterm"}, "xterm", "-e"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(bin.Path());
    std::filesystem::create_directories(bin.Path());
    for (const auto& name : c.terminals) {
      WriteRecordingScript(bin.Path() + name, bin.Path() + name + ".record");
    }
    const TerminalEmulator found = FindTerminalEmulator();
    EXPECT_EQ(found.path, bin.Path() + c.started);
    EXPECT_EQ(found.option, c.option);
  }
  // Through the run: the terminal is given the viewer and the trace.
  std::filesystem::remove_all(bin.Path());
  std::filesystem::create_directories(bin.Path());
  WriteRecordingScript(bin.Path() + "x-terminal-emulator", bin.Path() + "terminal.record");
  RunBuild(view);
  EXPECT_EQ(dialogs.messages, std::vector<MessageRequest>{kLeakQuestion});
  const auto record = WaitForRecord(bin.Path() + "terminal.record");
  ASSERT_EQ(record.size(), 4u);
  EXPECT_EQ(record[1], "-e");
  EXPECT_EQ(record[2], viewer.Viewer());
  EXPECT_EQ(record[3], folder.Dir() + "castle.pts");
  EXPECT_TRUE(view.startEnabled);
}

TEST_F(TerminalViewerTest, WithoutATerminalABoxNamesTheViewer) {
  RunBuild(view);
  const MessageRequest box{"Error",
                           "The text viewer \"Vim\" runs in a terminal, and no terminal emulator "
                           "was found to start it in. Install one (Debian names the chosen one "
                           "x-terminal-emulator), or choose another program for text files.",
                           MsgIcon::Error, MsgButtons::Ok};
  EXPECT_EQ(dialogs.messages, (std::vector<MessageRequest>{kLeakQuestion, box}));
  EXPECT_FALSE(Exists(viewer.Record())) << "the viewer was started without a terminal";
  EXPECT_TRUE(view.startEnabled);
}

TEST(CommandOnFile, PutsTheFileWhereTheEntrySays) {
  struct Case {
    std::string command;
    std::vector<std::string> words;
  };
  const std::vector<Case> cases = {
      {"vim %F", {"vim", "/m/castle.pts"}},
      {"nano", {"nano", "/m/castle.pts"}},
      {"env TERM=xterm less -R %f", {"env", "TERM=xterm", "less", "-R", "/m/castle.pts"}},
      {"\"/opt/my viewer/view\" --read %U %i", {"/opt/my viewer/view", "--read", "/m/castle.pts"}},
      {"micro %f 100%%", {"micro", "/m/castle.pts", "100%%"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(CommandOnFile(c.command, "/m/castle.pts"), c.words);
  }
}

}  // namespace
}  // namespace kiln::test
