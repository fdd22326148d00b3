// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The ground every build-run test stands on: a fresh program folder with the
// stand-in tool as qbsp, light and vis, a game folder with a stand-in game,
// scripted message boxes and a recording main window.
#include <QTimer>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/standin_fixture.h"
#include "support/programfolder.h"
#include "support/recordingview.h"
#include "support/scripteddialogs.h"

namespace kiln::test {

// Writes an executable script that records its working directory and then
// its arguments, one per line, into recordPath (complete once it exists).
void WriteRecordingScript(const std::string& path, const std::string& recordPath);
// The record's lines once it has appeared; empty after twenty seconds without.
std::vector<std::string> WaitForRecord(const std::string& recordPath);
// Writes a file with its execute bits that is no program: it is found where
// a tool is looked for, and its start fails as an invalid format.
void WriteUnrunnableProgram(const std::string& path);
// The folder with symlinks resolved and its final "/".
std::string RealFolder(const std::string& folder);
// The boxes of the QBSP result checks, as the run shows them.
extern const MessageRequest kLeakQuestion;
extern const MessageRequest kLeakWithLevelQuestion;
extern const MessageRequest kNoLevel;
extern const MessageRequest kNoPortal;

// Plain, so a table test can make a fresh one per row.
class BuildRunSetup {
 public:
  BuildRunSetup();
  ~BuildRunSetup();
  BuildRunSetup(const BuildRunSetup&) = delete;
  BuildRunSetup& operator=(const BuildRunSetup&) = delete;

  // One key of the Preferences section.
  void Set(const std::string& key, const std::string& value);
  void Set(const std::map<std::string, std::string>& keys);
  // "True"/"False" for RunQBSP, LightRun and RunVis.
  void Stages(bool qbsp, bool light, bool vis);
  void Tools(const std::map<std::string, std::string>& control);
  std::vector<StandinCall> ToolCalls() const;
  // "qbsp castle.map", "light -extra4 ... castle.map": each call's tool and
  // its arguments, joined by blanks.
  std::vector<std::string> ToolLines() const;
  std::string GameRecord() const { return gameDir + "game-record.txt"; }
  // Points QuakePath at a program that is not there, in the game's folder, so
  // the copy still goes to id1/maps/ and any start of the game shows
  // LaunchProgram's "was not found" notice at once.
  void MissingGame();
  // The "was not found" notices among the boxes shown so far.
  std::vector<MessageRequest> NotFoundNotices() const;

  TempProgramFolder folder;
  ScriptedDialogs dialogs;
  RecordingView view;
  std::string gameDir;  // with id1/maps/ and the stand-in game "quakespasm"
};

class BuildRunTest : public ::testing::Test, protected BuildRunSetup {};

// Calls act from the event loop (as a handler reached during the wait for a
// tool) once the tool has written its pid files, its own child under way, and
// its first output to the log named (none: not waited for).
class OnceStarted {
 public:
  OnceStarted(const BuildRunSetup& setup, const std::string& tool, std::function<void()> act,
              const std::string& log = "");
  OnceStarted(const OnceStarted&) = delete;
  OnceStarted& operator=(const OnceStarted&) = delete;
  bool acted = false;

 private:
  QTimer timer_;
};

}  // namespace kiln::test
