// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/run/stage.h"

#include "util/base/intparse.h"
#include "util/base/paths.h"
#include "util/logtext/percentpace.h"
#include "util/process/process.h"
#include "util/settings/defaults.h"
#include "util/settings/settings.h"

namespace kiln {

namespace {
constexpr std::array<StageInfo, 3> kStages = {{
    {Stage::QBSP, "QBSP", "RunQBSP", "Executing QBSP...", "QBSP.txt", "QBSPComLine",
     "QBSP finished, writing output file", 33, "Output from QBSP for MAP "},
    {Stage::Light, "Light", "LightRun", "Executing Light...", "Light.txt", "LightOptions",
     "Light finished, writing output file", 66, "Output from Light for MAP "},
    {Stage::VIS, "VIS", "RunVIS", "Executing VIS...", "VIS.txt", "VISOptions",
     "VIS finished, writing output file", 100, "Output from VIS for MAP "},
}};

std::string Switch(const char* key, const char* text) {
  return ReadBoolSetting(key) ? text : "";
}
}  // namespace

const StageInfo& StageOf(Stage stage) {
  return kStages[static_cast<std::size_t>(stage)];
}

int ProgressInStage(Stage stage, int percent) {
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
  switch (stage) {
    case Stage::QBSP:
      return ReadSetting(kPreferences, "QBSPExecutable", kDefaultQBSPExecutable);
    case Stage::Light:
      return "light";
    case Stage::VIS:
      return "vis";
  }
  return {};
}

std::string StageSwitches(Stage stage) {
  switch (stage) {
    case Stage::QBSP:
      return Switch("QBSPEntOnly", "-onlyents ") + Switch("QBSPVerbose", "-verbose ");
    case Stage::Light:
      return Switch("LightExtra", "-extra ");
    case Stage::VIS: {
      std::string switches = Switch("FastVIS", "-fast ");
      const int level = StrToInt(ReadSetting(kPreferences, "VISLevel", "0"));
      if (level > 0) switches += "-level " + std::to_string(level) + " ";
      return switches;
    }
  }
  return {};
}

std::string StageCommandLine(Stage stage, const std::string& map) {
  std::string line = StageExecutable(stage) + " ";
  line += ReadSetting(kPreferences, StageOf(stage).optionsKey, "") + " ";
  line += StageSwitches(stage);
  return line + CommandWord(FileArgument(map));
}

}  // namespace kiln
