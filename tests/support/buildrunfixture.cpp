// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/buildrunfixture.h"

#include <filesystem>

#include "support/waituntil.h"
#include "util/settings/settings.h"

namespace kiln::test {

void WriteRecordingScript(const std::string& path, const std::string& recordPath) {
  WriteFile(path,
            "#!/bin/sh\n"
            "out='" +
                recordPath +
                "'\n"
                "{ pwd -P; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"$out.part\"\n"
                // By its full path: a test may leave PATH with none of the system's folders.
                "/bin/mv \"$out.part\" \"$out\"\n");
  std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add);
}

void WriteUnrunnableProgram(const std::string& path) {
  // Removing the old entry first means that a link at this path is dropped and not written
  // through; remove does not fail when nothing is there.
  std::filesystem::remove(path);
  WriteFile(path, "no program, and no #! line to name one\n");
  std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add);
}

std::vector<std::string> WaitForRecord(const std::string& recordPath) {
  WaitUntil([&] { return Exists(recordPath); }, 20000);
  std::vector<std::string> lines;
  const std::string text = ReadFile(recordPath);
  std::size_t start = 0;
  // Each line ends at its newline: "a\nb\n" gives "a" from 0 to 1 and "b" from 2 to 3, then the
  // search from 4 finds nothing. Text after the last newline would be left out.
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

// canonical throws when the folder does not exist, so it must be made first. It resolves links as
// the recording script's "pwd -P" does.
std::string RealFolder(const std::string& folder) {
  return std::filesystem::canonical(folder).string() + "/";
}

const MessageRequest kLeakQuestion{
    "Error",
    "QBSP was unable to create a BSP file for your level. This is usually caused by a leak, and "
    "QBSP creates a PTS file to show the leak areas.  Do you wish to view this file now?",
    MsgIcon::Error, MsgButtons::YesNo};
const MessageRequest kLeakWithLevelQuestion{
    "Error",
    "QBSP found a leak in your level and created a PTS file to show the leak areas. The BSP file "
    "it wrote is not sealed and cannot be VISed.  Do you wish to view this file now?",
    MsgIcon::Error, MsgButtons::YesNo};
const MessageRequest kNoLevel{
    "Error",
    "QBSP was unable to create a BSP file for your level.  View the QBSP output for the reason.",
    MsgIcon::Error, MsgButtons::Ok};
const MessageRequest kNoPortal{
    "Confirm",
    "The PRT file required to VIS your level has not been created by QBSP.  You can still run "
    "Light however.  Do you wish to continue?",
    MsgIcon::Question, MsgButtons::YesNo};

// The game folder's name holds a space and a non-ASCII letter, so every run that uses it also
// tests how such paths are passed on.
BuildRunSetup::BuildRunSetup() : gameDir(MakeTempDir("kilnmark game é-")) {
  InstallStandin(folder.Dir());
  std::filesystem::create_directories(gameDir + "id1/maps");
  WriteRecordingScript(gameDir + "quakespasm", GameRecord());
  Set("QuakePath", gameDir + "quakespasm");
  view.map = "castle.map";
  // Boxes are noted in the view as well, as "message Error: ...", so a test can look for them
  // there. The handler keeps a pointer to this object.
  dialogs.onMessage = [this](const MessageRequest& request) {
    view.Note("message " + request.title + ": " + request.text);
  };
}

BuildRunSetup::~BuildRunSetup() {
  RemoveTree(gameDir);
}

void BuildRunSetup::Set(const std::string& key, const std::string& value) {
  WriteSetting(kPreferences, key, value);
}

void BuildRunSetup::Set(const std::map<std::string, std::string>& keys) {
  for (const auto& [key, value] : keys) Set(key, value);
}

void BuildRunSetup::Stages(bool qbsp, bool light, bool vis) {
  Set("RunQBSP", BoolToText(qbsp));
  Set("LightRun", BoolToText(light));
  Set("RunVis", BoolToText(vis));
}

void BuildRunSetup::Tools(const std::map<std::string, std::string>& control) {
  WriteStandinControl(folder.Dir(), control);
}

void BuildRunSetup::MissingGame() {
  Set("QuakePath", gameDir + "no-quakespasm");
}

std::vector<MessageRequest> BuildRunSetup::NotFoundNotices() const {
  std::vector<MessageRequest> notices;
  for (const auto& m : dialogs.messages) {
    // Matches the end of the notice only, so it is found whatever program it names.
    if (m.text.find(") was not found.") != std::string::npos) notices.push_back(m);
  }
  return notices;
}

OnceStarted::OnceStarted(const BuildRunSetup& setup, const std::string& tool,
                         std::function<void()> act, const std::string& log) {
  timer_.setInterval(5);
  // The timer is a member, so destroying this object also ends the connection and act is not
  // called later. The setup is held by reference and must outlive the timer.
  QObject::connect(&timer_, &QTimer::timeout, [this, &setup, tool, log, act = std::move(act)] {
    // All conditions must hold in the same check; until then the timer simply tries again 5 ms
    // later. An empty log name skips the last one.
    if (!Exists(setup.folder.Path(tool + ".pid")) ||
        !Exists(setup.folder.Path(tool + ".child.pid")) ||
        (!log.empty() && ReadFile(setup.folder.Path(log)).empty())) {
      return;
    }
    // Stopped before act runs, because act may itself run an event loop, where a live timer would
    // fire again and call act a second time.
    timer_.stop();
    acted = true;
    act();
  });
  timer_.start();
}

std::vector<StandinCall> BuildRunSetup::ToolCalls() const {
  return ReadStandinCalls(folder.Dir());
}

std::vector<std::string> BuildRunSetup::ToolLines() const {
  std::vector<std::string> lines;
  for (const auto& call : ToolCalls()) {
    std::string line = call.name;
    for (const auto& arg : call.args) line += " " + arg;
    lines.push_back(line);
  }
  return lines;
}

}  // namespace kiln::test
