// The freedesktop view of file types against fixture XDG folders: the
// system's MIME database, and applications registered by the test alone.
#include <gtest/gtest.h>

#include <QMimeDatabase>
#include <string>

#include "fixtures/xdg_fixture.h"
#include "util/association.h"
#include "util/freedesktopregistry.h"

namespace kiln::test {
namespace {

std::string Comment(const char* mimeType) {
  return QMimeDatabase().mimeTypeForName(mimeType).comment().toStdString();
}

class FreedesktopRegistryTest : public ::testing::Test {
 protected:
  // GLib and Qt read the XDG folders once per process: one fixture for all.
  static void SetUpTestSuite() {
    xdg_ = new XdgFixture;
    viewer_ = xdg_->AddRecordingProgram("viewer");
    browser_ = xdg_->AddRecordingProgram("browser");
    xdg_->AddDefaultApplication("kilnmark-test-viewer", viewer_ + " %F", {"text/plain"});
    xdg_->AddDefaultApplication("kilnmark-test-browser", browser_ + " --new-window %U",
                                {"text/html"});
  }
  static void TearDownTestSuite() {
    delete xdg_;
    xdg_ = nullptr;
  }
  void SetUp() override { SetRegistryFactory({}); }  // the real backend

  static XdgFixture* xdg_;
  static std::string viewer_;
  static std::string browser_;
};

XdgFixture* FreedesktopRegistryTest::xdg_ = nullptr;
std::string FreedesktopRegistryTest::viewer_;
std::string FreedesktopRegistryTest::browser_;

TEST_F(FreedesktopRegistryTest, DefaultApplicationsGiveTheirProgramAndABlank) {
  EXPECT_EQ(AssociatedProgram("txt"), viewer_ + " ");
  EXPECT_EQ(AssociatedProgram("TXT "), viewer_ + " ");
  EXPECT_EQ(AssociatedProgram("htm"), browser_ + " ");
  EXPECT_EQ(AssociatedProgram("html"), browser_ + " ");
}

TEST_F(FreedesktopRegistryTest, LookupGivesDescriptionAndWholeCommand) {
  struct {
    const char* key;
    TRegistryInfo expected;
  } const cases[] = {
      {".txt", {Comment("text/plain"), viewer_ + " %F"}},
      {".htm", {Comment("text/html"), browser_ + " --new-window %U"}},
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
  EXPECT_EQ(view.ReadString(""), viewer_ + " %F");
}

}  // namespace
}  // namespace kiln::test
