// SPDX-License-Identifier: GPL-3.0-or-later
// Compile profiles: the shipped three, switching (the Preferences keys hold
// the active profile's values), the book's changes and their errors, the
// last profile per map, and a file without profiles left as it was.
#include "util/settings/profiles.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/programfolder.h"
#include "util/settings/settings.h"

namespace kiln::test {
namespace {

// Checks compile profiles from two sides: the free functions that act on the settings file at
// once, and ProfileBook, which is loaded, changed in memory and written back by Store. A test
// seeds a settings file or starts with none, makes its changes, then reads the result back as
// settings or as raw bytes. Expected values come from tables spelled out here, and the shipped
// profiles are themselves compared with those tables. Both sides share the one file in the
// temporary folder, so the order of seeding, storing and reading within a test matters.
class ProfilesTest : public ::testing::Test {
 protected:
  void Seed(const std::string& bytes) const { WriteFile(folder_.SettingsFile(), bytes); }
  std::string Contents() const { return ReadFile(folder_.SettingsFile()); }
  // The profile keys' values in a section, keyed by name; "-" for a missing key.
  static std::map<std::string, std::string> Values(const std::string& section) {
    std::map<std::string, std::string> values;
    // The keys come from the list under test, while the expected maps are written by hand, so a
    // key added to only one of them makes the comparison fail.
    for (const ProfileKey& key : ProfileKeys()) {
      // The default has to differ from the empty string, because empty is a real value here:
      // QBSPComLine, LightOptions and VISOptions are empty in Normal.
      values[key.key] = ReadSetting(section, key.key, "-");
    }
    return values;
  }
  // A profile's own section, and the Preferences keys that hold the active one.
  static std::map<std::string, std::string> Section(const std::string& name) {
    // The section is named by prefix and profile name together, as in "[Profile Fast]".
    return Values(std::string(kProfileSectionPrefix) + name);
  }
  static std::map<std::string, std::string> Keys() { return Values(kPreferences); }

  // GoogleTest builds a new fixture object for each test, so each one gets its own folder object
  // and sees no profile written by another.
  TempProgramFolder folder_;
};

// Normal's values with some changed, keyed by name.
std::map<std::string, std::string> NormalWith(const std::map<std::string, std::string>& changes) {
  // All twelve profile keys are listed, including the empty ones, because the maps are compared
  // whole and a key left out would count as a difference.
  std::map<std::string, std::string> values = {
      {"RunQBSP", "True"},  {"QBSPEntOnly", "False"}, {"QBSPVerbose", "False"},
      {"QBSPComLine", ""},  {"LightRun", "True"},     {"LightExtra", "False"},
      {"LightOptions", ""}, {"RunVis", "True"},       {"FastVIS", "False"},
      {"VISOptions", ""},   {"VISLevel", "0"},        {"ModFolder", "id1"}};
  // A name that is not among the twelve is added rather than refused, so a misspelt key shows up
  // as a failed comparison.
  for (const auto& [key, value] : changes) values[key] = value;
  return values;
}

// Each profile is given by its distance from Normal: Fast differs in one key, Final in two.
// Lookups use at(), which throws on a name outside these three.
const std::map<std::string, std::map<std::string, std::string>> kShipped = {
    {"Fast", NormalWith({{"FastVIS", "True"}})},
    {"Normal", NormalWith({})},
    {"Final", NormalWith({{"LightOptions", "-extra4 -bounce -soft -dirt"}, {"VISLevel", "4"}})},
};

// A profile's values carry no names; the value at index i belongs to ProfileKeys()[i]. Turning
// them into a map makes them comparable with what Values reads from a section and lets a failure
// print the key names.
std::map<std::string, std::string> ByKey(const ProfileValues& values) {
  std::map<std::string, std::string> byKey;
  for (std::size_t i = 0; i < ProfileKeys().size(); ++i) byKey[ProfileKeys()[i].key] = values[i];
  return byKey;
}

TEST_F(ProfilesTest, BothFacesKnowTheShippedThreeBeforeAnyIsWritten) {
  for (const std::string& file : {std::string("<none>"), std::string("[Preferences]\r\n"
                                                                     "LightOptions=-bounce\r\n")}) {
    SCOPED_TRACE(file);
    if (file != "<none>") Seed(file);
    EXPECT_EQ(ProfileNames(), (std::vector<std::string>{"Fast", "Normal", "Final"}));
    EXPECT_EQ(ActiveProfileName(), "Normal");
    const ProfileBook book = ProfileBook::Load();
    // The second file has a Preferences section but no profile section, and that still counts as a
    // book that is not in the file.
    EXPECT_FALSE(book.InFile());
    for (const Profile& profile : book.Profiles()) {
      // Normal, the active one, holds what the keys hold, its own where missing.
      const auto expected = profile.name != "Normal" || file == "<none>"
                                ? kShipped.at(profile.name)
                                : NormalWith({{"LightOptions", "-bounce"}});
      // In the second round LightOptions=-bounce shows up in Normal only; Fast and Final keep
      // their shipped values although the same key exists in Preferences.
      EXPECT_EQ(ByKey(profile.values), expected) << profile.name;
    }
    // Looking wrote nothing.
    EXPECT_TRUE(file == "<none>" ? !Exists(folder_.SettingsFile()) : Contents() == file);
  }
  // Ties the table above to the shipped profiles directly, without a settings file in between.
  for (const Profile& shipped : ShippedProfiles()) {
    EXPECT_EQ(ByKey(shipped.values), kShipped.at(shipped.name)) << shipped.name;
  }
}

TEST_F(ProfilesTest, SwitchingWritesTheKeysAndKeepsWhatTheyHeldInTheOldProfile) {
  const std::string mine =
      "[Preferences]\r\nCurrentMap=e1m1.map\r\nRunQBSP=True\r\n"
      "LightRun=True\r\nLightOptions=-bounce\r\nRunVis=True\r\n"
      "QuakePath=/opt/quake/ironwail\r\n";
  // The seed leaves out keys such as VISLevel and FastVIS on purpose, so that the old profile has
  // to be completed from Normal's own values, and it holds two keys that belong to no profile.
  Seed(mine);
  SwitchProfile("final");  // names match without regard to case
  EXPECT_EQ(ActiveProfileName(), "Final");
  // The stored name is the profile's own spelling, not the "final" that was passed in.
  EXPECT_EQ(ReadSetting(kPreferences, "Profile", ""), "Final");
  // All twelve keys are replaced, including those the file did not have: LightOptions goes from
  // "-bounce" to Final's options and VISLevel appears as "4".
  EXPECT_EQ(Keys(), kShipped.at("Final"));
  // The three are written; Normal took what the keys held, and its own
  // values where a key was missing.
  EXPECT_EQ(ProfileNames(), (std::vector<std::string>{"Fast", "Normal", "Final"}));
  // Section reads the file, so this proves the old values were saved under Normal before the keys
  // were overwritten. In the other order "-bounce" would be lost.
  EXPECT_EQ(Section("Normal"), NormalWith({{"LightOptions", "-bounce"}}));
  EXPECT_EQ(Section("Fast"), kShipped.at("Fast"));
  // Keys outside the profile stay.
  EXPECT_EQ(ReadSetting(kPreferences, "QuakePath", ""), "/opt/quake/ironwail");
  EXPECT_EQ(ReadSetting(kPreferences, "CurrentMap", ""), "e1m1.map");

  // A hand edit of the keys belongs to the active profile and survives a switch.
  WriteSetting(kPreferences, "VISOptions", "-noambient");
  // The switch first puts the keys back into Final, which is where "-noambient" ends up, and then
  // loads Normal, which brings "-bounce" back.
  SwitchProfile("Normal");
  EXPECT_EQ(Keys(), NormalWith({{"LightOptions", "-bounce"}}));
  EXPECT_EQ(Section("Final"), NormalWith({{"LightOptions", "-extra4 -bounce -soft -dirt"},
                                          {"VISLevel", "4"},
                                          {"VISOptions", "-noambient"}}));
  // An unknown name is refused before anything changes, so the active profile is still Normal
  // afterwards.
  EXPECT_THROW(SwitchProfile("Slow"), ProfileError);
  EXPECT_EQ(ActiveProfileName(), "Normal");
}

TEST_F(ProfilesTest, TheShippedOnesAreWrittenOnceAndADeletedOneStaysDeleted) {
  // With no file the book starts as the shipped three, so storing it after the removal writes just
  // two sections.
  ProfileBook book = ProfileBook::Load();
  book.Remove("Fast");
  book.Store();
  EXPECT_EQ(ProfileNames(), (std::vector<std::string>{"Normal", "Final"}));
  // Switching writes the shipped profiles when the file has none. Here it has two, so the switch
  // must not bring Fast back.
  SwitchProfile("Final");
  EXPECT_EQ(ProfileNames(), (std::vector<std::string>{"Normal", "Final"}));
  EXPECT_FALSE(ProfileBook::Load().Find("Fast"));
}

TEST_F(ProfilesTest, BookChangesAndTheNamesTheyRefuse) {
  // Taken as a copy, because the book it comes from is a temporary that is gone at the end of this
  // statement. The cases below capture it by reference and run while it is still in scope.
  const ProfileValues mine = ProfileBook::Shipped().Find("Final")->values;
  // One change to a fresh shipped book and the state expected after it. An empty error means the
  // change must be accepted.
  struct Case {
    const char* what;
    std::function<void(ProfileBook&)> change;
    std::vector<std::string> names;  // afterwards
    std::string active;
    std::string error;  // the refusal's message; the book then stays as it was
  };
  const std::vector<Case> cases = {
      {"save as: the new one is active",
       [&](ProfileBook& b) { b.SaveAs("  Test build  ", mine); },
       {"Fast", "Normal", "Final", "Test build"},
       "Test build",
       ""},
      {"rename the active one",
       [](ProfileBook& b) { b.Rename("normal", "Everyday"); },
       {"Fast", "Everyday", "Final"},
       "Everyday",
       ""},
      {"rename to its own name in other letters",
       [](ProfileBook& b) { b.Rename("Fast", "FAST"); },
       {"FAST", "Normal", "Final"},
       "Normal",
       ""},
      {"clone keeps the active one",
       [](ProfileBook& b) { b.Clone("Final", "Final mod"); },
       {"Fast", "Normal", "Final", "Final mod"},
       "Normal",
       ""},
      {"delete the active one: the first left is active",
       [](ProfileBook& b) { b.Remove("Normal"); },
       {"Fast", "Final"},
       "Fast",
       ""},
      {"a name taken, letter case aside",
       [&](ProfileBook& b) { b.SaveAs("final", mine); },
       {"Fast", "Normal", "Final"},
       "Normal",
       "There is already a profile named \"Final\"."},
      {"rename onto another",
       [](ProfileBook& b) { b.Rename("Fast", "Final"); },
       {"Fast", "Normal", "Final"},
       "Normal",
       "There is already a profile named \"Final\"."},
      {"an empty name",
       [](ProfileBook& b) { b.Clone("Fast", "   "); },
       {"Fast", "Normal", "Final"},
       "Normal",
       "A profile needs a name."},
      {"a bracket would end the section header",
       [&](ProfileBook& b) { b.SaveAs("Final]", mine); },
       {"Fast", "Normal", "Final"},
       "Normal",
       "A profile's name cannot hold \"[\" or \"]\"."},
      {"an unknown profile",
       [](ProfileBook& b) { b.Select("Slow"); },
       {"Fast", "Normal", "Final"},
       "Normal",
       "There is no profile named \"Slow\"."},
      {"not the last one",
       [](ProfileBook& b) {
         // The first two removals succeed and only the third is refused, so the book ends with
         // Normal alone instead of the three it began with.
         b.Remove("Fast");
         b.Remove("Final");
         b.Remove("Normal");
       },
       {"Normal"},
       "Normal",
       "The last profile cannot be deleted."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case gets its own book, so the names and the active profile never depend on the cases
    // before it.
    ProfileBook book = ProfileBook::Shipped();
    std::string error;
    try {
      c.change(book);
    } catch (const ProfileError& e) {
      // The text stays empty when nothing is thrown, so the one comparison below catches a missing
      // refusal, an unexpected one and a wrong message.
      error = e.Message();
    }
    EXPECT_EQ(error, c.error);
    std::vector<std::string> names;
    for (const Profile& p : book.Profiles()) names.push_back(p.name);
    // Order counts as well: a renamed profile keeps its place, while a saved or cloned one goes to
    // the end.
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(book.Active(), c.active);
  }
}

TEST_F(ProfilesTest, StoringTheBookReplacesEverySectionInOneWrite) {
  // The two profile sections stand on either side of Positions, and each holds a single key. That
  // covers completing the missing keys and replacing sections that are not next to each other.
  Seed(
      "; mine\r\n[Preferences]\r\nCurrentMap=e1m1.map\r\n\r\n[Profile Fast]\r\nFastVIS=True\r\n"
      "\r\n[Positions]\r\nMainForm=0 1 2 3 4\r\n\r\n[Profile Old]\r\nVISLevel=2\r\n");
  ProfileBook book = ProfileBook::Load();
  // A section with missing keys reads Normal's values for them.
  EXPECT_EQ(ByKey(book.Find("Fast")->values), kShipped.at("Fast"));
  EXPECT_EQ(ByKey(book.Find("Old")->values), NormalWith({{"VISLevel", "2"}}));
  EXPECT_TRUE(book.InFile());
  // The Profile key names none of them: a profile of that name takes the keys.
  EXPECT_EQ(book.Active(), "Normal");
  book.Rename("Old", "Two");
  book.Store();
  // Two sections were loaded and Normal was added for the keys, so it comes last, and Two stands
  // where Old was.
  EXPECT_EQ(ProfileNames(), (std::vector<std::string>{"Fast", "Two", "Normal"}));
  EXPECT_EQ(Section("Two"), NormalWith({{"VISLevel", "2"}}));
  // The fallback "-" comes back because the old section is gone; a rename that only added a
  // section would still give "2".
  EXPECT_EQ(ReadSetting("Profile Old", "VISLevel", "-"), "-");
  // The lines of the other sections are as they were.
  const std::string text = Contents();
  // rfind with start position 0 can match only at the beginning, so this is a starts-with check.
  // The prefix ends after CurrentMap, which leaves room for profile keys written further down in
  // Preferences.
  EXPECT_EQ(text.rfind("; mine\r\n[Preferences]\r\nCurrentMap=e1m1.map\r\n", 0), 0u) << text;
  EXPECT_NE(text.find("[Positions]\r\nMainForm=0 1 2 3 4\r\n"), std::string::npos) << text;
  // The profile sections were around Positions before and now follow it in the book's order.
  EXPECT_EQ(SettingsSections(),
            (std::vector<std::string>{"Preferences", "Positions", "Profile Fast", "Profile Two",
                                      "Profile Normal"}));
}

TEST_F(ProfilesTest, TheLastProfilePerMap) {
  Seed("[Preferences]\r\nRunQBSP=True\r\n");
  // A map that was never remembered gives no value, rather than the active profile.
  EXPECT_EQ(ProfileForMap("castle.map"), std::nullopt);
  SwitchProfile("Final");
  // What is remembered is the profile active at this moment, so each call depends on the switch
  // before it.
  RememberProfileForMap("castle.map");
  SwitchProfile("Fast");
  RememberProfileForMap("Castle.map");  // another file on Linux
  // The path holds spaces, capital-free folders and a "=", which unescaped would end the key early
  // when the line is read back.
  RememberProfileForMap("/home/me/my maps/e1m1=x.map");
  EXPECT_EQ(ProfileForMap("castle.map"), "Final");
  EXPECT_EQ(ProfileForMap("Castle.map"), "Fast");
  EXPECT_EQ(ProfileForMap("/home/me/my maps/e1m1=x.map"), "Fast");
  EXPECT_EQ(ProfileForMap("e1m1.map"), std::nullopt);
  // A later run of the map with another profile replaces the memory.
  RememberProfileForMap("castle.map");
  // Fast is still active from the switch above, so it replaces Final for castle.map.
  EXPECT_EQ(ProfileForMap("castle.map"), "Fast");
  // A profile deleted since is no answer.
  ProfileBook book = ProfileBook::Load();
  // The map's entry still names Fast, but the answer is checked against the profiles that exist
  // now.
  book.Remove("Fast");
  book.Store();
  EXPECT_EQ(ProfileForMap("castle.map"), std::nullopt);
}

TEST(MapProfileKey, CharactersAKeyCannotHoldAndCapitalsAreWrittenAsCodes) {
  // A code is "%" and two capital hex digits for one byte: "C" is 0x43 and becomes "%43", and the
  // two bytes of the UTF-8 letter become two codes. "%" itself becomes "%25", so a literal one
  // cannot be mistaken for a code. Coding capitals keeps castle.map and Castle.map apart even
  // where letter case is disregarded.
  const struct {
    const char* map;
    const char* key;
  } cases[] = {
      {"castle.map", "castle.map"},   {"Castle.MAP", "%43astle.%4D%41%50"},
      {"my map.map", "my%20map.map"}, {"a=b;c[1]%.map", "a%3Db%3Bc%5B1%5D%25.map"},
      {"\xC3\xA9.map", "%C3%A9.map"}, {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(MapProfileKey(c.map), c.key) << c.map;
}

TEST_F(ProfilesTest, AProfileUsedWithoutStoringLeavesTheFileAsItIs) {
  const std::string file = "[Preferences]\r\nRunQBSP=True\r\nVISLevel=1\r\n";
  Seed(file);
  // The values are laid over the settings for reading only: Keys sees Final while the bytes of the
  // file stay the same.
  UseProfileWithoutStoring("Final");
  EXPECT_EQ(Keys(), kShipped.at("Final"));
  EXPECT_EQ(Contents(), file);
  try {
    UseProfileWithoutStoring("Slow");
    // Reached only if the call did not throw; without it the test would pass in silence.
    ADD_FAILURE() << "an unknown profile was used";
  } catch (const ProfileError& error) {
    EXPECT_EQ(error.Message(), "unknown profile 'Slow' (the profiles are Fast, Normal, Final)");
  }
  // An empty set of overrides uncovers the file again, so VISLevel goes from Final's "4" back to
  // the stored "1".
  OverrideSettings({});
  EXPECT_EQ(ReadSetting(kPreferences, "VISLevel", ""), "1");
}

}  // namespace
}  // namespace kiln::test
