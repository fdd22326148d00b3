// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Kilnmark keeps everything that outlives a run in its own settings file.
// The libraries under it would keep state and caches of their own in the
// user's folders: Qt's file chooser its history, last folder, sidebar and
// column layout in "QtProject.conf" (written each time a chooser closes,
// read each time one opens), Qt and Mesa the compiled shaders of the leak
// view under ~/.cache. This gives all of them no place on disk.
namespace kiln {

// Called once the application object exists, before any window is shown.
void KeepLibraryStateOffDisk();

}  // namespace kiln
