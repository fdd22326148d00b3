// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the user may not do while a tool runs: the windows keep painting and
// answering the window manager, but the user's input waits for the run's
// next event pump, as if the thread were blocked. A click on a control that
// cannot act then (the disabled Start) is dropped, not kept for later.
class QObject;
class QWidget;

namespace kiln {

// Installs the holder the wait for a tool uses (see HoldInput in eventpump.h).
void InstallInputHolder();

// Marks a control that acts at once even while a tool runs (Abort): a click
// on it, or Space or Enter while it has the focus, is handled during the
// wait; or a keyboard shortcut, whose keys then act at once wherever they
// are pressed. Everything else the user does still waits. acts false takes
// the mark back.
void MarkActsDuringWait(QObject* control, bool acts = true);
// Marks a whole window (the live output of a running tool): all the user's
// input to it and to the popups it opens acts during the wait, so it
// scrolls, selects and closes while the rest of the program waits.
void MarkWindowActsDuringWait(QWidget* window, bool acts = true);

}  // namespace kiln
