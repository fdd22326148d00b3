// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Fills the preferences dialog from the settings file and stores it back.
#include "util/finder/setupfinder.h"
#include "util/settings/profiles.h"

class QWidget;

namespace kiln {

class Tprefs;

// The controls of the options a profile holds, in ProfileKeys() order.
ProfileValues ProfileControlValues(const Tprefs& dialog);
void ShowProfileValues(Tprefs& dialog, const ProfileValues& values);

// Fills the tools', the game's and its data's fields from what was found,
// leaving the others as they are, and says in the found line what was
// found and what was not. A tool beside Kilnmark keeps its bare name, so a
// moved folder keeps finding it; the engine's own folder as the data
// folder leaves the game data folder empty.
void FillFromFound(Tprefs& dialog, const FoundSetup& found);
// Looks on this system, then fills the dialog.
void FindAndFill(Tprefs& dialog);

// In the key table's order; a VISLevel that is not a whole number throws
// ConvertError after the flags and texts are filled, before the placement.
void LoadPreferences(Tprefs& dialog);
// Every key in the saving order, then the "PrefsForm" placement, as one
// replace of the settings file (the file one WriteSetting per key would
// leave); a failed write throws and changes nothing. The profiles go with
// them once the file holds any, or the user changed them in this opening.
void SavePreferences(Tprefs& dialog);

// The whole opening: create the dialog, fill it, show it modally, store it on
// OK, destroy it. An error from filling or storing is reported while the
// dialog still exists (as its exception notice); a failed filling ends the
// opening before the dialog is shown.
void OpenPreferences(QWidget* parent);

}  // namespace kiln
