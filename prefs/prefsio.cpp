// SPDX-License-Identifier: GPL-3.0-or-later
#include "prefs/prefsio.h"

#include <QCheckBox>
#include <QLineEdit>
#include <exception>
#include <vector>

#include "platform/widgetplacement.h"
#include "prefs/prefsunit.h"
#include "prefs/vislevelspin.h"
#include "util/settings/defaults.h"
#include "util/face/errorhook.h"
#include "util/base/intparse.h"
#include "util/settings/placement.h"
#include "util/settings/settings.h"

namespace kiln {

namespace {
constexpr const char* kPlacementName = "PrefsForm";

struct FlagKey {
  const char* key;
  QCheckBox* (Tprefs::*box)() const;
  bool fillDefault;
};

struct TextKey {
  const char* key;
  QLineEdit* (Tprefs::*edit)() const;
  std::string (*fillDefault)();
};

std::string NoText() {
  return {};
}

const FlagKey kRunQBSP{"RunQBSP", &Tprefs::runqbspcheck, true};
const FlagKey kQBSPEntOnly{"QBSPEntOnly", &Tprefs::qbspentonly, false};
const FlagKey kQBSPVerbose{"QBSPVerbose", &Tprefs::qbspverbose, false};
const FlagKey kLightRun{"LightRun", &Tprefs::lightrun, true};
const FlagKey kLightExtra{"LightExtra", &Tprefs::lightextra, false};
const FlagKey kRunVis{"RunVis", &Tprefs::runvis, true};
const FlagKey kFastVIS{"FastVIS", &Tprefs::fastvis, false};
const FlagKey kProgStartComp{"ProgStartComp", &Tprefs::progstartcomp, false};
const FlagKey kExitForVis{"ExitForVis", &Tprefs::exitforvis, false};
const FlagKey kRunQuakeAfter{"RunQuakeAfter", &Tprefs::runquakeafter, false};

// Filling and saving walk the flags in different orders; a new settings file
// receives its keys in the saving order.
const FlagKey* const kFlagsFillOrder[] = {
    &kRunQBSP, &kQBSPEntOnly, &kQBSPVerbose,   &kLightRun,   &kLightExtra,
    &kRunVis,  &kFastVIS,     &kProgStartComp, &kExitForVis, &kRunQuakeAfter};
const FlagKey* const kFlagsSaveOrder[] = {&kRunQBSP,    &kQBSPEntOnly,  &kLightRun, &kQBSPVerbose,
                                          &kLightExtra, &kRunVis,       &kFastVIS,  &kProgStartComp,
                                          &kExitForVis, &kRunQuakeAfter};

const TextKey kQBSPExecutable{"QBSPExecutable", &Tprefs::qbspfile,
                              [] { return std::string(kDefaultQBSPExecutable); }};
const TextKey kQBSPComLine{"QBSPComLine", &Tprefs::comline, &NoText};
const TextKey kLightOptions{"LightOptions", &Tprefs::lightoptions, &NoText};
const TextKey kVISOptions{"VISOptions", &Tprefs::visoptions, &NoText};
const TextKey kQuakePath{"QuakePath", &Tprefs::quakepath, &DefaultQuakePath};
const TextKey kQuakeCommand{"QuakeCommand", &Tprefs::quakecommand,
                            [] { return std::string(kDefaultQuakeCommand); }};

const TextKey* const kTextsFillOrder[] = {&kQBSPExecutable, &kVISOptions, &kQBSPComLine,
                                          &kLightOptions,   &kQuakePath,  &kQuakeCommand};
const TextKey* const kTextsSaveOrder[] = {&kQBSPExecutable, &kQBSPComLine, &kLightOptions,
                                          &kVISOptions,     &kQuakePath,   &kQuakeCommand};

constexpr const char* kVISLevel = "VISLevel";

}  // namespace

void LoadPreferences(Tprefs& dialog) {
  for (const FlagKey* flag : kFlagsFillOrder) {
    (dialog.*(flag->box))()->setChecked(
        TextToBool(ReadSetting(kPreferences, flag->key, BoolToText(flag->fillDefault))));
  }
  for (const TextKey* text : kTextsFillOrder) {
    (dialog.*(text->edit))()->setText(
        QString::fromStdString(ReadSetting(kPreferences, text->key, text->fillDefault())));
  }
  // The spin field pulls the number into its range.
  dialog.vislevel()->setValue(StrToInt(ReadSetting(kPreferences, kVISLevel, "0")));
  WidgetPlacement placement(dialog);
  RestoreFormPlacement(placement, kPlacementName);
}

void SavePreferences(Tprefs& dialog) {
  // One replace of the file for all of them: a portable folder on a slow
  // stick pays one flush, and a failure leaves the old options whole.
  std::vector<SettingWrite> writes;
  for (const FlagKey* flag : kFlagsSaveOrder) {
    writes.push_back({kPreferences, flag->key, BoolToText((dialog.*(flag->box))()->isChecked())});
  }
  for (const TextKey* text : kTextsSaveOrder) {
    writes.push_back({kPreferences, text->key, (dialog.*(text->edit))()->text().toStdString()});
  }
  // Read as the field's text stands: a digit confirmed with Enter is kept as typed.
  writes.push_back({kPreferences, kVISLevel, std::to_string(dialog.vislevel()->ReadValue())});
  const WidgetPlacement placement(dialog);
  writes.push_back({kPositions, kPlacementName, FormPlacementText(placement)});
  WriteSettings(writes);
}

void OpenPreferences(QWidget* parent) {
  Tprefs dialog(parent);
  try {
    LoadPreferences(dialog);
    if (dialog.exec() == QDialog::Accepted) SavePreferences(dialog);
  } catch (const std::exception& error) {
    // Reported while the dialog still exists, so as its exception notice.
    ReportError(error);
  }
}

}  // namespace kiln
