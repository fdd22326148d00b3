// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Compile on save: which saves of the watched map start a run, and what the
// status line says about those that cannot.
#include <string>

namespace kiln {

inline constexpr const char* kSavedMapMissing = "Map file not found - compile on save waits for it";
inline constexpr const char* kSavedMapUnreadable = "The map does not read as a map: ";

// Why the map at path cannot be compiled now: the status line's text, or
// empty when it is there and reads as a map.
std::string SavedMapProblem(const std::string& path);

// What the window does about one event of the watched map.
struct SaveStep {
  bool startRun = false;
  std::string status;  // for the status line; empty: nothing to say

  bool operator==(const SaveStep&) const = default;
};

// The run under way compiles the map as it stood when that run read it: a
// save during it asks for one more run after it, and any further saves
// during the same run ask for nothing more, since that one run will read
// the map as it stands by then. While a run is under way the status line is
// the run's; what concerns the map is told once it has ended.
class SaveRuns {
 public:
  // The map at path was saved and has stayed quiet since.
  SaveStep Saved(const std::string& path, bool running);
  // The map has gone.
  SaveStep Gone(bool running);
  // The run under way has ended; the map is at path.
  SaveStep RunEnded(const std::string& path);
  // Compile on save was turned off, or another map is watched: nothing waits.
  void Forget();

 private:
  static SaveStep Attempt(const std::string& path);

  bool queued_ = false;
  bool goneDuringRun_ = false;
};

}  // namespace kiln
