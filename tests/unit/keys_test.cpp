// SPDX-License-Identifier: GPL-3.0-or-later
// The key table: every key a writer stores is found by its readers, under
// either spelling, and a missing key gives each reader its own default.
#include "util/settings/keys.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

#include "support/programfolder.h"
#include "support/scopedenv.h"

namespace kiln::test {
namespace {

// Folds case so that keys can be compared whatever their spelling. The cast to unsigned char
// matters because std::tolower is undefined for a negative char value other than EOF.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

TEST(KeyTableTest, NoTwoKeysShareANameAndBothSpellingsOfOneKeyAgree) {
  std::set<std::string> seen;
  for (const SettingKey* key : keys::kAllKeys) {
    // The second member of insert's result is false when the folded section and name are already
    // in the set. Two keys that differ by case alone therefore fail, while one name used in two
    // sections passes.
    EXPECT_TRUE(seen.insert(Lower(key->section) + "/" + Lower(key->name)).second) << key->name;
    EXPECT_EQ(Lower(key->ReaderName()), Lower(key->name)) << key->name;
  }
  EXPECT_STREQ(keys::kRunVis.name, "RunVis");
  EXPECT_STREQ(keys::kRunVis.ReaderName(), "RunVIS");
}

TEST(KeyTableTest, WhatOneSideWritesTheOtherReads) {
  TempProgramFolder folder;
  for (const SettingKey* key : keys::kAllKeys) {
    // The key's name is part of the value, so a read that landed on a differently named key would
    // give the wrong text. Earlier values stay in the folder while later keys are written.
    const std::string value = std::string("stored ") + key->name;
    WriteKey(*key, value);
    EXPECT_EQ(ReadKey(*key), value) << key->name;
    EXPECT_EQ(ReadKeyForDialog(*key), value) << key->name;
  }
  // The run asks for the VIS flag as "RunVIS" and finds the dialog's "RunVis".
  WriteSettings({KeyWrite(keys::kRunVis, BoolToText(true))});
  EXPECT_TRUE(ReadFlag(keys::kRunVis));
  // The file holds the writer's spelling, not the reader's "RunVIS", and the line ends in CR LF.
  EXPECT_NE(ReadFile(folder.SettingsFile()).find("RunVis=True\r\n"), std::string::npos);
}

TEST(KeyTableTest, AMissingKeyGivesEachReaderItsOwnDefault) {
  TempProgramFolder folder;
  // The default of kQuakePath lies under the home folder, so HOME is fixed to keep the expected
  // path independent of the account running the test.
  const ScopedEnv home("HOME", "/home/designer");
  struct Case {
    const SettingKey& key;
    const char* reader;
    const char* dialog;
  };
  // Only the first three rows differ between the columns: with kRunQBSP missing, ReadKey answers
  // "False" and ReadKeyForDialog "True". One default shared by both readers would break those
  // rows.
  const Case cases[] = {
      {keys::kRunQBSP, "False", "True"},
      {keys::kLightRun, "False", "True"},
      {keys::kRunVis, "False", "True"},
      {keys::kFastVIS, "False", "False"},
      {keys::kQBSPExecutable, "qbsp", "qbsp"},
      {keys::kQBSPComLine, "", ""},
      {keys::kQuakePath, "/home/designer/games/quake/quakespasm",
       "/home/designer/games/quake/quakespasm"},
      {keys::kQuakeCommand, "-nojoy", "-nojoy"},
      {keys::kVISLevel, "0", "0"},
      {keys::kLeakInTextViewer, "False", "False"},
      {keys::kCurrentMap, "", ""},
      {keys::kMainForm, "Default", "Default"},
      {keys::kLightExecutable, "light", "light"},
      {keys::kVISExecutable, "vis", "vis"},
      {keys::kGameFolder, "", ""},
      {keys::kModFolder, "id1", "id1"},
      {keys::kProfile, "Normal", "Normal"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadKey(c.key), c.reader) << c.key.name;
    EXPECT_EQ(ReadKeyForDialog(c.key), c.dialog) << c.key.name;
  }
  for (const SettingKey* key : keys::kOptionKeys) {
    EXPECT_STREQ(key->section, kPreferences) << key->name;
  }
  EXPECT_FALSE(Exists(folder.SettingsFile())) << "a read must not create the file";
}

}  // namespace
}  // namespace kiln::test
