// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Showing a leak the user asked to see: in the face's leak view, or, when
// the user prefers it or the face has none, the trace in the text viewer.
#include <string>

#include "app/run/buildview.h"
#include "util/desktop/viewerstart.h"

namespace kiln {

// The leak view as a program of its own, beside Kilnmark's programs.
inline constexpr const char* kLeakViewProgram = "kilnmark-leakview";

// The map's file as the leak view reads it: the map name, from the working
// directory when it is not a full path.
std::string LeakMapPath(const std::string& map);

void ShowLeak(BuildView& view);

// How the text viewer starts on the map's trace: for a viewer that needs no
// terminal, the viewer, a blank and the trace's path as one word.
ViewerStart LeakViewerStart(const std::string& map);

// The trace in the program registered for text files. A viewer that runs in
// a terminal is started in a terminal emulator; when there is none, a box
// says so, naming the viewer.
void ShowTraceInTextViewer(const std::string& map);

}  // namespace kiln
