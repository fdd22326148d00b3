// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The three compile stages: what differs between them, and how a stage's
// command line is put together from the settings of the moment.
#include <array>
#include <chrono>
#include <optional>
#include <string>

#include "util/settings/keys.h"

namespace kiln {

enum class Stage { QBSP = 0, Light = 1, VIS = 2 };
// A stage's mark: none, the tick of a tool that has ended, or the cross of a
// stage that failed (its tool exited with a code other than 0 or was ended
// by a signal, or QBSP left a leak).
enum class MarkKind { Hidden, Done, Failed };
// The stages in the order a run takes them.
inline constexpr std::array<Stage, 3> kStageOrder = {Stage::QBSP, Stage::Light, Stage::VIS};

struct StageInfo {
  Stage stage;
  const char* name;  // as the final status names a failed tool
  const SettingKey* enablingKey;
  const char* runningStatus;  // set while the tool runs
  const char* log;            // relative: lies in the working directory
  const SettingKey* executableKey;
  const SettingKey* optionsKey;
  const char* finishedStatus;
  int progress;  // after the tool has ended
  const char* titlePrefix;
};

const StageInfo& StageOf(Stage stage);

// While a stage's tool runs the bar moves inside the stage's share: from the
// previous stage's value to its own, by the tool's percent.
int ProgressInStage(Stage stage, int percent);
// "QBSP 12%", "Light 100%", "VIS 45%"; with the time left,
// "VIS 45% - about 2 min left".
std::string StageProgressText(Stage stage, int percent,
                              std::optional<std::chrono::seconds> left = std::nullopt);

// QBSPExecutable, LightExecutable, VISExecutable: a path, or a bare name
// looked for beside Kilnmark and then along PATH.
std::string StageExecutable(Stage stage);
// The switches in their fixed order, each with its own trailing blank. VIS
// reads VISLevel through StrToInt, so a bad level throws ConvertError.
std::string StageSwitches(Stage stage);
// executable + " " + options + " " + switches + map. The map is written as
// one word (CommandWord), whatever blanks, tabs or quotes it holds, and as a
// file (FileArgument: "./-map.map", never an option); the
// executable and the options stay as the user typed them.
// onlyEntities (a quick rebuild) gives QBSP "-onlyents " first among its
// switches, when Entities Only has not put it there already.
std::string StageCommandLine(Stage stage, const std::string& map, bool onlyEntities = false);

}  // namespace kiln
