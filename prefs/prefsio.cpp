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
#include "util/settings/defaults.h"
#include "util/face/errorhook.h"
#include "util/base/errors.h"
#include "util/base/intparse.h"
#include "util/base/paths.h"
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

const TextKey kLightExecutable{"LightExecutable", &Tprefs::lightfile,
                               [] { return std::string(kDefaultLightExecutable); }};
const TextKey kVISExecutable{"VISExecutable", &Tprefs::visfile,
                             [] { return std::string(kDefaultVISExecutable); }};
const TextKey kGameFolder{"GameFolder", &Tprefs::gamefolder, &NoText};
const TextKey kModFolder{"ModFolder", &Tprefs::modfolder,
                         [] { return std::string(kDefaultModFolder); }};

const TextKey* const kTextsFillOrder[] = {&kQBSPExecutable, &kVISOptions, &kQBSPComLine,
                                          &kLightOptions,   &kQuakePath,  &kQuakeCommand};
const TextKey* const kTextsSaveOrder[] = {&kQBSPExecutable, &kQBSPComLine, &kLightOptions,
                                          &kVISOptions,     &kQuakePath,   &kQuakeCommand};
// Stored after VISLevel, so a file keeps the order the older keys had.
const TextKey* const kLaterTexts[] = {&kLightExecutable, &kVISExecutable, &kGameFolder,
                                      &kModFolder};

constexpr const char* kVISLevel = "VISLevel";

// The control of a profile's key: a flag's box, a text's edit, or (neither)
// the VIS level's spin field.
struct ProfileControl {
  const FlagKey* flag = nullptr;
  const TextKey* text = nullptr;
};

ProfileControl ControlOf(const std::string& key) {
  for (const FlagKey* flag : kFlagsSaveOrder) {
    if (key == flag->key) return {flag, nullptr};
  }
  for (const TextKey* text : kTextsSaveOrder) {
    if (key == text->key) return {nullptr, text};
  }
  for (const TextKey* text : kLaterTexts) {
    if (key == text->key) return {nullptr, text};
  }
  return {};
}

void SetText(QLineEdit* edit, const std::string& text) {
  edit->setText(QString::fromStdString(text));
}

}  // namespace

void LoadPreferences(Tprefs& dialog) {
  for (const FlagKey* flag : kFlagsFillOrder) {
    (dialog.*(flag->box))()->setChecked(
        TextToBool(ReadSetting(kPreferences, flag->key, BoolToText(flag->fillDefault))));
  }
  for (const TextKey* text : kTextsFillOrder) {
    SetText((dialog.*(text->edit))(), ReadSetting(kPreferences, text->key, text->fillDefault()));
  }
  // The spin field pulls the number into its range.
  dialog.vislevel()->setValue(StrToInt(ReadSetting(kPreferences, kVISLevel, "0")));
  for (const TextKey* text : kLaterTexts) {
    SetText((dialog.*(text->edit))(), ReadSetting(kPreferences, text->key, text->fillDefault()));
  }
  dialog.SetProfiles(ProfileBook::Load());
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
  for (const TextKey* text : kLaterTexts) {
    writes.push_back({kPreferences, text->key, (dialog.*(text->edit))()->text().toStdString()});
  }
  const WidgetPlacement placement(dialog);
  writes.push_back({kPositions, kPlacementName, FormPlacementText(placement)});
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
