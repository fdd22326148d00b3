// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/loop/saverun.h"

#include "util/base/files.h"
#include "util/map/mapfile.h"

namespace kiln {

std::string SavedMapProblem(const std::string& path) {
  if (!IsRegularFile(path)) return kSavedMapMissing;
  const MapFile map = ReadMapFile(path);
  if (!map.error.empty()) return kSavedMapUnreadable + map.error;
  // What an editor leaves when a save went wrong, or is caught halfway.
  if (map.entities.empty()) return std::string(kSavedMapUnreadable) + "it holds no entity";
  return {};
}

SaveStep SaveRuns::Attempt(const std::string& path) {
  std::string problem = SavedMapProblem(path);
  if (!problem.empty()) return {false, std::move(problem)};
  return {true, {}};
}

SaveStep SaveRuns::Saved(const std::string& path, bool running) {
  if (running) {
    queued_ = true;
    return {};
  }
  return Attempt(path);
}

SaveStep SaveRuns::Gone(bool running) {
  if (running) {
    goneDuringRun_ = true;
    return {};
  }
  return {false, kSavedMapMissing};
}

SaveStep SaveRuns::RunEnded(const std::string& path) {
  const bool queued = queued_;
  const bool gone = goneDuringRun_;
  Forget();
  if (queued) return Attempt(path);
  // Gone and back again during the run came with a save, so only a map
  // still missing is worth a word.
  if (gone && SavedMapProblem(path) == kSavedMapMissing) return {false, kSavedMapMissing};
  return {};
}

void SaveRuns::Forget() {
  queued_ = false;
  goneDuringRun_ = false;
}

}  // namespace kiln
