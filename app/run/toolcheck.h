// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a run needs before it starts: each enabled stage's tool, and the game
// folder the level will be copied into. Looked at before anything is deleted
// or run, so a missing piece is told before the run and not after it.
#include <functional>
#include <string>
#include <vector>

namespace kiln {

struct MissingPiece {
  std::string what;                 // "Light (light)", "the game folder"
  std::vector<std::string> looked;  // where Kilnmark looked, in order
  bool operator==(const MissingPiece&) const = default;
};

// A program's file that can be run: a regular file with an execute bit.
bool IsProgramFile(const std::string& path);
// Where a tool's executable text is looked for: a path as it is (relative to
// Kilnmark's folder), a bare name beside Kilnmark and then along PATH.
std::vector<std::string> ToolPlaces(const std::string& executable);

// The pieces missing for a run now. deploys: the run would end by copying
// the level into the game.
std::vector<MissingPiece> MissingPieces(bool deploys);
// The box's text; offerPreferences: it ends with the question whether to
// open Preferences.
std::string MissingPiecesText(const std::vector<MissingPiece>& missing, bool offerPreferences);

// True when nothing is missing. Otherwise one box names what is missing and
// where Kilnmark looked; with openPreferences it asks whether to open them
// and opens them on Yes.
bool ReadyToRun(bool deploys, const std::function<void()>& openPreferences);

}  // namespace kiln
