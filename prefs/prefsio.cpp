// SPDX-License-Identifier: GPL-3.0-or-later
#include "prefs/prefsio.h"

#include <QCheckBox>
#include <QLineEdit>
#include <exception>
#include <vector>

#include "platform/widgetplacement.h"
#include "prefs/prefsunit.h"
#include "prefs/vislevelspin.h"
#include "util/base/intparse.h"
#include "util/face/errorhook.h"
#include "util/settings/keys.h"
#include "util/settings/placement.h"
#include "util/settings/settings.h"

namespace kiln {

namespace {
struct FlagField {
  const SettingKey& key;
  QCheckBox* (Tprefs::*box)() const;
};

struct TextField {
  const SettingKey& key;
  QLineEdit* (Tprefs::*edit)() const;
};

const FlagField kRunQBSP{keys::kRunQBSP, &Tprefs::runqbspcheck};
const FlagField kQBSPEntOnly{keys::kQBSPEntOnly, &Tprefs::qbspentonly};
const FlagField kQBSPVerbose{keys::kQBSPVerbose, &Tprefs::qbspverbose};
const FlagField kLightRun{keys::kLightRun, &Tprefs::lightrun};
const FlagField kLightExtra{keys::kLightExtra, &Tprefs::lightextra};
const FlagField kRunVis{keys::kRunVis, &Tprefs::runvis};
const FlagField kFastVIS{keys::kFastVIS, &Tprefs::fastvis};
const FlagField kProgStartComp{keys::kProgStartComp, &Tprefs::progstartcomp};
const FlagField kExitForVis{keys::kExitForVis, &Tprefs::exitforvis};
const FlagField kRunQuakeAfter{keys::kRunQuakeAfter, &Tprefs::runquakeafter};
const FlagField kQuickRebuild{keys::kQuickRebuild, &Tprefs::quickrebuild};
const FlagField kCompileOnSave{keys::kCompileOnSave, &Tprefs::compileonsave};
const FlagField kRestartGame{keys::kRestartGame, &Tprefs::restartgame};

// Filling and saving walk the flags in different orders; a new settings file
// receives its keys in the saving order.
const FlagField* const kFlagsFillOrder[] = {
    &kRunQBSP,      &kQBSPEntOnly,   &kQBSPVerbose,   &kLightRun,   &kLightExtra,
    &kRunVis,       &kFastVIS,       &kProgStartComp, &kExitForVis, &kRunQuakeAfter,
    &kQuickRebuild, &kCompileOnSave, &kRestartGame};
const FlagField* const kFlagsSaveOrder[] = {
    &kRunQBSP, &kQBSPEntOnly, &kLightRun,      &kQBSPVerbose, &kLightExtra,
    &kRunVis,  &kFastVIS,     &kProgStartComp, &kExitForVis,  &kRunQuakeAfter};

const TextField kQBSPExecutable{keys::kQBSPExecutable, &Tprefs::qbspfile};
const TextField kQBSPComLine{keys::kQBSPComLine, &Tprefs::comline};
const TextField kLightOptions{keys::kLightOptions, &Tprefs::lightoptions};
const TextField kVISOptions{keys::kVISOptions, &Tprefs::visoptions};
const TextField kQuakePath{keys::kQuakePath, &Tprefs::quakepath};
const TextField kQuakeCommand{keys::kQuakeCommand, &Tprefs::quakecommand};

const TextField* const kTextsFillOrder[] = {&kQBSPExecutable, &kVISOptions, &kQBSPComLine,
                                            &kLightOptions,   &kQuakePath,  &kQuakeCommand};
const TextField* const kTextsSaveOrder[] = {&kQBSPExecutable, &kQBSPComLine, &kLightOptions,
                                            &kVISOptions,     &kQuakePath,   &kQuakeCommand};

}  // namespace

void LoadPreferences(Tprefs& dialog) {
  for (const FlagField* flag : kFlagsFillOrder) {
    (dialog.*(flag->box))()->setChecked(TextToBool(ReadKeyForDialog(flag->key)));
  }
  for (const TextField* text : kTextsFillOrder) {
    (dialog.*(text->edit))()->setText(QString::fromStdString(ReadKeyForDialog(text->key)));
  }
  // The spin field pulls the number into its range.
  dialog.vislevel()->setValue(StrToInt(ReadKeyForDialog(keys::kVISLevel)));
  WidgetPlacement placement(dialog);
  RestoreFormPlacement(placement, keys::kPrefsForm.name);
}

void SavePreferences(Tprefs& dialog) {
  // One replace of the file for all of them: a portable folder on a slow
  // stick pays one flush, and a failure leaves the old options whole.
  std::vector<SettingWrite> writes;
  for (const FlagField* flag : kFlagsSaveOrder) {
    writes.push_back(KeyWrite(flag->key, BoolToText((dialog.*(flag->box))()->isChecked())));
  }
  for (const TextField* text : kTextsSaveOrder) {
    writes.push_back(KeyWrite(text->key, (dialog.*(text->edit))()->text().toStdString()));
  }
  // Read as the field's text stands: a digit confirmed with Enter is kept as typed.
  writes.push_back(KeyWrite(keys::kVISLevel, std::to_string(dialog.vislevel()->ReadValue())));
  // The loop's options came later than the others and follow them.
  for (const FlagField* flag : {&kQuickRebuild, &kCompileOnSave, &kRestartGame}) {
    writes.push_back(KeyWrite(flag->key, BoolToText((dialog.*(flag->box))()->isChecked())));
  }
  const WidgetPlacement placement(dialog);
  writes.push_back(KeyWrite(keys::kPrefsForm, FormPlacementText(placement)));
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
