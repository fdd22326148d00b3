#pragma once
// Fills the preferences dialog from the settings file and stores it back.
namespace kiln {

class Tprefs;

// In the key table's order; a VISLevel that is not a whole number throws
// ConvertError after the flags and texts are filled, before the placement.
void FillPreferences(Tprefs& dialog);
// One WriteSetting per key in the saving order, then the "PrefsForm"
// placement; a failed write throws and stops there.
void StorePreferences(Tprefs& dialog);

}  // namespace kiln
