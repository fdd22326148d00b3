// SPDX-License-Identifier: GPL-3.0-or-later
// The preferences dialog's profiles (chosen, saved as, renamed, cloned,
// deleted, stored with OK and only then) and its Find, which fills the
// fields from what lies on the system.
#include <gtest/gtest.h>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "prefs/prefsio.h"
#include "prefs/prefsunit.h"
#include "prefs/vislevelspin.h"
#include "support/comboitems.h"
#include "support/findcontrol.h"
#include "support/programfolder.h"
#include "support/scopedenv.h"
#include "support/scripteddialogs.h"
#include "support/whenmodal.h"
#include "support/whenprefs.h"
#include "util/settings/defaults.h"
#include "util/settings/profiles.h"
#include "util/settings/settings.h"

namespace kiln {
namespace {

using test::Find;
using test::ReadFile;
using test::ScopedEnv;
using test::ScopedTempDir;
using test::ScriptedDialogs;
using test::TempProgramFolder;
using test::WhenModal;
using test::WhenPrefsShown;
using test::WriteFile;

// The chooser's entries from top to bottom. Callers compare the whole vector, so a changed order
// fails as well as a missing or extra name.
std::vector<std::string> Listed(const Tprefs& dialog) {
  return test::ComboItems(*dialog.profilechooser());
}

std::string Chosen(const Tprefs& dialog) {
  return dialog.profilechooser()->currentText().toStdString();
}

// Picks an entry the chooser already lists. Tests use it to switch profiles and then read the
// option fields, which are expected to follow the choice.
void Choose(Tprefs& dialog, const std::string& name) {
  test::ChooseComboItem(*dialog.profilechooser(), name);
}

// Presses the button by its object name rather than calling a handler, so the wiring from button
// to handler is covered too. A handler that asks something runs to its end inside this call, so
// its answer has to be queued first.
void Click(Tprefs& dialog, const char* button) {
  Find<QPushButton>(dialog, button)->click();
}

// A settings file with options but no profile sections. Tests compare the file with this text byte
// for byte, so the CRLF line ends are part of what is checked. The value -bounce serves as the
// mark by which the Normal profile is recognised.
const std::string kMine =
    "[Preferences]\r\nRunQBSP=True\r\nLightRun=True\r\nRunVis=True\r\n"
    "LightOptions=-bounce\r\nQuakePath=/opt/quake/ironwail\r\n";

TEST(PrefsProfiles, ChoosingAProfileShowsItsOptionsAndOkMakesItTheActiveOne) {
  TempProgramFolder folder;
  ScriptedDialogs dialogs;
  // The file has to exist before LoadPreferences, which fills the controls from it. The
  // constructor alone leaves the designed values.
  WriteFile(folder.SettingsFile(), kMine);
  Tprefs dialog;
  LoadPreferences(dialog);
  // Without stored profiles the chooser still offers three. Normal is the one shown, and it takes
  // over the options that stand in [Preferences].
  EXPECT_EQ(Listed(dialog), (std::vector<std::string>{"Fast", "Normal", "Final"}));
  EXPECT_EQ(Chosen(dialog), "Normal");

  Choose(dialog, "Final");
  // Final brings its own options: level 4 and a longer light line in place of -bounce.
  EXPECT_EQ(dialog.lightoptions()->text(), "-extra4 -bounce -soft -dirt");
  EXPECT_EQ(dialog.vislevel()->value(), 4);
  // An edit belongs to the profile shown, and stays with it.
  dialog.visoptions()->setText("-noambient");
  // Leaving Final and coming back proves both directions: Normal does not pick up -noambient, and
  // Final does not lose it, all before anything reaches the file.
  Choose(dialog, "Normal");
  EXPECT_EQ(dialog.lightoptions()->text(), "-bounce");
  EXPECT_EQ(dialog.visoptions()->text(), "");
  Choose(dialog, "Final");
  EXPECT_EQ(dialog.visoptions()->text(), "-noambient");
  // Nothing is stored before OK.
  EXPECT_EQ(ReadFile(folder.SettingsFile()), kMine);

  SavePreferences(dialog);
  EXPECT_EQ(ActiveProfileName(), "Final");
  // The active profile's options are written to [Preferences] as well as to its own section, so
  // code that reads the plain keys sees Final's values.
  EXPECT_EQ(ReadSetting(kPreferences, "LightOptions", ""), "-extra4 -bounce -soft -dirt");
  EXPECT_EQ(ReadSetting(kPreferences, "VISOptions", ""), "-noambient");
  EXPECT_EQ(ReadSetting(kPreferences, "VISLevel", ""), "4");
  // Normal was not the one shown at OK, but it gets its section too. Otherwise its -bounce would
  // be lost once [Preferences] holds Final's options.
  EXPECT_EQ(ReadSetting("Profile Normal", "LightOptions", "-"), "-bounce");
  EXPECT_EQ(ReadSetting("Profile Final", "VISOptions", "-"), "-noambient");
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST(PrefsProfiles, SaveAsRenameCloneAndDeleteThroughTheButtons) {
  TempProgramFolder folder;
  ScriptedDialogs dialogs;
  WriteFile(folder.SettingsFile(), kMine);
  Tprefs dialog;
  LoadPreferences(dialog);

  // This value travels through the three buttons below: saved as "Test build", renamed to "Quick
  // test", cloned to "Quick test 2", and finally read back from the clone's section.
  dialog.comline()->setText("-bsp2");
  // Queued ahead of the press because the name is asked for while the click is still running.
  dialogs.QueueText("Test build");
  Click(dialog, "profilesaveas");
  EXPECT_EQ(Listed(dialog), (std::vector<std::string>{"Fast", "Normal", "Final", "Test build"}));
  EXPECT_EQ(Chosen(dialog), "Test build");

  dialogs.QueueText("Quick test");
  Click(dialog, "profilerename");
  EXPECT_EQ(dialogs.textRequests.back().text, "Test build");  // offered to edit
  dialogs.QueueText("Quick test 2");
  Click(dialog, "profileclone");
  // The clone suggests the present name with " copy" added. The scripted answer replaces it with a
  // name of its own.
  EXPECT_EQ(dialogs.textRequests.back().text, "Quick test copy");
  EXPECT_EQ(Chosen(dialog), "Quick test 2");
  EXPECT_EQ(dialog.comline()->text(), "-bsp2");

  // A name that is taken is told, and changes nothing.
  dialogs.QueueText("FAST");
  // "FAST" collides with "Fast", so names are compared without regard to letter case. The message
  // quotes the name as it is listed, not as it was typed.
  Click(dialog, "profilesaveas");
  // A count of one also shows that the three successful steps before raised no message.
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0],
            (MessageRequest{"Error", "There is already a profile named \"Fast\".", MsgIcon::Error,
                            MsgButtons::Ok}));
  // A cancelled name changes nothing either.
  Click(dialog, "profilerename");
  // Checked after both the refused and the cancelled name: five entries, with the renamed profile
  // in its old place and the clone after it.
  EXPECT_EQ(Listed(dialog),
            (std::vector<std::string>{"Fast", "Normal", "Final", "Quick test", "Quick test 2"}));

  Choose(dialog, "Fast");
  // Answering No comes first, so the confirmation is shown to matter: all five entries are still
  // there before Yes removes one.
  dialogs.QueueAnswer(MsgResult::No);
  Click(dialog, "profiledelete");
  EXPECT_EQ(Listed(dialog).size(), 5u);
  dialogs.QueueAnswer(MsgResult::Yes);
  Click(dialog, "profiledelete");
  EXPECT_EQ(dialogs.messages.back().text, "Do you wish to delete the profile \"Fast\"?");
  EXPECT_EQ(Listed(dialog),
            (std::vector<std::string>{"Normal", "Final", "Quick test", "Quick test 2"}));
  // The first left is shown.
  EXPECT_EQ(Chosen(dialog), "Normal");
  // The fields have to follow the chooser when a deletion moves it. Fields still holding Fast's
  // options would be stored under Normal by the OK that follows.
  EXPECT_EQ(dialog.lightoptions()->text(), "-bounce");

  SavePreferences(dialog);
  EXPECT_EQ(ProfileNames(),
            (std::vector<std::string>{"Normal", "Final", "Quick test", "Quick test 2"}));
  // The deleted, renamed and cloned profiles exist only in the dialog until this OK. The section
  // carries the clone's final name and the command line set at the start.
  EXPECT_EQ(ReadSetting("Profile Quick test 2", "QBSPComLine", "-"), "-bsp2");
  EXPECT_EQ(ActiveProfileName(), "Normal");
}

TEST(PrefsProfiles, TheLastProfileCannotBeDeleted) {
  TempProgramFolder folder;
  ScriptedDialogs dialogs;
  Tprefs dialog;
  // Three profiles at the start, so two deletions leave one. The button must be enabled before
  // each of them and disabled after the second.
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(Find<QPushButton>(dialog, "profiledelete")->isEnabled());
    dialogs.QueueAnswer(MsgResult::Yes);
    Click(dialog, "profiledelete");
  }
  EXPECT_EQ(Listed(dialog).size(), 1u);
  EXPECT_FALSE(Find<QPushButton>(dialog, "profiledelete")->isEnabled());
}

TEST(PrefsProfiles, CancelStoresNoneOfTheProfileChanges) {
  TempProgramFolder folder;
  ScriptedDialogs dialogs;
  WriteFile(folder.SettingsFile(), kMine);
  // The handler runs while OpenPreferences is blocked in the modal dialog, so it has to be set up
  // beforehand and the returned object kept alive until the call is over.
  auto cancel = WhenPrefsShown([&](Tprefs& d) {
    dialogs.QueueText("Mine");
    Click(d, "profilesaveas");
    Choose(d, "Final");
    Click(d, "BitBtn4");
  });
  OpenPreferences(nullptr);
  // If the handler had not run, the comparison of the file would prove nothing.
  ASSERT_EQ(cancel.runs, 1);
  EXPECT_EQ(ReadFile(folder.SettingsFile()), kMine);
}

TEST(PrefsProfiles, AFileWithoutProfilesGetsNoneFromAnOkThatLeftThemAlone) {
  TempProgramFolder folder;
  ScriptedDialogs dialogs;
  WriteFile(folder.SettingsFile(), kMine);
  Tprefs dialog;
  LoadPreferences(dialog);
  dialog.lightoptions()->setText("-soft");
  SavePreferences(dialog);
  // An edit without a profile change adds no "Profile" section. "Positions" appears because OK
  // also stores the window's placement.
  EXPECT_EQ(SettingsSections(), (std::vector<std::string>{"Preferences", "Positions"}));
  EXPECT_EQ(ReadSetting(kPreferences, "LightOptions", ""), "-soft");
  // Once the file holds profiles, OK keeps the active one's section up to date.
  SwitchProfile("Fast");
  Tprefs again;
  // A second dialog reads the file afresh after the switch. Its edit must land in Fast, while
  // Normal keeps the -soft that was in force when the profile was switched.
  LoadPreferences(again);
  again.lightoptions()->setText("-dirt");
  SavePreferences(again);
  EXPECT_EQ(ReadSetting("Profile Fast", "LightOptions", "-"), "-dirt");
  EXPECT_EQ(ReadSetting("Profile Normal", "LightOptions", "-"), "-soft");
}

TEST(PrefsBrowse, LightVisAndTheGameFolderKeepTheWholeChosenPath) {
  TempProgramFolder folder;
  ScriptedDialogs dialogs;
  Tprefs dialog;
  // Answers are used up in the order queued, one for each press below. The empty one at the end
  // stands for a cancelled chooser and goes to the second press of gamebrowse.
  dialogs.QueueChoice(ChooserResult{"/opt/ericw tools/light", 0});
  dialogs.QueueChoice(ChooserResult{"/opt/ericw tools/vis", 0});
  dialogs.QueueChoice(ChooserResult{"/home/me/.quakespasm", 0});
  dialogs.QueueChoice(std::nullopt);
  Click(dialog, "lightbrowse");
  Click(dialog, "visbrowse");
  Click(dialog, "gamebrowse");
  Click(dialog, "gamebrowse");  // cancelled: no change
  EXPECT_EQ(dialog.lightfile()->text().toStdString(), "/opt/ericw tools/light");
  EXPECT_EQ(dialog.visfile()->text().toStdString(), "/opt/ericw tools/vis");
  EXPECT_EQ(dialog.gamefolder()->text().toStdString(), "/home/me/.quakespasm");
  ASSERT_EQ(dialogs.choosers.size(), 4u);
  EXPECT_EQ(dialogs.choosers[0].title, "Select Light File");
  EXPECT_EQ(dialogs.choosers[1].title, "Select VIS File");
  EXPECT_EQ(dialogs.choosers[2].title, "Select Game Data Folder");
  // The tools are picked as files and the game data as a folder, although the same chooser object
  // remembers the path for all of them.
  EXPECT_FALSE(dialogs.choosers[1].folder);
  EXPECT_TRUE(dialogs.choosers[2].folder);
  // The one chooser of the dialog starts from the last path chosen in it.
  EXPECT_EQ(dialogs.choosers[1].initialPath, "/opt/ericw tools/light");
}

// ---------------------------------------------------------------- Find

struct FillCase {
  // Names the case in the trace, so a failure in the loop tells which row it belongs to.
  const char* what;
  // The search result, in the order qbsp, light, vis, engine, game data. An empty entry means that
  // item was not found, and a tool's flag tells whether it lies beside the program.
  FoundSetup found;
  // The fields afterwards.
  std::string qbsp, light, vis, quake, gameFolder, line;
};

// FillFromFound gets made-up results, so the outcome does not depend on what is installed. The
// status line is compared whole, which fixes its commas, its "and" and the order of the items.
TEST(PrefsFind, TheFieldsTakeWhatWasFoundAndKeepTheRest) {
  const std::string designedQuake = DefaultQuakePath();
  const std::vector<FillCase> cases = {
      {"nothing found leaves the designed values",
       {},
       kDefaultQBSPExecutable,
       "light",
       "vis",
       designedQuake,
       "",
       "Not found: qbsp, light, vis, a Quake engine and the game data."},
      {"a tool beside Kilnmark keeps its bare name, one on PATH its path",
       {FoundTool{"qbsp", "/opt/kiln/qbsp", true}, FoundTool{"light", "/opt/ericw/light", false},
        std::nullopt, std::nullopt, std::nullopt},
       "qbsp",
       "/opt/ericw/light",
       "vis",
       designedQuake,
       "",
       "Found qbsp beside Kilnmark and light in /opt/ericw/. Not found: vis, a Quake engine and "
       "the game data."},
      {"the data beside the engine needs no data folder",
       {std::nullopt, std::nullopt, std::nullopt, "/usr/games/quakespasm", "/usr/games/"},
       kDefaultQBSPExecutable,
       "light",
       "vis",
       "/usr/games/quakespasm",
       "",
       "Found the game /usr/games/quakespasm and game data in /usr/games/. Not found: qbsp, light "
       "and vis."},
      {"data elsewhere is named",
       {std::nullopt, std::nullopt, FoundTool{"vis", "/opt/ericw/vis", false},
        "/usr/games/quakespasm", "/home/me/.quakespasm/"},
       kDefaultQBSPExecutable,
       "light",
       "/opt/ericw/vis",
       "/usr/games/quakespasm",
       "/home/me/.quakespasm/",
       "Found vis in /opt/ericw/, the game /usr/games/quakespasm and game data in "
       "/home/me/.quakespasm/. Not found: qbsp and light."},
  };
  // A new dialog for each row, so fields that are left alone show the designed values and not
  // those of the row before.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempProgramFolder folder;
    Tprefs dialog;
    FillFromFound(dialog, c.found);
    EXPECT_EQ(dialog.qbspfile()->text().toStdString(), c.qbsp);
    EXPECT_EQ(dialog.lightfile()->text().toStdString(), c.light);
    EXPECT_EQ(dialog.visfile()->text().toStdString(), c.vis);
    EXPECT_EQ(dialog.quakepath()->text().toStdString(), c.quake);
    EXPECT_EQ(dialog.gamefolder()->text().toStdString(), c.gameFolder);
    EXPECT_EQ(dialog.foundline()->text().toStdString(), c.line);
  }
}

TEST(PrefsFind, TheFindButtonLooksOnThisSystemAndFillsTheDialog) {
  TempProgramFolder folder;
  // Both folder names hold a space and a letter outside ASCII, so the paths must survive the
  // search and the text fields unharmed.
  ScopedTempDir bin("bin é-");
  ScopedTempDir home("home é-");
  // Just these two programs are planted. With no qbsp to be found, its field has to keep the
  // default.
  for (const char* name : {"light", "ironwail"}) {
    WriteFile(bin.Path() + name, "#!/bin/sh\n");
    // WriteFile makes a plain file. The owner's execute right is added so that the search can take
    // it for a program.
    std::filesystem::permissions(bin.Path() + name, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add);
  }
  std::filesystem::create_directories(home.Path() + ".ironwail/id1/maps");
  std::string homeFolder = home.Path();
  // Path() ends in a slash, as the joins above rely on. HOME is usually set without one, so it is
  // cut off here.
  homeFolder.pop_back();
  // Both variables must be in place before the press, since the search happens inside it.
  const ScopedEnv path("PATH", bin.Path());
  const ScopedEnv homeVar("HOME", homeFolder);
  Tprefs dialog;
  // A text typed by hand gives way to a tool that was found.
  dialog.lightfile()->setText("typed");
  Click(dialog, "findbtn");
  EXPECT_EQ(dialog.lightfile()->text().toStdString(), bin.Path() + "light");
  EXPECT_EQ(dialog.quakepath()->text().toStdString(), bin.Path() + "ironwail");
  EXPECT_EQ(dialog.gamefolder()->text().toStdString(), home.Path() + ".ironwail/");
  EXPECT_EQ(dialog.qbspfile()->text().toStdString(), kDefaultQBSPExecutable);
  // rfind with position 0 tests only the beginning of the line. The rest contains the temporary
  // folder's name, which differs from run to run.
  EXPECT_EQ(dialog.foundline()->text().toStdString().rfind("Found light in ", 0), 0u);
}

}  // namespace
}  // namespace kiln
