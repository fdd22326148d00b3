// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's profile chooser: one click switches, a map brings back
// its last profile, Start remembers it, Preferences' changes show at once.
#include <gtest/gtest.h>
#include <QComboBox>
#include <QPushButton>

#include <string>
#include <vector>

#include "app/mainunit.h"
#include "prefs/prefsunit.h"
#include "support/buildrunfixture.h"
#include "support/comboitems.h"
#include "support/findcontrol.h"
#include "support/whenprefs.h"
#include "util/settings/profiles.h"
#include "util/settings/settings.h"

namespace kiln::test {
namespace {

QComboBox* Chooser(Tmain& w) {
  return Find<QComboBox>(w, "profilechooser");
}

std::vector<std::string> Listed(Tmain& w) {
  return ComboItems(*Chooser(w));
}

std::string Shown(Tmain& w) {
  return Chooser(w)->currentText().toStdString();
}

// One click on an entry of the open list.
void Choose(Tmain& w, const std::string& name) {
  ChooseComboItem(*Chooser(w), name);
}

// Adds nothing to BuildRunTest; it gives these tests a suite name of their own while they use its
// Stages, Tools, Set and dialogs.
class MainWindowProfiles : public BuildRunTest {};

TEST_F(MainWindowProfiles, OneClickSwitchesTheProfileTheNextRunUses) {
  Tmain w;
  EXPECT_EQ(Listed(w), (std::vector<std::string>{"Fast", "Normal", "Final"}));
  EXPECT_EQ(Shown(w), "Normal");
  Choose(w, "Final");
  // No run is started here: the choice has to reach the stored settings by itself, both the active
  // name and the tool options that belong to it.
  EXPECT_EQ(ActiveProfileName(), "Final");
  EXPECT_EQ(ReadSetting(kPreferences, "LightOptions", ""), "-extra4 -bounce -soft -dirt");
  EXPECT_EQ(ReadSetting(kPreferences, "VISLevel", ""), "4");
  EXPECT_EQ(Shown(w), "Final");
  // A window made later shows what the file says.
  Tmain later;
  EXPECT_EQ(Shown(later), "Final");
}

TEST_F(MainWindowProfiles, NamingAMapAgainBringsBackItsLastProfile) {
  Tmain w;
  w.SetMapName("castle.map");
  Choose(w, "Final");
  w.SetMapName("e1m1.map");
  EXPECT_EQ(Shown(w), "Final");  // nothing remembered for it: no change
  // Moves the chooser off Final, so that naming castle.map again has a real change to make; the
  // choice also becomes the one e1m1.map gets back at the end.
  Choose(w, "Fast");
  w.SetMapName("castle.map");
  EXPECT_EQ(Shown(w), "Final");
  EXPECT_EQ(ActiveProfileName(), "Final");
  EXPECT_EQ(ReadSetting(kPreferences, "VISLevel", ""), "4");
  w.SetMapName("e1m1.map");
  EXPECT_EQ(Shown(w), "Fast");
}

TEST_F(MainWindowProfiles, StartRemembersTheProfileTheMapWasBuiltWith) {
  Stages(true, true, true);
  Tools({{"qbsp.create", "bsp,prt"}});
  Tmain w;
  w.SetMapName("castle.map");
  SwitchProfile("Fast");  // as the batch or another window might have
  // SwitchProfile goes past this window's chooser, so the chooser is brought up to date before the
  // run starts.
  w.ShowProfiles();
  w.startbtnClick();
  ASSERT_EQ(ToolCalls().size(), 3u);
  // The calls are in stage order, qbsp, light, vis, so index 2 is vis, and its -fast shows that
  // the run used the switched profile.
  EXPECT_EQ(ToolCalls()[2].args, (std::vector<std::string>{"-fast", "castle.map"}));
  EXPECT_EQ(ProfileForMap("castle.map"), "Fast");
  EXPECT_TRUE(Chooser(w)->isEnabled());
  SwitchProfile("Normal");
  w.SetMapName("castle.map");
  EXPECT_EQ(Shown(w), "Fast");
}

TEST_F(MainWindowProfiles, TheChooserIsHeldWhileARunIsUnderWay) {
  Tmain w;
  w.SetMapName("castle.map");
  Set("QBSPExecutable", "/opt/none/qbsp");
  // Starts as true so that the check below also fails if the message callback is never reached.
  bool enabledAtTheBox = true;
  dialogs.onMessage = [&](const MessageRequest&) { enabledAtTheBox = Chooser(w)->isEnabled(); };
  // Queued before the click because the box comes up inside startbtnClick, the one moment of the
  // run at which the chooser is looked at.
  dialogs.QueueAnswer(MsgResult::No);
  w.startbtnClick();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_FALSE(enabledAtTheBox);
  EXPECT_TRUE(Chooser(w)->isEnabled());
}

TEST_F(MainWindowProfiles, APreferencesOkShowsItsProfilesAtOnce) {
  Tmain w;
  // Set up before prefbtnClick, which returns only once the dialog has closed; the name is
  // likewise queued before the click that asks for it.
  auto ok = WhenPrefsShown([this](Tprefs& d) {
    dialogs.QueueText("Mine");
    Find<QPushButton>(d, "profilesaveas")->click();
    Find<QPushButton>(d, "BitBtn3")->click();
  });
  w.prefbtnClick();
  ASSERT_EQ(ok.runs, 1);
  EXPECT_EQ(Listed(w), (std::vector<std::string>{"Fast", "Normal", "Final", "Mine"}));
  EXPECT_EQ(Shown(w), "Mine");
}

}  // namespace
}  // namespace kiln::test
