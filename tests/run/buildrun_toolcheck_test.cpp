// SPDX-License-Identifier: GPL-3.0-or-later
// Each stage's tool comes from its own setting, and a run that would miss a
// tool or the game folder says so before it deletes or runs anything.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/run/buildrun.h"
#include "app/run/toolcheck.h"
#include "support/buildrunfixture.h"
#include "support/scopedenv.h"

namespace kiln::test {
namespace {

// Each case compares one list of tool calls, built from two records: the calls noted in Kilnmark's
// folder, then those noted in the tools folder. QBSP stays beside Kilnmark in all cases, so it
// leads the list.
TEST(StageTools, EachStageRunsTheToolItsSettingNames) {
  struct Case {
    const char* what;
    // Where the stand-ins for Light and VIS lie: "beside" Kilnmark, on
    // "path" only, or "elsewhere" (named by their full paths).
    const char* where;
    const char* light;  // LightExecutable ("" leaves it unset)
    const char* vis;    // VISExecutable
    std::vector<std::string> ran;
  };
  const std::vector<Case> cases = {
      {"unset: the bare names, beside Kilnmark",
       "beside",
       "",
       "",
       {"qbsp castle.map", "light castle.map", "vis castle.map"}},
      {"bare names of other tools beside Kilnmark",
       "beside",
       "mylight",
       "myvis",
       {"qbsp castle.map", "mylight castle.map", "myvis castle.map"}},
      {"bare names found along PATH",
       "path",
       "mylight",
       "myvis",
       {"qbsp castle.map", "mylight castle.map", "myvis castle.map"}},
      {"full paths with blanks, unquoted",
       "elsewhere",
       "%TOOLS%mylight",
       "%TOOLS%myvis",
       {"qbsp castle.map", "mylight castle.map", "myvis castle.map"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BuildRunSetup setup;
    // The name holds blanks and a non-ASCII letter, so the full paths in the "elsewhere" case
    // carry both into the settings. In the "beside" cases this folder stays empty.
    ScopedTempDir tools("ericw tools é-");
    setup.Stages(true, true, true);
    setup.Tools({{"qbsp.create", "bsp,prt"}});
    const std::string where = c.where;
    const std::string toolDir = where == "beside" ? setup.folder.Dir() : tools.Path();
    if (std::string(c.light) != "") {
      // With the settings unset nothing is installed here, and the ordinary light and vis stay in
      // place to be run.
      InstallStandin(toolDir, {"mylight", "myvis"});
      // The ordinary ones would be taken if the settings were not read.
      std::filesystem::remove(setup.folder.Path("light"));
      std::filesystem::remove(setup.folder.Path("vis"));
    }
    // The stand-in reads its control file in its own folder.
    if (toolDir != setup.folder.Dir()) {
      // toolDir must end in a slash, as the file name is joined straight onto it; the %TOOLS% mark
      // relies on the same.
      std::filesystem::copy_file(setup.folder.Path("standin.ctl"), toolDir + "standin.ctl");
    }
    // Swaps the first %TOOLS% mark, 7 characters long, for the folder's path: "%TOOLS%mylight"
    // becomes that path plus "mylight". A bare name has no mark and passes through unchanged.
    const auto expand = [&](std::string text) {
      const auto at = text.find("%TOOLS%");
      if (at != std::string::npos) text.replace(at, 7, tools.Path());
      return text;
    };
    // An empty string means the setting is not written at all, which is not the same as setting it
    // to "".
    if (std::string(c.light) != "") setup.Set("LightExecutable", expand(c.light));
    if (std::string(c.vis) != "") setup.Set("VISExecutable", expand(c.vis));
    {
      // For "beside" and "elsewhere" PATH leads nowhere, so a tool can't be picked up from the
      // machine by accident. Only the "path" case needs the search along PATH to succeed.
      const ScopedEnv path("PATH", where == "path" ? tools.Path() : std::string("/nonexistent"));
      RunBuild(setup.view);
    }
    std::vector<std::string> ran = setup.ToolLines();
    // The map's name is added by hand to match the form of the lines above, so for these calls
    // only the tool names and their order are compared.
    for (const auto& call : ReadStandinCalls(tools.Path()))
      ran.push_back(call.name + " castle.map");
    EXPECT_EQ(ran, c.ran);
    EXPECT_EQ(setup.view.status, "Compilation Complete - No errors");
  }
}

// The program folder is known only once a case is set up, so settings and expected places carry a
// %DIR% mark that is filled in then.
struct MissingCase {
  const char* what;
  std::map<std::string, std::string> settings;
  const char* removed;  // a tool taken from Kilnmark's folder, or ""
  // Read only when removed names a tool: the tool is then put back as a plain file.
  bool withoutExecuteBits = false;
  std::vector<MissingPiece> missing;  // %DIR%: the program folder
};

TEST(PreStartCheck, AMissingPieceIsToldBeforeAnythingIsDeletedOrRun) {
  // A bare name is looked for in two places, the program folder and then PATH, while a name with a
  // slash gives just one. QuakePath names a program, so /opt/gone/quakespasm makes the game folder
  // /opt/gone/. The order of pieces and places counts, since the lists are compared whole.
  const std::vector<MissingCase> cases = {
      {"Light missing beside Kilnmark and on PATH",
       {},
       "light",
       false,
       {{"Light (light)", {"%DIR%light", "/nonexistent/light"}}}},
      {"VIS named by a path that is not there",
       {{"VISExecutable", "/opt/ericw/vis"}},
       "",
       false,
       {{"VIS (/opt/ericw/vis)", {"/opt/ericw/vis"}}}},
      {"a relative path is taken from Kilnmark's folder",
       {{"QBSPExecutable", "bin/qbsp"}},
       "",
       false,
       {{"QBSP (bin/qbsp)", {"%DIR%bin/qbsp"}}}},
      {"a tool without execute bits is no tool",
       {},
       "qbsp",
       true,
       {{"QBSP (qbsp)", {"%DIR%qbsp", "/nonexistent/qbsp"}}}},
      {"The game folder is not there",
       {{"GameFolder", "%DIR%no game"}},
       "",
       false,
       {{"The game folder", {"%DIR%no game/"}}}},
      {"two pieces in one box",
       {{"LightExecutable", "/opt/light"}, {"QuakePath", "/opt/gone/quakespasm"}},
       "",
       false,
       {{"Light (/opt/light)", {"/opt/light"}}, {"The game folder", {"/opt/gone/"}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BuildRunSetup setup;
    // One folder that does not exist gives each bare name exactly one further place to report.
    const ScopedEnv path("PATH", "/nonexistent");
    const std::string dir = setup.folder.Dir();
    const auto expand = [&](std::string text) {
      const auto at = text.find("%DIR%");
      if (at != std::string::npos) text.replace(at, 5, dir);
      return text;
    };
    setup.Stages(true, true, true);
    for (const auto& [key, value] : c.settings) setup.Set(key, expand(value));
    if (std::string(c.removed) != "") {
      std::filesystem::remove(setup.folder.Path(c.removed));
      if (c.withoutExecuteBits) WriteFile(setup.folder.Path(c.removed), "#!/bin/sh\n");
    }
    // What an earlier run left: all of it stays.
    for (const char* name : {"castle.bsp", "castle.prt", "castle.pts", "QBSP.txt", "Light.txt"}) {
      // The text is read back after the run, so a file that was rewritten shows up as well as one
      // that was deleted.
      WriteFile(setup.folder.Path(name), "earlier");
    }
    std::vector<MissingPiece> expected = c.missing;
    for (auto& piece : expected) {
      for (auto& place : piece.looked) place = expand(place);
    }
    EXPECT_EQ(MissingPieces(true), expected);

    bool opened = false;
    RunOptions options;
    // The callback holds a reference to opened, and the same options serve both runs below.
    options.openPreferences = [&] { opened = true; };
    // The answer has to be queued before the run, as the box comes up inside RunBuild.
    setup.dialogs.QueueAnswer(MsgResult::No);
    RunBuild(setup.view, options);
    ASSERT_EQ(setup.dialogs.messages.size(), 1u);
    EXPECT_EQ(setup.dialogs.messages[0], (MessageRequest{"Error", MissingPiecesText(expected, true),
                                                         MsgIcon::Error, MsgButtons::YesNo}));
    // The expected text above comes from MissingPiecesText itself, so the wording is also checked
    // here against a literal sentence.
    for (const auto& piece : expected) {
      EXPECT_TRUE(Contains(setup.dialogs.messages[0].text,
                           piece.what + " was not found. Kilnmark looked in: " + piece.looked[0]));
    }
    EXPECT_FALSE(opened);
    // The window was not touched: only the box is on record.
    EXPECT_EQ(setup.view.calls,
              std::vector<std::string>{"message " + setup.dialogs.messages[0].title + ": " +
                                       setup.dialogs.messages[0].text});
    EXPECT_TRUE(setup.ToolCalls().empty());
    for (const char* name : {"castle.bsp", "castle.prt", "castle.pts", "QBSP.txt", "Light.txt"}) {
      EXPECT_EQ(ReadFile(setup.folder.Path(name)), "earlier") << name;
    }
    EXPECT_FALSE(BuildRunning());

    // Yes opens the preferences; the run still does not start.
    setup.dialogs.QueueAnswer(MsgResult::Yes);
    // The missing piece is still missing, so the second run meets the same check and differs only
    // in the answer.
    RunBuild(setup.view, options);
    EXPECT_TRUE(opened);
    EXPECT_TRUE(setup.ToolCalls().empty());
  }
}

// No options are passed, so there is no callback to offer and the box has just an OK button. The
// QBSP setting stays bad for the second run, which therefore lacks two pieces: "Set it" becomes
// "Set them".
TEST_F(BuildRunTest, WithoutAWayToPreferencesTheBoxOnlyTells) {
  Stages(true, false, false);
  Set("QBSPExecutable", "/opt/none/qbsp");
  RunBuild(view);
  Set("GameFolder", "/opt/none/quake");
  RunBuild(view);
  ASSERT_EQ(dialogs.messages.size(), 2u);
  for (const auto& box : dialogs.messages) EXPECT_EQ(box.buttons, MsgButtons::Ok);
  // The length is compared first, since the unsigned subtraction would wrap for a text shorter
  // than the ending.
  const auto ends = [](const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
  };
  EXPECT_TRUE(ends(dialogs.messages[0].text, "/opt/none/qbsp\n\nSet it in Preferences."));
  EXPECT_TRUE(ends(dialogs.messages[1].text, "/opt/none/quake/\n\nSet them in Preferences."));
  EXPECT_TRUE(ToolCalls().empty());
}

// Light and VIS could not be found by any route here, yet with both stages off the run goes
// through with QBSP's single call.
TEST_F(BuildRunTest, OnlyTheStagesThatAreOnNeedTheirTools) {
  std::filesystem::remove(folder.Path("light"));
  std::filesystem::remove(folder.Path("vis"));
  Set("VISExecutable", "/opt/none/vis");
  Stages(true, false, false);
  Tools({{"qbsp.create", "bsp,prt"}});
  const ScopedEnv path("PATH", "/nonexistent");
  RunBuild(view);
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_EQ(ToolCalls().size(), 1u);
  EXPECT_EQ(view.status, "Compilation Complete - No errors");
}

TEST_F(BuildRunTest, AVisHandedOffNeedsNoGameFolder) {
  // The program ends with VIS under way: nothing is deployed.
  Stages(false, false, true);
  Set("ExitForVis", "True");
  // This folder is never created; an ordinary run would stop and name it in the box.
  Set("GameFolder", folder.Path("no game"));
  RunBuild(view);
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_TRUE(view.closed);
}

}  // namespace
}  // namespace kiln::test
