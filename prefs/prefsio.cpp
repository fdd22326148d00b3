// SPDX-License-Identifier: GPL-3.0-or-later
#include "prefs/prefsio.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <exception>
#include <vector>

#include "platform/widgetplacement.h"
#include "prefs/prefsunit.h"
#include "prefs/vislevelspin.h"
#include "util/base/errors.h"
#include "util/base/intparse.h"
#include "util/base/paths.h"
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
const FlagField kLeakInTextViewer{keys::kLeakInTextViewer, &Tprefs::leakintextviewer};

// Filling and saving walk the flags in different orders; a new settings file
// receives its keys in the saving order.
const FlagField* const kFlagsFillOrder[] = {
    &kRunQBSP, &kQBSPEntOnly, &kQBSPVerbose,   &kLightRun,   &kLightExtra,
    &kRunVis,  &kFastVIS,     &kProgStartComp, &kExitForVis, &kRunQuakeAfter};
const FlagField* const kFlagsSaveOrder[] = {
    &kRunQBSP, &kQBSPEntOnly, &kLightRun,      &kQBSPVerbose, &kLightExtra,
    &kRunVis,  &kFastVIS,     &kProgStartComp, &kExitForVis,  &kRunQuakeAfter};

const TextField kQBSPExecutable{keys::kQBSPExecutable, &Tprefs::qbspfile};
const TextField kQBSPComLine{keys::kQBSPComLine, &Tprefs::comline};
const TextField kLightOptions{keys::kLightOptions, &Tprefs::lightoptions};
const TextField kVISOptions{keys::kVISOptions, &Tprefs::visoptions};
const TextField kQuakePath{keys::kQuakePath, &Tprefs::quakepath};
const TextField kQuakeCommand{keys::kQuakeCommand, &Tprefs::quakecommand};
const TextField kLightExecutable{keys::kLightExecutable, &Tprefs::lightfile};
const TextField kVISExecutable{keys::kVISExecutable, &Tprefs::visfile};
const TextField kGameFolder{keys::kGameFolder, &Tprefs::gamefolder};
const TextField kModFolder{keys::kModFolder, &Tprefs::modfolder};

const TextField* const kTextsFillOrder[] = {&kQBSPExecutable, &kVISOptions, &kQBSPComLine,
                                            &kLightOptions,   &kQuakePath,  &kQuakeCommand};
const TextField* const kTextsSaveOrder[] = {&kQBSPExecutable, &kQBSPComLine, &kLightOptions,
                                            &kVISOptions,     &kQuakePath,   &kQuakeCommand};
// Stored after VISLevel, so a file keeps the order the older keys had.
const TextField* const kLaterTexts[] = {&kLightExecutable, &kVISExecutable, &kGameFolder,
                                        &kModFolder};
// And the loop's options after them, then the leak's.
const FlagField* const kLaterFlags[] = {&kQuickRebuild, &kCompileOnSave, &kRestartGame,
                                        &kLeakInTextViewer};

// The control of a profile's key: a flag's box, a text's edit, or (neither)
// the VIS level's spin field.
struct ProfileControl {
  const FlagField* flag = nullptr;
  const TextField* text = nullptr;
};

ProfileControl ControlOf(const std::string& key) {
  for (const FlagField* flag : kFlagsSaveOrder) {
    if (key == flag->key.name) return {flag, nullptr};
  }
  for (const TextField* text : kTextsSaveOrder) {
    if (key == text->key.name) return {nullptr, text};
  }
  for (const TextField* text : kLaterTexts) {
    if (key == text->key.name) return {nullptr, text};
  }
  return {};
}

void SetText(QLineEdit* edit, const std::string& text) {
  edit->setText(QString::fromStdString(text));
}

}  // namespace

void LoadPreferences(Tprefs& dialog) {
  for (const FlagField* flag : kFlagsFillOrder) {
    (dialog.*(flag->box))()->setChecked(TextToBool(ReadKeyForDialog(flag->key)));
  }
  for (const TextField* text : kTextsFillOrder) {
    SetText((dialog.*(text->edit))(), ReadKeyForDialog(text->key));
  }
  // The spin field pulls the number into its range.
  dialog.vislevel()->setValue(StrToInt(ReadKeyForDialog(keys::kVISLevel)));
  for (const TextField* text : kLaterTexts) {
    SetText((dialog.*(text->edit))(), ReadKeyForDialog(text->key));
  }
  for (const FlagField* flag : kLaterFlags) {
    (dialog.*(flag->box))()->setChecked(TextToBool(ReadKeyForDialog(flag->key)));
  }
  dialog.SetProfiles(ProfileBook::Load());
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
  for (const TextField* text : kLaterTexts) {
    writes.push_back(KeyWrite(text->key, (dialog.*(text->edit))()->text().toStdString()));
  }
  for (const FlagField* flag : kLaterFlags) {
    writes.push_back(KeyWrite(flag->key, BoolToText((dialog.*(flag->box))()->isChecked())));
  }
  const WidgetPlacement placement(dialog);
  writes.push_back(KeyWrite(keys::kPrefsForm, FormPlacementText(placement)));
  // A file that never had profiles stays as it was: its keys are the active
  // profile's values all the same.
  if (dialog.ProfilesTouched() || dialog.Profiles().InFile()) {
    dialog.ProfilesAsShown().Store(writes);
  } else {
    WriteSettings(writes);
  }
}

ProfileValues ProfileControlValues(const Tprefs& dialog) {
  ProfileValues values;
  for (const ProfileKey& key : ProfileKeys()) {
    const ProfileControl control = ControlOf(key.key);
    if (control.flag) {
      values.push_back(BoolToText((dialog.*(control.flag->box))()->isChecked()));
    } else if (control.text) {
      values.push_back((dialog.*(control.text->edit))()->text().toStdString());
    } else {
      values.push_back(std::to_string(dialog.vislevel()->ReadValue()));
    }
  }
  return values;
}

void ShowProfileValues(Tprefs& dialog, const ProfileValues& values) {
  const auto& keys = ProfileKeys();
  for (std::size_t i = 0; i < keys.size() && i < values.size(); ++i) {
    const ProfileControl control = ControlOf(keys[i].key);
    if (control.flag) {
      (dialog.*(control.flag->box))()->setChecked(TextToBool(values[i]));
    } else if (control.text) {
      SetText((dialog.*(control.text->edit))(), values[i]);
    } else {
      // A hand-edited level that is no number shows as the field's least.
      int level = 0;
      try {
        level = StrToInt(values[i]);
      } catch (const ConvertError&) {
      }
      dialog.vislevel()->setValue(level);
    }
  }
}

void FillFromFound(Tprefs& dialog, const FoundSetup& found) {
  const std::pair<const std::optional<FoundTool>*, QLineEdit*> tools[] = {
      {&found.qbsp, dialog.qbspfile()},
      {&found.light, dialog.lightfile()},
      {&found.vis, dialog.visfile()}};
  for (const auto& [tool, edit] : tools) {
    if (*tool) SetText(edit, (*tool)->beside ? (*tool)->name : (*tool)->path);
  }
  if (found.engine) SetText(dialog.quakepath(), *found.engine);
  if (found.gameData) {
    const bool enginesOwn = found.engine && ExtractFilePath(*found.engine) == *found.gameData;
    SetText(dialog.gamefolder(), enginesOwn ? std::string() : *found.gameData);
  }
  dialog.foundline()->setText(QString::fromStdString(FoundLine(found)));
}

void FindAndFill(Tprefs& dialog) {
  FillFromFound(dialog, FindSetup(ThisSystem()));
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
