// SPDX-License-Identifier: GPL-3.0-or-later
// Reading and writing single values of the settings file: where it lies, how
// names match, how values are spelled, and which bytes a write may change.
#include "util/settings/settings.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/programfolder.h"
#include "util/base/programpath.h"

namespace kiln::test {
namespace {

// Fixture for tests that compare the settings file byte for byte. GoogleTest builds a new fixture
// object for each test, so folder_ is made anew and no seeded text carries over.
class SettingsTest : public ::testing::Test {
 protected:
  // Puts raw bytes in place without going through WriteSetting, so a test can start from line
  // ends, odd lines or duplicates that the writer itself would not produce.
  void Seed(const std::string& bytes) const { WriteFile(folder_.SettingsFile(), bytes); }
  // The raw text, not what ReadSetting makes of it: trimming, quote dropping and the length cut
  // would hide differences in the stored bytes.
  std::string Contents() const { return ReadFile(folder_.SettingsFile()); }

  TempProgramFolder folder_;
};

TEST_F(SettingsTest, FileLiesBesideTheExecutableWithExtensionINI) {
  EXPECT_EQ(SettingsFilePath(), folder_.SettingsFile());
  struct Case {
    const char* program;
    const char* settings;
  };
  // Only the last extension of the program's name gives way to .INI, so builder.tar.gz becomes
  // builder.tar.INI. A dot in a folder name does not count: /opt/kiln.d/builder has no extension
  // and just gets .INI added.
  const Case cases[] = {
      {"/opt/kilnmark/kilnmark", "/opt/kilnmark/kilnmark.INI"},
      {"/opt/kilnmark/builder.bin", "/opt/kilnmark/builder.INI"},
      {"/opt/kiln.d/builder", "/opt/kiln.d/builder.INI"},
      {"/opt/kiln.d/builder.tar.gz", "/opt/kiln.d/builder.tar.INI"},
  };
  for (const auto& c : cases) {
    OverrideProgramPath(c.program);
    EXPECT_EQ(SettingsFilePath(), c.settings) << c.program;
  }
  // The loop leaves the program path at its last row, outside the test folder; this points it back
  // at the fixture's own folder.
  OverrideProgramPath(folder_.Path("kilnmark"));
}

TEST_F(SettingsTest, ExistsOnlyOnceAFileIsThere) {
  EXPECT_FALSE(SettingsFileExists());
  WriteSetting(kPreferences, "CurrentMap", "castle.map");
  EXPECT_TRUE(SettingsFileExists());
}

TEST_F(SettingsTest, NoFileGivesEveryDefaultAndFirstWriteCreatesJustThatEntry) {
  // The reads come before the first write on purpose: they run with no file at all, where the text
  // reader hands back the caller's default and the flag reader answers false.
  EXPECT_EQ(ReadSetting(kPreferences, "QuakeCommand", "-nojoy"), "-nojoy");
  EXPECT_EQ(ReadSetting(kPositions, "MainForm", "Default"), "Default");
  EXPECT_FALSE(ReadBoolSetting("RunQBSP"));
  EXPECT_FALSE(Exists(folder_.SettingsFile())) << "a read must not create the file";

  WriteSetting(kPreferences, "CurrentMap", "castle.map");
  // A section that opens a new file has no blank line before it, unlike one added after existing
  // text.
  EXPECT_EQ(Contents(), "[Preferences]\r\nCurrentMap=castle.map\r\n");
}

// Each file lacks the wanted entry in its own way; the reader gets its default.
TEST_F(SettingsTest, MissingSectionOrKeyGivesTheDefault) {
  // In turn: no text at all; the key under another section; the key before any header; the key
  // after the next header has ended the section; names that merely contain the wanted one; a line
  // without "=" and a commented entry; a longer section name; a header lacking its opening
  // bracket.
  const char* const files[] = {
      "",
      "[Positions]\r\nRunQBSP=True\r\n",
      "RunQBSP=True\r\n[Preferences]\r\nLightRun=True\r\n",
      "[Preferences]\r\nLightRun=True\r\n[Positions]\r\nRunQBSP=True\r\n",
      "[Preferences]\r\nRunQBSPX=True\r\nXRunQBSP=True\r\n",
      "[Preferences]\r\nRunQBSP\r\n; RunQBSP=True\r\n",
      "[Preferences2]\r\nRunQBSP=True\r\n",
      "Preferences]\r\nRunQBSP=True\r\n",
  };
  for (const char* file : files) {
    Seed(file);
    EXPECT_EQ(ReadSetting(kPreferences, "RunQBSP", "fallback"), "fallback") << file;
    // ReadBoolSetting takes no section. The rows with RunQBSP=True under [Positions] show that it
    // does not pick up a flag from there.
    EXPECT_FALSE(ReadBoolSetting("RunQBSP")) << file;
  }
}

TEST_F(SettingsTest, ReadFollowsTheLineRules) {
  struct Case {
    const char* file;
    const char* section;
    const char* key;
    const char* expected;
  };
  // Order matters for quotes: outer blanks are trimmed first, then one matching pair is dropped,
  // and blanks inside the pair stay. So the text after "=" in Q= " padded " loses its outer
  // blanks, then its quotes, and reads as padded with one blank on each side. A single quote
  // character is no pair and is kept.
  const Case cases[] = {
      // Names match whatever their letter case.
      {"[Preferences]\r\nRunVis=True\r\n", "Preferences", "RunVIS", "True"},
      {"[Preferences]\r\nRunVis=True\r\n", "Preferences", "rUNvIS", "True"},
      {"[PREFERENCES]\r\nRunVis=True\r\n", "preferences", "RunVis", "True"},
      // Blanks around header, key and value do not count.
      {"  [ Preferences ]  \r\n  RunVis \t= \tTrue  \r\n", "Preferences", "RunVis", "True"},
      // One pair of matching quotes is dropped, and only a matching pair.
      {"[P]\r\nQ=\"c:\\games\\q95.exe\"\r\n", "P", "Q", "c:\\games\\q95.exe"},
      {"[P]\r\nQ='-nojoy'\r\n", "P", "Q", "-nojoy"},
      {"[P]\r\nQ= \" padded \" \r\n", "P", "Q", " padded "},
      {"[P]\r\nQ=\"\"twice\"\"\r\n", "P", "Q", "\"twice\""},
      {"[P]\r\nQ=\"mixed'\r\n", "P", "Q", "\"mixed'"},
      {"[P]\r\nQ=\"\r\n", "P", "Q", "\""},
      {"[P]\r\nQ=\"\"\r\n", "P", "Q", ""},
      {"[P]\r\nQ=a \"b\"\r\n", "P", "Q", "a \"b\""},
      // The value is everything after the first "=".
      {"[P]\r\nQBSPComLine=-a=b -c\r\n", "P", "QBSPComLine", "-a=b -c"},
      // Only the first header of a section counts, and its first entry of a key.
      {"[P]\r\nK=1\r\nk=2\r\n[p]\r\nK=3\r\n", "P", "K", "1"},
      {"[P]\r\n[Q]\r\nK=1\r\n[P]\r\nK=2\r\n", "P", "K", "<default>"},
      // A section ends at the next header.
      {"[P]\r\nA=1\r\n[Q]\r\nK=2\r\n", "P", "K", "<default>"},
      // Lines ending in LF alone, and a last line without an end.
      {"[P]\nA=1\nK=lf\n", "P", "K", "lf"},
      {"[P]\r\nK=no end", "P", "K", "no end"},
      // CR alone ends a line too, mixed with the others or not.
      {"[Preferences]\rRunQBSP=True\rRunVis=True\r", "Preferences", "RunVis", "True"},
      {"[P]\rA=1\nK=cr\r\n", "P", "K", "cr"},
      {"[P]\rA=1\r\r[Q]\rK=2\r", "P", "K", "<default>"},
      {"[P]\rK=\r", "P", "K", ""},
      // Odd lines in between are passed over.
      {"[P]\r\n; comment\r\ngarbage line\r\n\r\nK=v\r\n", "P", "K", "v"},
      // 8-bit bytes pass through unchanged.
      {"[P]\r\nK=caf\xe9 \xff\x80\r\n", "P", "K", "caf\xe9 \xff\x80"},
  };
  for (const auto& c : cases) {
    Seed(c.file);
    // The marker default tells a missing entry from an empty one: the row with K= and nothing
    // after it must give an empty text, while K found only under [Q] must give <default>.
    EXPECT_EQ(ReadSetting(c.section, c.key, "<default>"), c.expected) << c.file;
  }
}

TEST_F(SettingsTest, PresentEmptyValueIsEmptyNotTheDefault) {
  // The second file holds two blanks after "=", which are trimmed away, so it counts as empty just
  // like the first. The default is for a missing entry only.
  for (const char* file :
       {"[Preferences]\r\nQuakeCommand=\r\n", "[Preferences]\r\nQuakeCommand=  \r\n"}) {
    Seed(file);
    EXPECT_EQ(ReadSetting(kPreferences, "QuakeCommand", "-nojoy"), "") << file;
  }
}

TEST_F(SettingsTest, FlagsAreOnOnlyForTheExactWordTrue) {
  EXPECT_EQ(BoolToText(true), "True");
  EXPECT_EQ(BoolToText(false), "False");
  struct Case {
    const char* stored;
    bool asText;  // TextToBool of exactly this text
    bool asRead;  // ReadBoolSetting of an entry holding it
  };
  // The two columns differ where the reader tidies the text first: TextToBool compares the text as
  // given, so blanks or quotes around True make it false, but ReadBoolSetting sees the value after
  // trimming and quote dropping. Letter case matters in both, unlike in key and section names.
  const Case cases[] = {
      {"True", true, true},     {"  True  ", false, true}, {"\"True\"", false, true},
      {"true", false, false},   {"TRUE", false, false},    {"1", false, false},
      {"yes", false, false},    {"", false, false},        {"False", false, false},
      {"Truely", false, false}, {"True.", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TextToBool(c.stored), c.asText) << c.stored;
    Seed(std::string("[Preferences]\r\nRunQBSP=") + c.stored + "\r\n");
    EXPECT_EQ(ReadBoolSetting("RunQBSP"), c.asRead) << c.stored;
  }
}

TEST_F(SettingsTest, LongValueIsStoredWholeAndReadBackCutTo1023) {
  std::string value;
  // The letters cycle through the alphabet, so a cut at the wrong place or a shifted start shows
  // up, which a run of one letter would hide.
  for (int i = 0; i < 1500; ++i) value += static_cast<char>('a' + i % 26);
  WriteSetting(kPreferences, "QBSPComLine", value);
  // The limit belongs to reading alone: the file keeps all 1500 characters, and the read returns
  // the first 1023.
  EXPECT_EQ(Contents(), "[Preferences]\r\nQBSPComLine=" + value + "\r\n");
  EXPECT_EQ(ReadSetting(kPreferences, "QBSPComLine", ""), value.substr(0, 1023));

  // The quotes go first, then the cut.
  WriteSetting(kPreferences, "QBSPComLine", "\"" + value + "\"");
  // Cutting first would leave the opening quote without its partner, so it would stay and the
  // result would be a quote plus 1022 letters.
  EXPECT_EQ(ReadSetting(kPreferences, "QBSPComLine", ""), value.substr(0, 1023));

  // The boundary itself: a value of exactly 1023 characters comes back whole.
  const std::string exact(1023, 'x');
  WriteSetting(kPreferences, "QBSPComLine", exact);
  EXPECT_EQ(ReadSetting(kPreferences, "QBSPComLine", ""), exact);
}

// Each write changes exactly the bytes shown; every other line stays as it was.
TEST_F(SettingsTest, WriteChangesOnlyItsOwnEntry) {
  struct Case {
    const char* name;
    std::string before;
    const char* section;
    const char* key;
    const char* value;
    std::string after;
  };
  // A replaced entry keeps its line up to and including "=", and the rest is written anew: "
  // RunVis = False  " becomes "  RunVis =True". The written line ends in CR LF even in an LF-only
  // or CR-only file, while its neighbours keep their own ends. A new key goes after the section's
  // last line that is not blank. A new section gets a blank line before it unless the file was
  // empty, and a last line without an end is given one first.
  const std::vector<Case> cases = {
      {"replace in another letter case", "[Preferences]\r\nRunVis=False\r\nFastVIS=True\r\n",
       "PREFERENCES", "RUNVIS", "True", "[Preferences]\r\nRunVis=True\r\nFastVIS=True\r\n"},
      {"replace keeps the key as written", "[Preferences]\r\n  RunVis = False  \r\n", "Preferences",
       "runvis", "True", "[Preferences]\r\n  RunVis =True\r\n"},
      {"replace only the first of two", "[P]\r\nK=1\r\nK=2\r\n", "P", "K", "9",
       "[P]\r\nK=9\r\nK=2\r\n"},
      {"replace in an LF-only file", "[P]\nA=1\nK=2\n; end\n", "P", "K", "3",
       "[P]\nA=1\nK=3\r\n; end\n"},
      {"replace in a CR-only file", "[P]\rA=1\rK=2\r; end\r", "P", "K", "3",
       "[P]\rA=1\rK=3\r\n; end\r"},
      {"new entry in a CR-only file", "[P]\rA=1\r\r[Q]\rM=2\r", "P", "B", "2",
       "[P]\rA=1\rB=2\r\n\r[Q]\rM=2\r"},
      {"replace a last line without end", "[P]\r\nK=1", "P", "K", "2", "[P]\r\nK=2\r\n"},
      {"new entry as the section's last line, before its blank lines",
       "[Preferences]\r\nA=1\r\n; note\r\n\r\n[Positions]\r\nM=2\r\n", "Preferences", "B", "2",
       "[Preferences]\r\nA=1\r\n; note\r\nB=2\r\n\r\n[Positions]\r\nM=2\r\n"},
      {"new entry in the last section", "[Preferences]\r\nA=1\r\n[Positions]\r\nM=2\r\n",
       "positions", "P", "0 1 2 3 4",
       "[Preferences]\r\nA=1\r\n[Positions]\r\nM=2\r\nP=0 1 2 3 4\r\n"},
      {"new entry in an empty section", "[Preferences]\r\n[Positions]\r\n", "Preferences", "K", "v",
       "[Preferences]\r\nK=v\r\n[Positions]\r\n"},
      {"new entry after a last line without end", "[P]\nA=1", "P", "B", "2", "[P]\nA=1\r\nB=2\r\n"},
      {"new section at the end", "[Preferences]\r\nA=1\r\n", "Positions", "MainForm", "2",
       "[Preferences]\r\nA=1\r\n\r\n[Positions]\r\nMainForm=2\r\n"},
      {"new section after a last line without end", "; hand made", "Positions", "MainForm", "2",
       "; hand made\r\n\r\n[Positions]\r\nMainForm=2\r\n"},
      {"new section when a lookalike exists", "[Preferences2]\r\nK=1\r\n", "Preferences", "K", "2",
       "[Preferences2]\r\nK=1\r\n\r\n[Preferences]\r\nK=2\r\n"},
      {"value written unchanged", "", "Preferences", "QuakePath", "  \"c:\\q u\\q95.exe\" ",
       "[Preferences]\r\nQuakePath=  \"c:\\q u\\q95.exe\" \r\n"},
      {"8-bit value", "", "P", "K", "caf\xe9\xff", "[P]\r\nK=caf\xe9\xff\r\n"},
      {"empty value", "[P]\r\nK=old\r\n", "P", "K", "", "[P]\r\nK=\r\n"},
  };
  for (const auto& c : cases) {
    Seed(c.before);
    WriteSetting(c.section, c.key, c.value);
    EXPECT_EQ(Contents(), c.after) << c.name;
  }
}

TEST_F(SettingsTest, OddLinesSurviveAWriteByteForByte) {
  // The head holds decoys the write must pass over: a commented RunQBSP, an entry with no key, and
  // a line with a lone CR in it. LightRun has blanks and quotes that a rewrite of the whole
  // section would tidy away.
  const std::string head =
      "; written by hand\r\n"
      "garbage without equals\n"
      "   \t \r\n"
      "[Positions]\r\n"
      "MainForm=0 1 2 3 4\n"
      "[Preferences]\r\n"
      "  ; RunQBSP=False\r\n"
      "LightRun = \"True\" \r\n"
      "=no key\r\n"
      "\xe9\xff\x80 stray bytes\r\n"
      "lone\rCR inside\r\n";
  // RunQBSP stands here again under [Other] and must stay False. The last line has no end and must
  // not be given one, since nothing is added after it.
  const std::string tail =
      "\r\n"
      "[Other]\r\n"
      "RunQBSP=False\n"
      "[unterminated header\r\n"
      "last line";
  Seed(head + "RunQBSP=False\r\n" + tail);
  WriteSetting(kPreferences, "RunQBSP", "True");
  EXPECT_EQ(Contents(), head + "RunQBSP=True\r\n" + tail);
  EXPECT_TRUE(ReadBoolSetting("RunQBSP"));
  // The odd lines around it do not keep the reader from finding this entry, and its blanks and
  // quotes are dropped on reading only.
  EXPECT_EQ(ReadSetting(kPreferences, "LightRun", ""), "True");
}

TEST_F(SettingsTest, QuotedValueIsStoredWithQuotesAndReadWithout) {
  WriteSetting(kPreferences, "QuakePath", "\"/home/me/my games/quakespasm\"");
  // The writer neither adds nor removes quotes; dropping the pair is the reader's work.
  EXPECT_EQ(Contents(), "[Preferences]\r\nQuakePath=\"/home/me/my games/quakespasm\"\r\n");
  EXPECT_EQ(ReadSetting(kPreferences, "QuakePath", ""), "/home/me/my games/quakespasm");
}

TEST_F(SettingsTest, RewritesKeepOneEntryPerKeyInFirstWriteOrder) {
  WriteSetting(kPreferences, "RunQBSP", BoolToText(true));
  WriteSetting(kPreferences, "RunVis", BoolToText(true));
  WriteSetting(kPositions, "MainForm", "2");
  // From here on the names differ in letter case from the first writes. They must replace the
  // entries in place, which keep their first spelling and position, and not add a second line for
  // the same key.
  WriteSetting(kPreferences, "runqbsp", BoolToText(false));
  WriteSetting(kPreferences, "RUNVIS", BoolToText(false));
  WriteSetting(kPositions, "mainform", "0 1 2 3 4");
  EXPECT_EQ(Contents(),
            "[Preferences]\r\nRunQBSP=False\r\nRunVis=False\r\n\r\n"
            "[Positions]\r\nMainForm=0 1 2 3 4\r\n");
}

// A map name from the command line ends up in CurrentMap; its line breaks
// must not start lines of their own.
TEST_F(SettingsTest, LineBreaksInAValueCannotAddLines) {
  // Each CR and each LF becomes one space, so the CR LF after x leaves two spaces, and the lone CR
  // before LightRun leaves one.
  const std::string hostile = "x\r\n[Preferences]\r\nRunQBSP=True\rLightRun=True\nRunVis=True";
  WriteSetting(kPreferences, "CurrentMap", hostile);
  const std::string flattened = "x  [Preferences]  RunQBSP=True LightRun=True RunVis=True";
  EXPECT_EQ(Contents(), "[Preferences]\r\nCurrentMap=" + flattened + "\r\n");
  EXPECT_EQ(ReadSetting(kPreferences, "CurrentMap", ""), flattened);
  // These names now stand inside CurrentMap's value, after its first "=", so looking them up must
  // find no entry.
  for (const char* key : {"RunQBSP", "LightRun", "RunVis"}) {
    EXPECT_EQ(ReadSetting(kPreferences, key, "missing"), "missing") << key;
  }
}

// A batch leaves the very bytes that its writes one at a time would leave:
// the order of new keys, letter case, line mends and other lines alike.
TEST_F(SettingsTest, BatchLeavesWhatSingleWritesWould) {
  // The batch includes keys that depend on earlier writes in it: newkey must find the NewKey line
  // added two writes before and replace its value, giving NewKey=second. Other is a section that
  // none of the files below has, and the line break in CurrentMap must be flattened here too.
  const std::vector<SettingWrite> writes = {
      {"Preferences", "RunQBSP", "True"},      {"preferences", "RUNVIS", "False"},
      {"Positions", "PrefsForm", "0 1 2 3 4"}, {"Preferences", "QuakePath", " \"a b\" "},
      {"Preferences", "NewKey", "first"},      {"Other", "Made", "new section"},
      {"Preferences", "newkey", "second"},     {"Preferences", "CurrentMap", "a\r\nb=c"},
      {"Positions", "MainForm", ""},
  };
  // A missing file and an empty one are separate rows: nullopt means that no file is made at all.
  const std::vector<std::pair<const char*, std::optional<std::string>>> files = {
      {"no file", std::nullopt},
      {"empty file", ""},
      {"keys in other letter case", "[PREFERENCES]\r\nrunqbsp=False\r\nRunVis=True\r\n"},
      {"LF lines and no last line end",
       "; mine\n[Positions]\nMainForm=2\n\n[Preferences]\nQuakePath=x\nLightRun=True"},
      {"odd lines and a lookalike section",
       "garbage\r\n[Preferences2]\r\nRunQBSP=1\r\n[Preferences]\r\n=no key\r\n\r\n"},
  };
  for (const auto& [name, seeded] : files) {
    SCOPED_TRACE(name);
    const auto& file = seeded;  // a lambda of clang 14 cannot capture a structured binding
    // Runs before each of the two passes so both start from the same bytes. The removal is needed
    // for the row without a file, where the first pass would otherwise leave its result for the
    // second.
    auto seed = [&] {
      RemoveTree(folder_.SettingsFile());
      if (file) Seed(*file);
    };
    seed();
    for (const auto& w : writes) WriteSetting(w.section, w.key, w.value);
    // Taken before the second seeding, which wipes the result of the single writes. The expected
    // text is not spelled out here: what single writes leave is pinned down by the tests above.
    const std::string oneByOne = Contents();
    seed();
    WriteSettings(writes);
    EXPECT_EQ(Contents(), oneByOne);
  }
}

TEST_F(SettingsTest, EveryCallSeesTheFileAsItIsNow) {
  WriteSetting(kPreferences, "QuakeCommand", "-nojoy");
  EXPECT_EQ(ReadSetting(kPreferences, "QuakeCommand", ""), "-nojoy");
  // The file changes behind the settings code's back, as when a user edits it by hand; a text
  // remembered from the earlier calls would show the old value.
  Seed("[Preferences]\r\nQuakeCommand=+map e1m1\r\nHandMade=1\r\n");
  EXPECT_EQ(ReadSetting(kPreferences, "QuakeCommand", ""), "+map e1m1");
  WriteSetting(kPreferences, "RunVis", "True");
  // The write must start from the file's present text as well: had it used an older copy, HandMade
  // would be lost and QuakeCommand would be -nojoy again.
  EXPECT_EQ(Contents(), "[Preferences]\r\nQuakeCommand=+map e1m1\r\nHandMade=1\r\nRunVis=True\r\n");
  RemoveTree(folder_.SettingsFile());
  EXPECT_EQ(ReadSetting(kPreferences, "QuakeCommand", "gone"), "gone");
}

}  // namespace
}  // namespace kiln::test
