// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Kilnmark keeps everything that outlives a run in its own settings file.
// Qt's widgets keep state of their own through QSettings: the file chooser
// its history, last folder, sidebar and column layout in the user's
// "QtProject.conf", written each time a chooser closes and read each time one
// opens. This gives that state no place on disk at all: it is neither read nor
// written, in the user's folders or the system's.
namespace kiln {

void KeepLibraryStateOffDisk();

}  // namespace kiln
