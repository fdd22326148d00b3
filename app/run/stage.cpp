// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/run/stage.h"

#include "util/base/intparse.h"
#include "util/base/paths.h"
#include "util/logtext/percentpace.h"
#include "util/process/process.h"
#include "util/settings/keys.h"

namespace kiln {

namespace {
// Keeps what differs between the stages in one table and builds progress values, status texts and
// command lines from it. StageOf uses the number of the enum value as the index, so the rows must
// stay in the order of Stage. The settings are read afresh on each call, so a command line follows
// the settings of that moment. StageCommandLine joins the parts from StageExecutable and
// StageSwitches and puts the map last.
constexpr std::array<StageInfo, 3> kStages = {{
    {.stage = Stage::QBSP,
     .name = "QBSP",
     .enablingKey = &keys::kRunQBSP,
     .runningStatus = "Executing QBSP...",
     .log = "QBSP.txt",
     .executableKey = &keys::kQBSPExecutable,
     .optionsKey = &keys::kQBSPComLine,
     .finishedStatus = "QBSP finished, writing output file",
     .progress = 33,
     .titlePrefix = "Output from QBSP for MAP "},
    {.stage = Stage::Light,
     .name = "Light",
     .enablingKey = &keys::kLightRun,
     .runningStatus = "Executing Light...",
     .log = "Light.txt",
     .executableKey = &keys::kLightExecutable,
     .optionsKey = &keys::kLightOptions,
     .finishedStatus = "Light finished, writing output file",
     .progress = 66,
     .titlePrefix = "Output from Light for MAP "},
    {.stage = Stage::VIS,
     .name = "VIS",
     .enablingKey = &keys::kRunVis,
     .runningStatus = "Executing VIS...",
     .log = "VIS.txt",
     .executableKey = &keys::kVISExecutable,
     .optionsKey = &keys::kVISOptions,
     .finishedStatus = "VIS finished, writing output file",
     .progress = 100,
     .titlePrefix = "Output from VIS for MAP "},
}};

// The text brings its own trailing blank, so a switch that is off adds nothing at all to the line.
std::string Switch(const SettingKey& key, const char* text) {
  return ReadFlag(key) ? text : "";
}
}  // namespace

const StageInfo& StageOf(Stage stage) {
  return kStages[static_cast<std::size_t>(stage)];
}

int ProgressInStage(Stage stage, int percent) {
  // QBSP has no row before it and starts at 0. Light at 50 percent goes from 33 towards 66: 33 +
  // 33 * 50 / 100 is 49, the division dropping the fraction. Multiplying before dividing matters,
  // as percent / 100 alone would be 0 until the end.
  const int from =
      stage == Stage::QBSP ? 0 : StageOf(static_cast<Stage>(static_cast<int>(stage) - 1)).progress;
  const int to = StageOf(stage).progress;
  return from + (to - from) * percent / 100;
}

std::string StageProgressText(Stage stage, int percent, std::optional<std::chrono::seconds> left) {
  std::string text = std::string(StageOf(stage).name) + " " + std::to_string(percent) + "%";
  // At 100% the tool is finishing; a time left would only say "10 s".
  if (left && percent < 100) text += " - " + TimeLeftText(*left);
  return text;
}

std::string StageExecutable(Stage stage) {
  return ReadKey(*StageOf(stage).executableKey);
}

std::string StageSwitches(Stage stage) {
  switch (stage) {
    case Stage::QBSP:
      return Switch(keys::kQBSPEntOnly, "-onlyents ") + Switch(keys::kQBSPVerbose, "-verbose ");
    case Stage::Light:
      return Switch(keys::kLightExtra, "-extra ");
    case Stage::VIS: {
      std::string switches = Switch(keys::kFastVIS, "-fast ");
      // The level is read whether or not "-fast" is set, so a bad VISLevel throws in both cases.
      const int level = StrToInt(ReadKey(keys::kVISLevel));
      // A level of 0 or below adds no switch, leaving the choice to VIS; 4 adds "-level 4 ".
      if (level > 0) switches += "-level " + std::to_string(level) + " ";
      return switches;
    }
  }
  return {};
}

std::string StageCommandLine(Stage stage, const std::string& map, bool onlyEntities) {
  std::string line = StageExecutable(stage) + " ";
  line += ReadKey(*StageOf(stage).optionsKey) + " ";
  if (stage == Stage::QBSP && onlyEntities && !ReadFlag(keys::kQBSPEntOnly)) line += "-onlyents ";
  line += StageSwitches(stage);
  return line + CommandWord(FileArgument(map));
}

}  // namespace kiln
