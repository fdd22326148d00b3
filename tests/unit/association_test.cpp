// SPDX-License-Identifier: GPL-3.0-or-later
// The association walk on an in-memory registry: which keys it reads, where
// it stops, which errors it swallows and how the program part is cut.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "seams/registryseam.h"
#include "support/memoryregistry.h"
#include "util/base/errors.h"
#include "util/base/programpath.h"
#include "util/desktop/association.h"
#include "util/process/process.h"

namespace kiln::test {
namespace {

// Checks how a file extension leads to an open command and a program, using registry trees built
// in memory. The fixture installs a factory over one shared tree; each lookup makes its own view
// of it, and tests count the views made and still alive. Two tables drive the walk, one for the
// records it fills and one for the errors it lets through, and single tests cover the trimming of
// names, the cutting of commands, and the two lower layers, ReadOpenCommand and the view itself.
constexpr auto kText = RegValueKind::String;
constexpr auto kNumber = RegValueKind::DWord;
constexpr auto kBinary = RegValueKind::Binary;

// One key, or one value of a key when value is set.
struct Entry {
  Entry(std::string k) : key(std::move(k)) {}  // NOLINT: lets tables list bare keys
  Entry(std::string k, std::string v, std::string d, RegValueKind t = kText)
      : key(std::move(k)), value(std::move(v)), data(std::move(d)), kind(t) {}
  std::string key;
  // Unset makes the entry a bare key; an empty string names the key's default value, which is
  // something else.
  std::optional<std::string> value;
  std::string data;
  RegValueKind kind = kText;
};
using Tree = std::vector<Entry>;

// The left tree is a copy, so the shared constants stay as they are. Order matters: Build goes
// from left to right, so a value on the right replaces the same one on the left, as
// NonTextDescriptionInsideTheChain needs.
Tree operator+(Tree a, const Tree& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The two halves of a full registration: .htm names the class htmlfile, and the class holds the
// description and command. Using one without the other gives a broken chain.
const Tree kHtmExtension = {{".htm", "", "htmlfile"}, {".htm", "Content Type", "text/html"}};
const Tree kHtmlClass = {{"htmlfile", "", "HTML Document"},
                         {"htmlfile\\shell\\open\\command", "", "C:\\WEB\\VIEWER.EXE -nohome"}};

class AssociationTest : public ::testing::Test {
 protected:
  void SetUp() override { UseRegistry(MemoryRegistry::Factory(tree_)); }
  // The installed factory refers to this test's tree, so it is replaced by an empty one before the
  // next test.
  void TearDown() override { UseRegistry({}); }

  // A path brings its parents with it: listing only htmlfile\shell\open\command is enough for
  // htmlfile\shell to exist.
  void Build(const Tree& entries) {
    for (const auto& e : entries) {
      if (e.value)
        tree_->SetValue(e.key, *e.value, e.data, e.kind);
      else
        tree_->AddKey(e.key);
    }
  }

  std::shared_ptr<MemoryTree> tree_ = std::make_shared<MemoryTree>();
};

// What a caller had in the record before the walk, to see which fields it sets.
const TRegistryInfo kOnEntry{"type on entry", "command on entry"};

struct WalkCase {
  const char* name;
  Tree tree;
  // Written with its dot, as LookupAssociation takes it.
  std::string keyName;
  TRegistryInfo expected;  // from a record that held kOnEntry
  std::string program;     // AssociatedProgram of keyName without its dot
};

// A failing case prints its name, not the bytes of the whole struct.
void PrintTo(const WalkCase& c, std::ostream* out) {
  *out << c.name;
}

class WalkTest : public AssociationTest, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(WalkTest, FillsTheRecordAndCutsTheProgram) {
  const WalkCase& c = GetParam();
  Build(c.tree);
  TRegistryInfo info = kOnEntry;
  LookupAssociation(c.keyName, info);
  EXPECT_EQ(info.FileType, c.expected.FileType);
  EXPECT_EQ(info.OpenCommand, c.expected.OpenCommand);
  // AssociatedProgram takes the extension without the dot, so ".htm" is passed as "htm".
  EXPECT_EQ(AssociatedProgram(c.keyName.substr(1)), c.program);
  // Both lookups have returned, so a view still alive would be a leak.
  EXPECT_EQ(tree_->ViewsAlive(), 0);
}

// A shell key under the extension settles the matter: even with no open command below it, the
// class is not asked, and FileType stays the class name. Otherwise the class description replaces
// that name; an empty description does so only if the class has a shell. Without a class name,
// FileType is the content type and the command is left alone. A missing class key leaves the whole
// record alone, while a missing extension key empties it. A value of the wrong kind inside the
// chain empties both fields without an error. The program keeps the blank it was cut at.
INSTANTIATE_TEST_SUITE_P(
    Registrations, WalkTest,
    ::testing::Values(
        WalkCase{"ClassWithOpenCommand",
                 kHtmExtension + kHtmlClass,
                 ".htm",
                 {"HTML Document", "C:\\WEB\\VIEWER.EXE -nohome"},
                 "C:\\WEB\\VIEWER.EXE "},
        WalkCase{"NamesMatchWithoutCase",
                 {{".HTM", "", "HTMLFile"},
                  {"htmlFILE", "", "HTML Document"},
                  {"HtmlFile\\Shell\\OPEN\\Command", "", "viewer %1"}},
                 ".htm",
                 {"HTML Document", "viewer %1"},
                 "viewer "},
        WalkCase{"ExtensionShellWinsOverClass",
                 kHtmExtension + kHtmlClass +
                     Tree{{".htm\\shell\\open\\command", "", "own-viewer --page %1"}},
                 ".htm",
                 {"htmlfile", "own-viewer --page %1"},
                 "own-viewer "},
        WalkCase{"ExtensionShellWithoutOpen",
                 kHtmExtension + kHtmlClass + Tree{{".htm\\shell\\print\\command", "", "p %1"}},
                 ".htm",
                 {"htmlfile", ""},
                 ""},
        WalkCase{"ExtensionShellWithoutCommand",
                 kHtmExtension + kHtmlClass + Tree{{".htm\\shell\\open\\ddeexec"}},
                 ".htm",
                 {"htmlfile", ""},
                 ""},
        WalkCase{
            "NoClassNameGivesContentType",
            {{".pts", "Content Type", "text/plain"}, {"txtfile\\shell\\open\\command", "", "v %1"}},
            ".pts",
            {"text/plain", "command on entry"},
            ""},
        WalkCase{"NoClassNameNoContentType", {{".pts"}}, ".pts", {"", "command on entry"}, ""},
        WalkCase{"ClassWithoutShellGivesDescription",
                 {{".txt", "", "txtfile"}, {"txtfile", "", "Text Document"}},
                 ".txt",
                 {"Text Document", ""},
                 ""},
        WalkCase{"ClassWithoutShellOrDescription",
                 {{".txt", "", "txtfile"}, {"txtfile"}},
                 ".txt",
                 {"txtfile", ""},
                 ""},
        WalkCase{"MissingClassKeyKeepsTheRecord", {{".txt", "", "txtfile"}}, ".txt", kOnEntry, ""},
        WalkCase{"MissingExtensionKeyEmptiesTheRecord", kHtmlClass, ".htm", {"", ""}, ""},
        WalkCase{"ClassShellWithoutCommandFillsFileType",
                 kHtmExtension + Tree{{"htmlfile", "", "HTML Document"}, {"htmlfile\\shell\\open"}},
                 ".htm",
                 {"HTML Document", ""},
                 ""},
        WalkCase{"EmptyDescriptionStaysWithShell",
                 kHtmExtension + Tree{{"htmlfile\\shell\\open\\command", "", "viewer %1"}},
                 ".htm",
                 {"", "viewer %1"},
                 "viewer "},
        WalkCase{"ExpandableTextAsStored",
                 kHtmExtension + Tree{{"htmlfile\\shell\\open\\command", "",
                                       "%SystemRoot%\\viewer.exe %1", RegValueKind::ExpandString}},
                 ".htm",
                 {"", "%SystemRoot%\\viewer.exe %1"},
                 "%SystemRoot%\\viewer.exe "},
        WalkCase{"NonTextCommandInsideTheChain",
                 kHtmExtension + Tree{{"htmlfile", "", "HTML Document"},
                                      {"htmlfile\\shell\\open\\command", "", "", kBinary}},
                 ".htm",
                 {"", ""},
                 ""},
        WalkCase{"NonTextDescriptionInsideTheChain",
                 kHtmExtension + kHtmlClass + Tree{{"htmlfile", "", "", kNumber}},
                 ".htm",
                 {"", ""},
                 ""},
        WalkCase{"NonTextClassNameBeforeOwnShell",
                 Tree{{".htm", "", "", kBinary}, {".htm\\shell\\open\\command", "", "own %1"}} +
                     kHtmlClass,
                 ".htm",
                 {"", ""},
                 ""}),
    [](const auto& p) { return std::string(p.param.name); });

// The table's trees hold keys and values only; this one also has a key whose
// counts cannot be read.
TEST_F(AssociationTest, UnreadableCommandKeyLeavesTheCommandEmpty) {
  Build(kHtmExtension + kHtmlClass);
  tree_->AddKey("htmlfile\\shell\\open\\command").infoFails = true;
  TRegistryInfo info = kOnEntry;
  LookupAssociation(".htm", info);
  // Unlike a value of the wrong kind, which empties both fields, a key that cannot be queried
  // costs only the command; the description survives.
  EXPECT_EQ(info, (TRegistryInfo{"HTML Document", ""}));
  EXPECT_EQ(AssociatedProgram("htm"), "");
}

TEST_F(AssociationTest, KeyNameLosesTrailingBlanksOnly) {
  Build(kHtmExtension + kHtmlClass);
  struct {
    std::string extension;
    std::string program;
  } const cases[] = {
      {"htm", "C:\\WEB\\VIEWER.EXE "},
      {"htm   ", "C:\\WEB\\VIEWER.EXE "},
      {"htm\t\r\n", "C:\\WEB\\VIEWER.EXE "},
      {"HTM", "C:\\WEB\\VIEWER.EXE "},
      {" htm", ""},
      {".htm", ""},
      {"", ""},
      {"   ", ""},
      {"htm x", ""},
  };
  // "htm" finds .htm because the call adds the dot, so ".htm" with a dot of its own finds nothing.
  // Blanks, tabs and line ends are dropped at the end only: " htm" and "htm x" keep theirs and
  // match no key.
  for (const auto& c : cases) {
    EXPECT_EQ(AssociatedProgram(c.extension), c.program) << "extension '" << c.extension << "'";
  }
}

// A plain command is cut just after its first blank, so "mousepad %F" gives "mousepad ". Without a
// blank the result is empty, and a tab does not count as one. A lone option such as --new-window
// may be lost, but quotes, a leading blank, or words the program needs, such as "run" after
// flatpak, make the launcher take the whole command as one quoted word.
TEST_F(AssociationTest, ProgramIsCutAtTheFirstBlankWhenThatLeavesItWorking) {
  // The blank here separates the launcher from the packed command that follows it.
  const std::string opener = CommandWord(ProgramFolder() + kOpenerName) + " ";
  struct {
    std::string command;
    std::string program;
  } const cases[] = {
      {"C:\\WEB\\VIEWER.EXE -nohome", "C:\\WEB\\VIEWER.EXE "},
      {"mousepad %F", "mousepad "},
      {"firefox --new-window %u", "firefox "},
      {"C:\\WEB\\VIEWER.EXE", ""},
      {"", ""},
      {"viewer  %1", "viewer "},
      {"viewer\t%1", ""},
      {"viewer ", "viewer "},
      // Cut at its first blank none of these would start: the launcher gets
      // the whole command as one word.
      {"\"C:\\Program Files\\Web\\viewer.exe\" \"%1\"",
       opener + "\"\\\"C:\\Program Files\\Web\\viewer.exe\\\" \\\"%1\\\"\" "},
      {"'/opt/my viewer/view' %f", opener + "\"'/opt/my viewer/view' %f\" "},
      {"env GDK_BACKEND=x11 viewer %f", opener + "\"env GDK_BACKEND=x11 viewer %f\" "},
      {"flatpak run --branch=stable org.example.Viewer @@u %U @@",
       opener + "\"flatpak run --branch=stable org.example.Viewer @@u %U @@\" "},
      {"viewer --profile /home/me/.viewer %u",
       opener + "\"viewer --profile /home/me/.viewer %u\" "},
      {" viewer %1", opener + "\" viewer %1\" "},
  };
  for (const auto& c : cases) {
    // The tree lives on from row to row, so each row replaces the command of the one before.
    // Building the extension again just sets the same values.
    tree_->SetValue("htmlfile\\shell\\open\\command", "", c.command);
    Build(kHtmExtension);
    const std::string program = AssociatedProgram("htm");
    EXPECT_EQ(program, c.program) << "command '" << c.command << "'";
    // True only for results that begin with the launcher; the plainly cut rows skip the round
    // trip. The result already ends in a blank and the test adds another, so the split must also
    // treat two blanks as one gap.
    if (program.rfind(opener, 0) == 0) {
      // The launcher, the command and the caller's file come back as three words.
      EXPECT_EQ(SplitCommandLine(program + " castle.pts"),
                (std::vector<std::string>{ProgramFolder() + kOpenerName, c.command, "castle.pts"}));
    }
  }
}

struct ErrorCase {
  const char* name;
  Tree tree;
  // Names the value at fault; the default value has an empty name, hence the '' in two of the
  // rows.
  std::string message;
};

void PrintTo(const ErrorCase& c, std::ostream* out) {
  *out << c.name;
}

class WalkErrorTest : public AssociationTest, public ::testing::WithParamInterface<ErrorCase> {};

// The counterpart of the swallowed errors in the first table. Where the value sits decides: a
// numeric class name throws here because .htm has no shell key, while in
// NonTextClassNameBeforeOwnShell the extension has one and the same kind of mistake only empties
// the record.
TEST_P(WalkErrorTest, NonTextValueOutsideTheChainReachesTheCaller) {
  Build(GetParam().tree);
  // The first pass calls LookupAssociation and the second AssociatedProgram, so both are shown to
  // let the error out.
  for (int call = 0; call < 2; ++call) {
    try {
      if (call == 0) {
        TRegistryInfo info;
        LookupAssociation(".htm", info);
      } else {
        AssociatedProgram("htm");
      }
      // Reached only when nothing was thrown. It records the failure and lets the loop go on to
      // the other call.
      ADD_FAILURE() << "no error from call " << call;
    } catch (const KilnError& e) {
      EXPECT_EQ(std::string(e.what()), GetParam().message);
    }
    // Checked after each pass, since the view has to be released while the exception unwinds.
    EXPECT_EQ(tree_->ViewsAlive(), 0) << "the view outlived the walk";
  }
  // One view for each call, also when the call fails.
  EXPECT_EQ(tree_->ViewsMade(), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Values, WalkErrorTest,
    ::testing::Values(ErrorCase{"ClassName", Tree{{".htm", "", "", kNumber}} + kHtmlClass,
                                "Invalid data type for ''"},
                      ErrorCase{"ContentType",
                                {{".htm", "Content Type", "", kBinary}},
                                "Invalid data type for 'Content Type'"},
                      ErrorCase{"DescriptionWithoutShell",
                                {{".htm", "", "htmlfile"}, {"htmlfile", "", "", kBinary}},
                                "Invalid data type for ''"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(AssociationTest, EveryCallWalksAFreshView) {
  Build(kHtmExtension + kHtmlClass);
  EXPECT_EQ(AssociatedProgram("htm"), "C:\\WEB\\VIEWER.EXE ");
  // Changed between two lookups: a result or view kept from the first would still give VIEWER.EXE.
  tree_->SetValue("htmlfile\\shell\\open\\command", "", "other-viewer %1");
  EXPECT_EQ(AssociatedProgram("htm"), "other-viewer ");
  EXPECT_EQ(tree_->ViewsMade(), 2);
  EXPECT_EQ(tree_->ViewsAlive(), 0);
}

// ReadOpenCommand on its own: it reads from whatever key the walk left open.
TEST_F(AssociationTest, ReadOpenCommandStartsFromTheOpenKey) {
  Build(kHtmlClass);
  MemoryRegistry view(tree_);
  // Opened in capitals although the tree spells it htmlfile, as key names match without regard to
  // case.
  ASSERT_TRUE(view.OpenKey("HTMLFILE"));
  // Filled beforehand, so that a field the call did not set would show.
  TRegistryInfo info{"stale", "stale"};
  ReadOpenCommand(info, view);
  EXPECT_EQ(info, (TRegistryInfo{"HTML Document", "C:\\WEB\\VIEWER.EXE -nohome"}));

  // A new view has no key open and so reads from the root. Both fields end up empty there, whereas
  // the full walk leaves the record alone when the class key is missing.
  MemoryRegistry atRoot(tree_);
  TRegistryInfo none{"stale", "stale"};
  ReadOpenCommand(none, atRoot);  // the root has no "shell"
  EXPECT_EQ(none, (TRegistryInfo{"", ""}));
}

// The view contract the walk relies on, as the in-memory view keeps it.
TEST_F(AssociationTest, MemoryViewKeepsTheOpenKeyOnFailure) {
  Build(kHtmlClass + Tree{{".htm", "", "htmlfile"}});
  MemoryRegistry view(tree_);
  EXPECT_TRUE(view.KeyExists("HtmlFile\\shell"));
  EXPECT_FALSE(view.KeyExists("shell"));  // exists looks below the root while no key is open
  EXPECT_FALSE(view.KeyExists(""));
  ASSERT_TRUE(view.OpenKey("htmlfile"));
  EXPECT_TRUE(view.KeyExists("shell"));
  // There is no such key below htmlfile. The failed open must not move the view, or the reads
  // after it would come from the wrong place.
  EXPECT_FALSE(view.OpenKey("print"));
  EXPECT_EQ(view.ReadString(""), "HTML Document");  // still htmlfile
  // A missing value reads as empty text and is no error; only a value of another kind is one.
  EXPECT_EQ(view.ReadString("no such value"), "");
  view.CloseKey();
  // Closing returns the view to the root, which has no default value in this tree.
  EXPECT_EQ(view.ReadString(""), "");
  // Found because names start from the root again; with htmlfile still open it would be looked for
  // below that key.
  EXPECT_TRUE(view.OpenKey(".HTM"));
  EXPECT_EQ(view.ReadString(""), "htmlfile");
}

}  // namespace
}  // namespace kiln::test
