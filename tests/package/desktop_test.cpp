// SPDX-License-Identifier: GPL-3.0-or-later
// kilnmark-desktop install and remove against fixture data folders: the files
// it writes, what the desktop's validators and GIO make of them, the menu
// entry's command line, and a removal that leaves the folder as it was.
#include <gtest/gtest.h>

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "fixtures/package_fixture.h"
#include "fixtures/xdg_fixture.h"
#include "support/procfs.h"
#include "support/programfolder.h"
#include "support/runningprocess.h"
#include "support/scopedenv.h"
#include "support/spawn.h"
#include "support/waituntil.h"
#include "util/desktop/freedesktopregistry.h"

namespace kiln::test {
namespace {

const char* const kMetainfo = "metainfo/io.github.kilnmark.Kilnmark.metainfo.xml";

// Every file and folder below root with what a file holds ("/" for a folder).
using Tree = std::map<std::string, std::string>;
Tree Snapshot(const std::string& root) {
  Tree tree;
  if (!std::filesystem::exists(root)) return tree;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    const std::string name = std::filesystem::relative(entry.path(), root).string();
    tree[name] = entry.is_directory() ? "/" : ReadFile(entry.path().string());
  }
  return tree;
}

// The paths that differ between two snapshots, one a line; empty when none do.
std::string Differences(const Tree& before, const Tree& after) {
  std::string text;
  for (const auto& [path, content] : before) {
    const auto there = after.find(path);
    if (there == after.end()) {
      text += "gone: " + path + "\n";
    } else if (there->second != content) {
      text += "changed: " + path + "\n";
    }
  }
  for (const auto& [path, content] : after) {
    if (!before.count(path)) text += "new: " + path + "\n";
  }
  return text;
}

std::string EntryLine(const std::string& entryText, const std::string& key) {
  const auto at = entryText.find("\n" + key + "=");
  if (at == std::string::npos) return "";
  const auto end = entryText.find('\n', at + 1);
  return entryText.substr(at + 1, end - at - 1);
}

// Kilnmark laid out once per test program in a folder whose path holds a
// blank and a letter beyond ASCII, as a user might unpack it.
class DesktopTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new ScopedTempDir("kilnmark-desktop-");
    prefix_ = root_->Path() + "Zelt Märk/Kilnmark/";
    const CommandResult install = InstallPackage(prefix_);
    ASSERT_TRUE(install.exited && install.code == 0) << install.output;
  }
  static void TearDownTestSuite() {
    delete root_;
    root_ = nullptr;
  }
  void SetUp() override { work_ = std::make_unique<ScopedTempDir>("kilnmark-data-"); }

  // Runs kilnmark-desktop of a folder with the data folder given by XDG_DATA_HOME.
  static CommandResult Run(const std::vector<std::string>& args, const std::string& data,
                           const std::string& folder = prefix_) {
    std::vector<std::string> argv{folder + "kilnmark-desktop"};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunCommand(argv, {"XDG_DATA_HOME=" + data});
  }
  // A copy of the installed folder under another name.
  std::string CopyOfPackage(const std::string& name) const {
    const std::string folder = work_->Path() + name + "/";
    std::filesystem::copy(prefix_, folder, std::filesystem::copy_options::recursive);
    return folder;
  }

  static ScopedTempDir* root_;
  static std::string prefix_;
  std::unique_ptr<ScopedTempDir> work_;
};

ScopedTempDir* DesktopTest::root_ = nullptr;
std::string DesktopTest::prefix_;

// What a user's data folder may hold before Kilnmark comes.
struct StartingState {
  const char* name;
  void (*make)(const std::string& data);
};

void PrintTo(const StartingState& state, std::ostream* out) {
  *out << state.name;
}

void MakeNothing(const std::string&) {}

void MakeEmptyApplications(const std::string& data) {
  std::filesystem::create_directories(data + "applications");
}

// Another program's menu entry, file type and icon, their indexes up to date.
void MakeOtherProgram(const std::string& data) {
  std::filesystem::create_directories(data + "applications");
  WriteFile(data + "applications/other.desktop",
            "[Desktop Entry]\nType=Application\nName=Other\nExec=other %f\n"
            "MimeType=text/x-other;\n");
  std::filesystem::create_directories(data + "mime/packages");
  WriteFile(data + "mime/packages/other.xml",
            "<?xml version=\"1.0\"?>\n"
            "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
            "  <mime-type type=\"text/x-other\"><comment>Other</comment>"
            "<glob pattern=\"*.other\"/></mime-type>\n"
            "</mime-info>\n");
  std::filesystem::create_directories(data + "icons/hicolor/48x48/apps");
  std::filesystem::copy_file(KILN_SOURCE_DIR "/res/mainwindow/kilnmark48.png",
                             data + "icons/hicolor/48x48/apps/other.png");
  for (const std::vector<std::string>& refresh :
       {std::vector<std::string>{"update-desktop-database", "-q", data + "applications"},
        std::vector<std::string>{"update-mime-database", data + "mime"},
        std::vector<std::string>{"gtk-update-icon-cache", "-q", "-t", "-f",
                                 data + "icons/hicolor"}}) {
    const CommandResult made = RunCommand(refresh);
    ASSERT_TRUE(made.exited && made.code == 0) << refresh.front() << ": " << made.output;
  }
}

class DesktopStartTest : public DesktopTest, public ::testing::WithParamInterface<StartingState> {};

TEST_P(DesktopStartTest, InstallWritesValidFilesAndRemoveLeavesTheFolderAsItWas) {
  const std::string data = work_->Path() + "data/";
  std::filesystem::create_directories(data);
  GetParam().make(data);
  const Tree before = Snapshot(data);

  const CommandResult install = Run({"install"}, data);
  ASSERT_TRUE(install.exited && install.code == 0) << install.output;

  // The menu entry starts this folder's kilnmark with a map.
  const std::string entry = data + "applications/kilnmark.desktop";
  const std::string entryText = ReadFile(entry);
  EXPECT_EQ(EntryLine(entryText, "Exec"), "Exec=\"" + prefix_ + "kilnmark\" %f");
  EXPECT_EQ(EntryLine(entryText, "MimeType"), "MimeType=text/x-quake-map;");
  EXPECT_EQ(EntryLine(entryText, "Icon"), "Icon=kilnmark");
  const CommandResult entryCheck = RunCommand({"desktop-file-validate", entry});
  EXPECT_TRUE(entryCheck.exited && entryCheck.code == 0 && entryCheck.output.empty())
      << entryCheck.output;
  const CommandResult metainfoCheck =
      RunCommand({"appstreamcli", "validate", "--no-net", data + kMetainfo});
  EXPECT_TRUE(metainfoCheck.exited && metainfoCheck.code == 0) << metainfoCheck.output;

  // The other files are the package's own, the icons at every size.
  std::vector<std::string> copies{kMetainfo, "mime/packages/kilnmark.xml",
                                  "icons/hicolor/scalable/apps/kilnmark.svg"};
  for (const char* size : {"16x16", "32x32", "48x48", "64x64", "128x128", "256x256"}) {
    copies.push_back(std::string("icons/hicolor/") + size + "/apps/kilnmark.png");
  }
  for (const auto& file : copies) {
    EXPECT_TRUE(Exists(data + file)) << file;
    EXPECT_EQ(ReadFile(data + file), ReadFile(prefix_ + "share/" + file)) << file;
  }
  // The desktop's indexes know them.
  EXPECT_TRUE(Contains(ReadFile(data + "applications/mimeinfo.cache"),
                       "text/x-quake-map=kilnmark.desktop;"));
  EXPECT_TRUE(Exists(data + "mime/text/x-quake-map.xml"));
  if (Exists(data + "icons/hicolor/icon-theme.cache")) {
    EXPECT_TRUE(Contains(ReadFile(data + "icons/hicolor/icon-theme.cache"), "kilnmark"));
  }

  const CommandResult remove = Run({"remove"}, data);
  ASSERT_TRUE(remove.exited && remove.code == 0) << remove.output;
  EXPECT_EQ(Differences(before, Snapshot(data)), "");
}

INSTANTIATE_TEST_SUITE_P(
    States, DesktopStartTest,
    ::testing::Values(StartingState{"an empty data folder", MakeNothing},
                      StartingState{"an empty applications folder", MakeEmptyApplications},
                      StartingState{"another program's entry, type and icon", MakeOtherProgram}),
    [](const auto& param) { return "state" + std::to_string(param.index); });

TEST_F(DesktopTest, OneRemoveUndoesTwoInstallsFromDifferentFolders) {
  const std::string data = work_->Path() + "data/";
  const std::string moved = CopyOfPackage("moved");
  ASSERT_TRUE(Run({"install"}, data).code == 0);
  const CommandResult second = Run({"install"}, data, moved);
  ASSERT_TRUE(second.exited && second.code == 0) << second.output;
  // The later install names its own folder.
  EXPECT_EQ(EntryLine(ReadFile(data + "applications/kilnmark.desktop"), "Exec"),
            "Exec=\"" + moved + "kilnmark\" %f");
  const CommandResult remove = Run({"remove"}, data);
  ASSERT_TRUE(remove.exited && remove.code == 0) << remove.output;
  EXPECT_EQ(Differences({}, Snapshot(data)), "");
}

// Another program that comes after Kilnmark keeps its indexes when Kilnmark goes.
TEST_F(DesktopTest, RemoveKeepsWhatAnotherProgramAddedMeanwhile) {
  const std::string data = work_->Path() + "data/";
  ASSERT_TRUE(Run({"install"}, data).code == 0);
  MakeOtherProgram(data);
  const CommandResult remove = Run({"remove"}, data);
  ASSERT_TRUE(remove.exited && remove.code == 0) << remove.output;

  const Tree after = Snapshot(data);
  EXPECT_EQ(after.count("applications/kilnmark.desktop"), 0u);
  EXPECT_TRUE(
      Contains(ReadFile(data + "applications/mimeinfo.cache"), "text/x-other=other.desktop;"));
  EXPECT_FALSE(Contains(ReadFile(data + "applications/mimeinfo.cache"), "kilnmark"));
  EXPECT_TRUE(Exists(data + "mime/text/x-other.xml"));
  EXPECT_FALSE(Exists(data + "mime/text/x-quake-map.xml"));
  EXPECT_TRUE(Contains(ReadFile(data + "mime/globs2"), "text/x-other:*.other"));
  EXPECT_TRUE(Exists(data + "mime/mime.cache"));
}

TEST_F(DesktopTest, DataFolderIsXdgDataHomeWhenAbsoluteAndTheHomeOneOtherwise) {
  struct Case {
    const char* xdgDataHome;  // nullptr: unset
    bool used;
  } const cases[] = {{"absolute", true}, {nullptr, false}, {"relative/share", false}};
  for (const auto& c : cases) {
    const std::string home = work_->Path() + "home/";
    const std::string absolute = work_->Path() + "absolute/";
    std::vector<std::string> env{"HOME=" + home};
    if (!c.xdgDataHome) {
      env.emplace_back("XDG_DATA_HOME");
    } else if (std::string(c.xdgDataHome) == "absolute") {
      env.push_back("XDG_DATA_HOME=" + absolute);
    } else {
      env.push_back(std::string("XDG_DATA_HOME=") + c.xdgDataHome);
    }
    const std::string expected = c.used ? absolute : home + ".local/share/";
    const std::string label = c.xdgDataHome ? c.xdgDataHome : "unset";

    const CommandResult install = RunCommand({prefix_ + "kilnmark-desktop", "install"}, env);
    ASSERT_TRUE(install.exited && install.code == 0) << label << ": " << install.output;
    EXPECT_TRUE(Exists(expected + "applications/kilnmark.desktop")) << label;
    EXPECT_FALSE(Exists("relative")) << label;  // never below the working folder
    const CommandResult remove = RunCommand({prefix_ + "kilnmark-desktop", "remove"}, env);
    ASSERT_TRUE(remove.exited && remove.code == 0) << label << ": " << remove.output;
    EXPECT_FALSE(Exists(expected + "applications/kilnmark.desktop")) << label;
    RemoveTree(home);
    RemoveTree(absolute);
  }
}

TEST_F(DesktopTest, WrongUseIsToldAndChangesNothing) {
  const std::string data = work_->Path() + "data/";
  const std::string withoutProgram = CopyOfPackage("without program");
  std::filesystem::remove(withoutProgram + "kilnmark");
  struct Case {
    std::vector<std::string> args;
    std::string folder;
    int code;
    std::string message;
  } const cases[] = {
      {{}, prefix_, 2, "Usage: kilnmark-desktop install|remove"},
      {{"instal"}, prefix_, 2, "Usage: kilnmark-desktop install|remove"},
      {{"install", "now"}, prefix_, 1, "kilnmark-desktop: install takes no more arguments"},
      {{"install"},
       withoutProgram,
       1,
       "kilnmark-desktop: there is no kilnmark program in " +
           withoutProgram.substr(0, withoutProgram.size() - 1)},
      // Names no desktop entry can hold.
      {{"install"}, CopyOfPackage("line\nbreak"), 1, "holds a control character"},
      {{"install"}, CopyOfPackage("bad \xff byte"), 1, "is not UTF-8 text"},
      // GLib looks for the program before it undoes the entry's "%%".
      {{"install"}, CopyOfPackage("100% sure"), 1, "holds a %"},
  };
  for (const auto& c : cases) {
    const CommandResult result = Run(c.args, data, c.folder);
    EXPECT_TRUE(result.exited) << c.message;
    EXPECT_EQ(result.code, c.code) << c.message;
    EXPECT_TRUE(Contains(result.output, c.message)) << result.output;
    EXPECT_FALSE(Exists(data)) << c.message;
  }
}

// Runs the application's command with the map, as a desktop does; takes the
// application over. Empty when it started, else why not.
std::string Launch(GAppInfo* app, const std::string& map) {
  if (!app) return "GIO has no such application";
  GFile* file = g_file_new_for_path(map.c_str());
  GList* files = g_list_append(nullptr, file);
  GError* error = nullptr;
  std::string why;
  if (!g_app_info_launch(app, files, nullptr, &error)) why = error ? error->message : "not started";
  if (error) g_error_free(error);
  g_list_free(files);
  g_object_unref(file);
  g_object_unref(app);
  return why;
}

// GIO reads the menu entry file itself, as a desktop does.
std::string LaunchEntry(const std::string& entry, const std::string& map) {
  return Launch(reinterpret_cast<GAppInfo*>(g_desktop_app_info_new_from_filename(entry.c_str())),
                map);
}

TEST_F(DesktopTest, EntryStartsTheKilnmarkOfItsFolderWhateverItsName) {
  const std::string map = work_->Path() + "castle.map";
  WriteFile(map, "{\n\"classname\" \"worldspawn\"\n}\n");
  const char* const names[] = {"Zelt Märk",        "it's",        "say \"hi\"",
                               "$HOME and `date`", "back\\slash", "semi;colon #hash"};
  int index = 0;
  for (const char* name : names) {
    const std::string folder = CopyOfPackage(name);
    const std::string record = work_->Path() + "record" + std::to_string(index);
    const std::string data = work_->Path() + "data" + std::to_string(index++) + "/";
    // A kilnmark that writes down how it was started.
    WriteFile(folder + "kilnmark", "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '" + record +
                                       ".new'\nmv '" + record + ".new' '" + record + "'\n");
    const CommandResult install = Run({"install"}, data, folder);
    ASSERT_TRUE(install.exited && install.code == 0) << name << ": " << install.output;
    const std::string entry = data + "applications/kilnmark.desktop";
    const CommandResult check = RunCommand({"desktop-file-validate", entry});
    EXPECT_TRUE(check.exited && check.code == 0 && check.output.empty()) << name << check.output;

    ASSERT_EQ(LaunchEntry(entry, map), "") << name;
    ASSERT_TRUE(WaitUntil([&] { return Exists(record); })) << name;
    EXPECT_EQ(ReadFile(record), folder + "kilnmark\n" + map + "\n") << name;
  }
}

// The desktop's view of map files once Kilnmark is installed: GLib and Qt
// read the XDG folders once per process, so one fixture and one install
// serve every test of this suite.
class DesktopLookupTest : public DesktopTest {
 protected:
  static void SetUpTestSuite() {
    DesktopTest::SetUpTestSuite();
    xdg_ = new XdgFixture;
    // A text editor the user chose for plain text.
    editor_ = xdg_->AddRecordingProgram("editor");
    xdg_->AddDefaultApplication("kilnmark-test-editor", ExecWord(editor_) + " %F", {"text/plain"});
    const CommandResult install = RunCommand({prefix_ + "kilnmark-desktop", "install"});
    ASSERT_TRUE(install.exited && install.code == 0) << install.output;
  }
  static void TearDownTestSuite() {
    delete xdg_;
    xdg_ = nullptr;
    DesktopTest::TearDownTestSuite();
  }

  static std::string DefaultFor(const char* mimeType) {
    GAppInfo* app = g_app_info_get_default_for_type(mimeType, FALSE);
    if (!app) return "";
    const std::string id = g_app_info_get_id(app);
    g_object_unref(app);
    return id;
  }

  static XdgFixture* xdg_;
  static std::string editor_;
};

XdgFixture* DesktopLookupTest::xdg_ = nullptr;
std::string DesktopLookupTest::editor_;

TEST_F(DesktopLookupTest, QuakeMapsAreToldFromOtherFilesByTheirFirstLines) {
  const std::string worldspawn = "\"classname\" \"worldspawn\"\n\"wad\" \"gfx.wad\"\n}\n";
  struct Case {
    const char* name;
    std::string content;
    const char* type;
  } const cases[] = {
      {"castle.map", "{\n" + worldspawn, "text/x-quake-map"},
      {"e1m1.map", "// Game: Quake\n// Format: Standard\n// entity 0\n{\n" + worldspawn,
       "text/x-quake-map"},
      {"notes.map", "Remember the lights in the crypt.\n", "text/plain"},
      {"other.map", "{\n\"name\" \"not a level\"\n}\n", "text/plain"},
      // "classname" only after the first kilobytes.
      {"late.map", "{\n" + std::string(5000, ' ') + worldspawn, "text/plain"},
      // A map's first lines under another file type's name keep that type.
      {"castle.txt", "{\n" + worldspawn, "text/plain"},
  };
  for (const auto& c : cases) {
    const std::string path = work_->Path() + c.name;
    WriteFile(path, c.content);
    gboolean uncertain = FALSE;
    gchar* type =
        g_content_type_guess(path.c_str(), reinterpret_cast<const guchar*>(c.content.data()),
                             c.content.size(), &uncertain);
    EXPECT_STREQ(type, c.type) << c.name;
    g_free(type);
  }
}

TEST_F(DesktopLookupTest, KilnmarkHandlesQuakeMapsAndPlainTextKeepsItsEditor) {
  EXPECT_EQ(DefaultFor("text/x-quake-map"), "kilnmark.desktop");
  EXPECT_EQ(DefaultFor("text/plain"), "kilnmark-test-editor.desktop");

  // Kilnmark's own lookup sees the type and its command line.
  FreedesktopRegistry registry;
  ASSERT_TRUE(registry.OpenKey("text/x-quake-map"));
  EXPECT_EQ(registry.ReadString(""), "Quake map source");
  ASSERT_TRUE(registry.OpenKey("shell\\open\\command"));
  EXPECT_EQ(registry.ReadString(""), "\"" + prefix_ + "kilnmark\" %f");
}

TEST_F(DesktopLookupTest, OpeningAMapStartsTheInstalledKilnmarkWithIt) {
  WriteFile(prefix_ + "kilnmark.INI", "[Preferences]\r\nCurrentMap=old.map\r\n");
  std::filesystem::create_directories(work_->Path() + "maps");
  const std::string map = work_->Path() + "maps/castle.map";
  WriteFile(map, "{\n\"classname\" \"worldspawn\"\n}\n");

  ASSERT_EQ(Launch(g_app_info_get_default_for_type("text/x-quake-map", FALSE), map), "");

  // The installed kilnmark runs; once it watches for SIGTERM, that ends it
  // the way a session's end does, and it stores the map it was given.
  const std::string program = prefix_ + "kilnmark";
  std::vector<pid_t> running;
  const bool up = WaitUntil([&] {
    running = ProcessesRunning(program);
    return running.size() == 1 && CatchesSignal(running.front(), SIGTERM);
  });
  for (const pid_t pid : running) kill(pid, SIGTERM);
  ASSERT_TRUE(up) << running.size() << " processes run " << program;
  EXPECT_TRUE(WaitUntilNotRunning(program));
  EXPECT_TRUE(Contains(ReadFile(prefix_ + "kilnmark.INI"), "CurrentMap=" + map + "\r\n"))
      << ReadFile(prefix_ + "kilnmark.INI");
}

}  // namespace
}  // namespace kiln::test
