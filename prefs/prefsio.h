// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Fills the preferences dialog from the settings file and stores it back.
class QWidget;

namespace kiln {

class Tprefs;

// In the key table's order; a VISLevel that is not a whole number throws
// ConvertError after the flags and texts are filled, before the placement.
void LoadPreferences(Tprefs& dialog);
// Every key in the saving order, then the "PrefsForm" placement, as one
// replace of the settings file (the file one WriteSetting per key would
// leave); a failed write throws and changes nothing.
void SavePreferences(Tprefs& dialog);

// The whole opening: create the dialog, fill it, show it modally, store it on
// OK, destroy it. An error from filling or storing is reported while the
// dialog still exists (as its exception notice); a failed filling ends the
// opening before the dialog is shown.
void OpenPreferences(QWidget* parent);

}  // namespace kiln
