// SPDX-License-Identifier: GPL-3.0-or-later
// The freedesktop view of file types against fixture XDG folders: the
// system's MIME database, and applications registered by the test alone.
#include <gtest/gtest.h>

#include <QMimeDatabase>
#include <cstdlib>
#include <string>
#include <vector>

#include "fixtures/xdg_fixture.h"
#include "seams/registryseam.h"
#include "support/programfolder.h"
#include "support/scripteddialogs.h"
#include "util/base/paths.h"
#include "util/base/programpath.h"
#include "util/desktop/association.h"
#include "util/desktop/freedesktopregistry.h"
#include "util/process/process.h"

namespace kiln::test {
namespace {

std::string Comment(const char* mimeType) {
  return QMimeDatabase().mimeTypeForName(mimeType).comment().toStdString();
}

std::string Opener() {
  return CommandWord(ProgramFolder() + kOpenerName);
}

class FreedesktopRegistryTest : public ::testing::Test {
 protected:
  // GLib and Qt read the XDG folders once per process: one fixture for all.
  // Every program lies in a folder with a blank and a non-ASCII letter, so
  // an entry names it quoted; the plain one is found by name along PATH.
  static void SetUpTestSuite() {
    xdg_ = new XdgFixture;
    viewer_ = xdg_->AddRecordingProgram("viewer");
    browser_ = xdg_->AddRecordingProgram("browser");
    plain_ = xdg_->AddRecordingProgram("kilnmark-plain-viewer");
    // GIO checks an entry's program when it first reads the entries, so
    // PATH holds it for the whole process.
    const char* path = std::getenv("PATH");
    setenv("PATH", (ExtractFilePath(plain_) + ":" + (path ? path : "")).c_str(), 1);
    xdg_->AddDefaultApplication("kilnmark-test-viewer", ViewerExec(), {"text/plain"});
    xdg_->AddDefaultApplication("kilnmark-test-browser", BrowserExec(), {"text/html"});
    xdg_->AddDefaultApplication("kilnmark-test-plain", "kilnmark-plain-viewer %f", {"text/csv"});
  }
  static void TearDownTestSuite() {
    delete xdg_;
    xdg_ = nullptr;
  }
  void SetUp() override {
    UseRegistry({});  // the real backend
    InstallOpener(folder_.Dir());
    for (const auto* program : {&viewer_, &browser_, &plain_}) WriteFile(RecordPath(*program), "");
  }

  // A quoted program path, and a program behind a wrapper.
  static std::string ViewerExec() { return ExecWord(viewer_) + " %F"; }
  static std::string BrowserExec() {
    return "env KILNMARK_WRAPPED=1 " + ExecWord(browser_) + " --new-window %U";
  }

  static XdgFixture* xdg_;
  static std::string viewer_;
  static std::string browser_;
  static std::string plain_;
  TempProgramFolder folder_;
  ScriptedDialogs dialogs_;
};

XdgFixture* FreedesktopRegistryTest::xdg_ = nullptr;
std::string FreedesktopRegistryTest::viewer_;
std::string FreedesktopRegistryTest::browser_;
std::string FreedesktopRegistryTest::plain_;

TEST_F(FreedesktopRegistryTest, EveryFormOfEntryGivesAProgramThatStartsOnTheFile) {
  const std::string trace = folder_.Path("castle é.pts");
  const std::string address = "https://www.example.com/maps/";
  const struct {
    const char* what;
    std::string extension;
    std::string program;  // what AssociatedProgram answers
    std::string argument;
    std::string recorder;
    std::vector<std::string> recorded;
  } cases[] = {
      {"plain: the program and a blank", "csv", "kilnmark-plain-viewer ", trace, plain_, {trace}},
      {"quoted program path: the launcher",
       "txt",
       Opener() + " " + CommandWord(ViewerExec()) + " ",
       trace,
       viewer_,
       {trace}},
      {"a wrapper before the program: the launcher",
       "htm",
       Opener() + " " + CommandWord(BrowserExec()) + " ",
       address,
       browser_,
       {"--new-window", address}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string program = AssociatedProgram(c.extension);
    EXPECT_EQ(program, c.program);
    // As the callers do: a blank and the file as one word.
    EXPECT_EQ(LaunchProgram(program + " " + CommandWord(c.argument), SW_SHOWNORMAL),
              kLaunchStarted);
    EXPECT_EQ(WaitForRecordedRuns(c.recorder, 1),
              std::vector<std::vector<std::string>>{c.recorded});
  }
  EXPECT_TRUE(dialogs_.messages.empty());
}

TEST_F(FreedesktopRegistryTest, CaseAndTrailingBlanksOfTheExtensionDoNotMatter) {
  for (const char* extension : {"txt", "TXT ", "txt\t"}) {
    EXPECT_EQ(AssociatedProgram(extension), Opener() + " " + CommandWord(ViewerExec()) + " ")
        << extension;
  }
  EXPECT_EQ(AssociatedProgram("html"), AssociatedProgram("htm"));
}

TEST_F(FreedesktopRegistryTest, LookupGivesDescriptionAndWholeCommand) {
  struct {
    const char* key;
    TRegistryInfo expected;
  } const cases[] = {
      // The entry's name beside its command; none of them runs in a terminal.
      {".txt", {Comment("text/plain"), ViewerExec(), false, "kilnmark-test-viewer"}},
      {".htm", {Comment("text/html"), BrowserExec(), false, "kilnmark-test-browser"}},
      {".csv", {Comment("text/csv"), "kilnmark-plain-viewer %f", false, "kilnmark-test-plain"}},
      // A known type without a default application: its description, no command.
      {".png", {Comment("image/png"), ""}},
      // No type at all: the walk empties the record.
      {".kilnmark-no-such-type", {"", ""}},
  };
  for (const auto& c : cases) {
    TRegistryInfo info{"on entry", "on entry"};
    LookupAssociation(c.key, info);
    EXPECT_EQ(info, c.expected) << c.key;
  }
  EXPECT_FALSE(Comment("image/png").empty());
}

TEST_F(FreedesktopRegistryTest, NoUsableRegistrationGivesEmptyText) {
  for (const char* extension : {"png", "kilnmark-no-such-type", "", " txt", ".txt"}) {
    EXPECT_EQ(AssociatedProgram(extension), "") << "'" << extension << "'";
  }
}

TEST_F(FreedesktopRegistryTest, ViewLaysOutTypesAsRegistryKeys) {
  FreedesktopRegistry view;
  EXPECT_TRUE(view.KeyExists(".TXT"));
  EXPECT_FALSE(view.KeyExists(".txt\\shell"));
  EXPECT_TRUE(view.KeyExists("TEXT/PLAIN\\Shell\\Open\\Command"));
  EXPECT_TRUE(view.KeyExists("image/png"));
  EXPECT_FALSE(view.KeyExists("image/png\\shell"));
  EXPECT_FALSE(view.KeyExists("no/such-type"));
  EXPECT_FALSE(view.KeyExists(".kilnmark-no-such-type"));
  EXPECT_FALSE(view.KeyExists("..txt"));  // an extension never starts with a dot

  ASSERT_TRUE(view.OpenKey(".txt"));
  EXPECT_EQ(view.ReadString(""), "text/plain");
  EXPECT_EQ(view.ReadString("content type"), "text/plain");
  EXPECT_EQ(view.ReadString("other"), "");
  EXPECT_FALSE(view.KeyExists("shell"));
  EXPECT_FALSE(view.OpenKey("shell"));
  EXPECT_EQ(view.ReadString(""), "text/plain");  // a failed open keeps the open key
  EXPECT_TRUE(view.QueryInfo());

  view.CloseKey();
  ASSERT_TRUE(view.OpenKey("text/plain"));
  EXPECT_EQ(view.ReadString(""), Comment("text/plain"));
  ASSERT_TRUE(view.OpenKey("shell"));
  EXPECT_FALSE(view.KeyExists("print"));
  ASSERT_TRUE(view.OpenKey("open\\command"));
  EXPECT_TRUE(view.QueryInfo());
  EXPECT_EQ(view.ReadString(""), ViewerExec());
}

}  // namespace
}  // namespace kiln::test
