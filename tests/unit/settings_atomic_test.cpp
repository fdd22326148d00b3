// SPDX-License-Identifier: GPL-3.0-or-later
// How a write replaces the settings file: whole or not at all, never torn,
// never leaving the old text damaged when the file or its folder refuses it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "support/bindmount.h"
#include "support/programfolder.h"
#include "support/replacewatch.h"
#include "support/tinytmpfs.h"
#include "util/base/errors.h"
#include "util/base/paths.h"
#include "util/base/programpath.h"
#include "util/settings/settings.h"

namespace kiln::test {
namespace {

namespace fs = std::filesystem;

std::set<std::string> Listing(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
  return names;
}

// Runs a write that must fail, and checks the exact message.
void ExpectWriteFails(const std::string& settingsPath, const std::string& value = "True") {
  try {
    WriteSetting(kPreferences, "RunQBSP", value);
    ADD_FAILURE() << "write to " << settingsPath << " did not fail";
  } catch (const InOutError& e) {
    EXPECT_EQ(std::string(e.what()), "Unable to write to " + settingsPath);
  }
}

class SettingsAtomicTest : public ::testing::Test {
 protected:
  TempProgramFolder folder_;
};

// Something that is no writable file stands where the settings file goes.
TEST_F(SettingsAtomicTest, UnwritableSettingsFileFailsAndStaysAsItWas) {
  using Step = std::function<void(const TempProgramFolder&)>;
  struct Case {
    const char* name;
    Step setup;
    Step after = [](const TempProgramFolder&) {};  // what must still hold afterwards
  };
  const std::vector<Case> cases = {
      {"a folder in its place",
       [](const TempProgramFolder& f) {
         fs::create_directory(f.SettingsFile());
         WriteFile(f.SettingsFile() + "/inside.txt", "keep me");
       },
       [](const TempProgramFolder& f) {
         EXPECT_TRUE(fs::is_directory(f.SettingsFile()));
         EXPECT_EQ(ReadFile(f.SettingsFile() + "/inside.txt"), "keep me");
       }},
      {"a link to a folder",
       [](const TempProgramFolder& f) {
         fs::create_directory(f.Path("elsewhere"));
         fs::create_symlink("elsewhere", f.SettingsFile());
       },
       [](const TempProgramFolder& f) {
         EXPECT_TRUE(fs::is_symlink(f.SettingsFile()));
         EXPECT_TRUE(fs::is_empty(f.Path("elsewhere")));
       }},
      // Nobody writes to the pipe: reading must not wait for a writer.
      {"a link to a pipe",
       [](const TempProgramFolder& f) {
         ASSERT_EQ(mkfifo(f.Path("pipe").c_str(), 0600), 0);
         fs::create_symlink("pipe", f.SettingsFile());
       },
       [](const TempProgramFolder& f) {
         EXPECT_TRUE(fs::is_symlink(f.SettingsFile()));
         EXPECT_TRUE(fs::is_fifo(f.Path("pipe")));
       }},
      {"a loop of links",
       [](const TempProgramFolder& f) { fs::create_symlink("kilnmark.INI", f.SettingsFile()); },
       [](const TempProgramFolder& f) {
         EXPECT_EQ(fs::read_symlink(f.SettingsFile()), "kilnmark.INI");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RemoveTree(folder_.SettingsFile());
    c.setup(folder_);
    const auto before = Listing(folder_.Dir());
    ExpectWriteFails(folder_.SettingsFile());
    EXPECT_EQ(Listing(folder_.Dir()), before) << "nothing added, nothing removed";
    EXPECT_EQ(ReadSetting(kPreferences, "RunQBSP", "default"), "default");
    c.after(folder_);
  }
}

// Permission bits do not stop root, so this runs in a child that is an
// ordinary user (nobody) when the tests run as root.
TEST(SettingsReadOnlyFileTest, AFileItsOwnerMadeReadOnlyIsNotReplacedAWritableOneIsWritten) {
  char base[] = "/tmp/kilnmark-readonly-XXXXXX";
  ASSERT_NE(mkdtemp(base), nullptr);
  const std::string dir = std::string(base) + "/";
  constexpr uid_t kNobody = 65534;
  if (geteuid() == 0) {
    ASSERT_EQ(chown(base, kNobody, kNobody), 0);
  }
  const std::string original = "[Preferences]\r\nRunQBSP=False\r\n";
  // A folder the user may not add to, holding a settings file that is his:
  // made by root, so no permission bits need changing afterwards.
  const std::string locked = dir + "locked/";
  const bool withLocked = geteuid() == 0;
  if (withLocked) {
    ASSERT_EQ(mkdir(locked.c_str(), 0555), 0);
    const int fd = open((locked + "kilnmark.INI").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, original.data(), original.size()), static_cast<ssize_t>(original.size()));
    ASSERT_EQ(fchown(fd, kNobody, kNobody), 0);
    close(fd);
  }

  // Exit codes say which check failed; 0: all held.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(10);
    if (geteuid() == 0) _exit(11);
    for (const char* name : {"writable", "readonly"}) {
      const std::string folder = dir + name + "/";
      if (mkdir(folder.c_str(), 0700) != 0) _exit(12);
      const bool readOnly = std::string(name) == "readonly";
      const int fd = open((folder + "kilnmark.INI").c_str(), O_WRONLY | O_CREAT | O_EXCL,
                          readOnly ? 0444 : 0644);
      if (fd < 0 ||
          write(fd, original.data(), original.size()) != static_cast<ssize_t>(original.size())) {
        _exit(13);
      }
      close(fd);
      OverrideProgramPath(folder + "kilnmark");
      bool failed = false;
      try {
        WriteSetting(kPreferences, "RunQBSP", "True");
      } catch (const InOutError& e) {
        failed = std::string(e.what()) == "Unable to write to " + folder + "kilnmark.INI";
        if (!failed) _exit(14);
      }
      if (failed != readOnly) _exit(readOnly ? 15 : 16);
      const std::string now = ReadSetting(kPreferences, "RunQBSP", "");
      if (now != (readOnly ? "False" : "True")) _exit(readOnly ? 17 : 18);
    }
    if (withLocked) {
      OverrideProgramPath(locked + "kilnmark");
      try {
        WriteSetting(kPreferences, "RunQBSP", "True");
      } catch (const InOutError&) {
        _exit(19);
      }
      if (ReadSetting(kPreferences, "RunQBSP", "") != "True") _exit(20);
      if (Listing(locked) != std::set<std::string>{"kilnmark.INI"}) _exit(21);
    }
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  std::error_code ignored;
  fs::remove_all(base, ignored);
  ASSERT_TRUE(WIFEXITED(status));
  // 15: the read-only file was replaced; 16: the writable one was refused;
  // 19: the writable one in the locked folder was refused.
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

class SettingsOnTinyTmpfsTest : public SettingsAtomicTest {
 protected:
  void SetUp() override {
    fs::create_directory(mountDir_);
    tmpfs_ = std::make_unique<TinyTmpfs>(mountDir_);
    if (!tmpfs_->Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << tmpfs_->Problem();
    OverrideProgramPath(mountDir_ + "kilnmark");
  }
  void TearDown() override { OverrideProgramPath(folder_.Path("kilnmark")); }

  const std::string mountDir_ = folder_.Path("mnt/");
  const std::string settings_ = mountDir_ + "kilnmark.INI";
  const std::string original_ = "[Preferences]\r\nRunQBSP=False\r\n";
  std::unique_ptr<TinyTmpfs> tmpfs_;
};

TEST_F(SettingsOnTinyTmpfsTest, ReadOnlyFolderFailsAndChangesNothing) {
  struct Case {
    const char* name;
    bool withFile;
  };
  const Case cases[] = {{"the file exists", true}, {"no file yet", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TinyTmpfs disk(mountDir_);  // a fresh one per row, over the fixture's
    ASSERT_TRUE(disk.Mounted()) << disk.Problem();
    if (c.withFile) WriteFile(settings_, original_);
    ASSERT_TRUE(disk.MakeReadOnly());
    ExpectWriteFails(settings_);
    if (c.withFile) {
      EXPECT_EQ(ReadFile(settings_), original_);
      EXPECT_EQ(Listing(mountDir_), std::set<std::string>{"kilnmark.INI"});
    } else {
      EXPECT_TRUE(Listing(mountDir_).empty());
    }
  }
}

ino_t Inode(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// A writable settings file where no temporary file can be made beside it, or
// where no rename can replace it (a file mounted into place, as a container
// does): the write goes into the file itself.
TEST_F(SettingsOnTinyTmpfsTest, WritableFileThatCannotBeReplacedIsWrittenInPlace) {
  struct Case {
    const char* name;
    bool readOnlyFolder;  // else the file is mounted into the writable program folder
  };
  const Case cases[] = {{"folder is read-only", true}, {"file is a mount point", false}};
  const std::string source = folder_.Path("real.INI");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TinyTmpfs disk(mountDir_);
    ASSERT_TRUE(disk.Mounted()) << disk.Problem();
    const std::string target = c.readOnlyFolder ? settings_ : folder_.SettingsFile();
    if (!c.readOnlyFolder) OverrideProgramPath(folder_.Path("kilnmark"));
    WriteFile(target, "");  // the place the file is mounted on
    ASSERT_TRUE(!c.readOnlyFolder || disk.MakeReadOnly());
    WriteFile(source, original_ + "; kept\r\n");
    const BindMount bind(source, target);
    if (!bind.Mounted()) GTEST_SKIP() << "cannot bind-mount here: " << bind.Problem();
    const auto before = Listing(ExtractFilePath(target));
    const ino_t inode = Inode(source);

    WriteSettings({{kPreferences, "RunQBSP", "True"}, {kPositions, "MainForm", "2"}});

    EXPECT_EQ(ReadFile(source),
              "[Preferences]\r\nRunQBSP=True\r\n; kept\r\n\r\n[Positions]\r\nMainForm=2\r\n");
    EXPECT_EQ(Inode(source), inode) << "written in place, not replaced";
    EXPECT_EQ(Listing(ExtractFilePath(target)), before) << "no temporary file left";
    // Shorter than before: the rest of the old text must not stay behind.
    WriteSetting(kPositions, "MainForm", "");
    WriteSetting(kPreferences, "RunQBSP", "");
    EXPECT_EQ(ReadFile(source),
              "[Preferences]\r\nRunQBSP=\r\n; kept\r\n\r\n[Positions]\r\nMainForm=\r\n");
    OverrideProgramPath(mountDir_ + "kilnmark");
  }
}

// In place, a full disk must refuse the write before any byte of the old text changes.
TEST_F(SettingsOnTinyTmpfsTest, InPlaceWriteOnAFullDiskKeepsTheOldText) {
  const std::string fullDir = folder_.Path("full/");
  fs::create_directory(fullDir);
  TinyTmpfs full(fullDir);
  ASSERT_TRUE(full.Mounted()) << full.Problem();
  const std::string source = fullDir + "real.INI";
  WriteFile(source, original_);
  ASSERT_TRUE(full.Fill());
  WriteFile(settings_, "");
  ASSERT_TRUE(tmpfs_->MakeReadOnly());
  const BindMount bind(source, settings_);
  if (!bind.Mounted()) GTEST_SKIP() << "cannot bind-mount here: " << bind.Problem();
  ExpectWriteFails(settings_, std::string(64 * 1024, 'x'));
  EXPECT_EQ(ReadFile(source), original_);
}

TEST_F(SettingsOnTinyTmpfsTest, FullFileSystemFailsAndKeepsTheOldText) {
  WriteFile(settings_, original_);
  ExpectWriteFails(settings_, std::string(64 * 1024, 'x'));
  EXPECT_EQ(ReadFile(settings_), original_);
  EXPECT_EQ(Listing(mountDir_), std::set<std::string>{"kilnmark.INI"}) << "temp file left behind";
  // The failed attempt gave its space back.
  WriteSetting(kPreferences, "RunQBSP", "True");
  EXPECT_EQ(ReadFile(settings_), "[Preferences]\r\nRunQBSP=True\r\n");
}

TEST_F(SettingsAtomicTest, LinkedSettingsFileIsWrittenThroughToItsTarget) {
  struct Case {
    const char* name;
    std::string link;    // what the link holds
    std::string target;  // the file it reaches
    bool targetExists;
  };
  fs::create_directory(folder_.Path("real"));
  const std::vector<Case> cases = {
      {"relative", "real/settings.ini", folder_.Path("real/settings.ini"), true},
      {"absolute", folder_.Path("real/abs.ini"), folder_.Path("real/abs.ini"), true},
      {"dangling", "real/new.ini", folder_.Path("real/new.ini"), false},
      {"link to a link", "real/hop", folder_.Path("real/last.ini"), true},
  };
  fs::create_symlink("last.ini", folder_.Path("real/hop"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RemoveTree(folder_.SettingsFile());
    if (c.targetExists) WriteFile(c.target, "; mine\r\n");
    fs::create_symlink(c.link, folder_.SettingsFile());
    WriteSetting(kPreferences, "CurrentMap", "castle.map");
    EXPECT_TRUE(fs::is_symlink(folder_.SettingsFile()));
    EXPECT_EQ(ReadFile(c.target), std::string(c.targetExists ? "; mine\r\n\r\n" : "") +
                                      "[Preferences]\r\nCurrentMap=castle.map\r\n");
    EXPECT_EQ(ReadSetting(kPreferences, "CurrentMap", ""), "castle.map");
  }
  EXPECT_EQ(Listing(folder_.Path("real")),
            (std::set<std::string>{"settings.ini", "abs.ini", "new.ini", "hop", "last.ini"}));
}

TEST_F(SettingsAtomicTest, ReplacementKeepsTheFileModeAndLeavesNoTempFile) {
  const mode_t oldMask = umask(022);
  WriteSetting(kPreferences, "RunQBSP", "True");
  EXPECT_EQ(fs::status(folder_.SettingsFile()).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read);
  fs::permissions(folder_.SettingsFile(),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  WriteSetting(kPreferences, "RunQBSP", "False");
  EXPECT_EQ(fs::status(folder_.SettingsFile()).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  umask(oldMask);
  EXPECT_EQ(Listing(folder_.Dir()), std::set<std::string>{"kilnmark.INI"});
}

// Two processes writing keys of their own at the same moment, each a whole
// read-modify-replace of the file: without a lock between them, one replaces
// the file with a text read before the other's write, and that key is lost.
TEST_F(SettingsAtomicTest, TwoProcessesWritingAtOnceLoseNoKey) {
  constexpr int kKeys = 200;
  const char* const writers[] = {"First", "Second"};
  WriteSetting(kPreferences, "CurrentMap", "castle.map");
  int start[2];
  ASSERT_EQ(pipe(start), 0);
  std::vector<pid_t> children;
  for (const char* writer : writers) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(start[1]);
      char go = 0;
      // Both wait here until the test closes the pipe, then race.
      if (read(start[0], &go, 1) != 0) _exit(2);
      try {
        for (int i = 0; i < kKeys; ++i) {
          const std::string key = std::string(writer) + std::to_string(i);
          WriteSetting(i % 2 ? kPreferences : kPositions, key, key + " value");
        }
      } catch (...) {
        _exit(3);
      }
      _exit(0);
    }
    children.push_back(child);
  }
  close(start[0]);
  close(start[1]);
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer failed";
  }
  std::vector<std::string> lost;
  for (const char* writer : writers) {
    for (int i = 0; i < kKeys; ++i) {
      const std::string key = std::string(writer) + std::to_string(i);
      if (ReadSetting(i % 2 ? kPreferences : kPositions, key, "") != key + " value") {
        lost.push_back(key);
      }
    }
  }
  EXPECT_TRUE(lost.empty()) << lost.size() << " keys lost, the first "
                            << (lost.empty() ? "" : lost.front());
  EXPECT_EQ(ReadSetting(kPreferences, "CurrentMap", ""), "castle.map");
  EXPECT_EQ(Listing(folder_.Dir()), std::set<std::string>{"kilnmark.INI"});
}

// A batch of writes is one temporary file and one rename, however many keys
// it holds; single writes are one each.
TEST_F(SettingsAtomicTest, ABatchOfWritesIsOneReplace) {
  std::vector<SettingWrite> writes;
  for (int i = 0; i < 17; ++i) writes.push_back({kPreferences, "Key" + std::to_string(i), "v"});
  writes.push_back({kPositions, "PrefsForm", "0 1 2 3 4"});
  WriteSetting(kPreferences, "CurrentMap", "castle.map");
  ReplaceWatch watch(folder_.Dir(), "kilnmark.INI");
  ASSERT_TRUE(watch.Watching());
  WriteSettings(writes);
  EXPECT_EQ(watch.Replaces(), 1);
  EXPECT_EQ(watch.Creations(), 1);
  watch.Reset();
  for (const auto& w : writes) WriteSetting(w.section, w.key, w.value);
  EXPECT_EQ(watch.Replaces(), 18);
}

// A writer child is killed at random moments; each time the file must still
// be whole: every line complete, every key present once with a value that
// was written. Values of very different lengths make a torn file show.
TEST_F(SettingsAtomicTest, KilledWriterNeverLeavesATornFile) {
  constexpr int kKeys = 40;
  constexpr int kRounds = 200;
  const std::vector<std::string> values = {std::string(1000, 'A'), "B", std::string(600, 'C'),
                                           std::string(300, 'D')};
  auto keyName = [](int i) { return "Key" + std::to_string(i); };
  for (int i = 0; i < kKeys; ++i) WriteSetting(kPreferences, keyName(i), values[0]);

  // Writes the children finished, so that each kill falls among real writes.
  auto* done = static_cast<std::atomic<long>*>(mmap(nullptr, sizeof(std::atomic<long>),
                                                    PROT_READ | PROT_WRITE,
                                                    MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(done, MAP_FAILED);
  new (done) std::atomic<long>(0);

  std::mt19937 random(12345);
  std::uniform_int_distribution<int> delayMicros(0, 4000);
  for (int round = 0; round < kRounds; ++round) {
    const long before = done->load();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::mt19937 pick(static_cast<unsigned>(getpid()));
      try {
        for (;;) {
          WriteSetting(kPreferences, keyName(static_cast<int>(pick() % kKeys)),
                       values[pick() % values.size()]);
          done->fetch_add(1);
        }
      } catch (...) {
        _exit(3);
      }
    }
    // Once the child has finished a write it is in the thick of its loop;
    // from there the kill falls at a random moment.
    for (int waited = 0; done->load() == before && waited < 20000; ++waited) usleep(500);
    usleep(static_cast<useconds_t>(delayMicros(random)));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the writer ended by itself in round " << round;
    ASSERT_GT(done->load(), before) << "the writer never finished a write in round " << round;

    const std::string text = ReadFile(folder_.SettingsFile());
    std::string expectedShape = "[Preferences]\r\n";
    for (int i = 0; i < kKeys; ++i) {
      const std::string value = ReadSetting(kPreferences, keyName(i), "<missing>");
      ASSERT_NE(std::find(values.begin(), values.end(), value), values.end())
          << "round " << round << ": " << keyName(i) << " holds " << value.substr(0, 40);
      expectedShape += keyName(i) + "=" + value + "\r\n";
    }
    ASSERT_EQ(text, expectedShape) << "round " << round;
  }
  munmap(done, sizeof(std::atomic<long>));
}

}  // namespace
}  // namespace kiln::test
