// SPDX-License-Identifier: GPL-3.0-or-later
// The one owner of a descriptor, and the reader that takes a file to its end.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QByteArray>
#include <cstdint>
#include <string>
#include <utility>

#include "support/programfolder.h"
#include "util/base/uniquefd.h"
#include "util/base/wholefile.h"

namespace kiln::test {
namespace {

// Asks the kernel, through fcntl or a count of open descriptors, whether UniqueFd closed what it
// should, since the object's own word would prove little. The ReadToEnd tests then use UniqueFd to
// hold files, a pipe and a folder while they check the three results Whole, TooLong and Failed. A
// closed number can be handed out again by the next open, so the closed state has to be checked
// before anything else is opened.
bool IsOpen(int fd) {
  return fcntl(fd, F_GETFD) != -1;
}

int OpenNull() {
  return open("/dev/null", O_RDONLY | O_CLOEXEC);
}

TEST(UniqueFdTest, ClosesOnceWhicheverOwnerHoldsItLast) {
  const std::size_t before = OpenDescriptorCount();
  int raw = -1;
  {
    UniqueFd first(OpenNull());
    raw = first.Get();
    ASSERT_TRUE(first);
    UniqueFd second(std::move(first));
    EXPECT_FALSE(first);  // NOLINT(bugprone-use-after-move): the moved-from state is the point
    // The same number moves along; a duplicate would show here and in the count at the end.
    EXPECT_EQ(second.Get(), raw);
    UniqueFd third;
    third = std::move(second);
    // Three owners are alive but only the last holds the descriptor. Leaving the block must close
    // it once, with the two emptied ones doing nothing.
    EXPECT_TRUE(IsOpen(raw));
  }
  EXPECT_FALSE(IsOpen(raw));
  EXPECT_EQ(OpenDescriptorCount(), before);
}

TEST(UniqueFdTest, ResetReleaseAndCloseEachLeaveOneOwner) {
  UniqueFd fd(OpenNull());
  const int first = fd.Get();
  // The new descriptor is opened before Reset runs, while the old one is still open, so the two
  // numbers differ and the check below really looks at the old one.
  fd.Reset(OpenNull());
  EXPECT_FALSE(IsOpen(first)) << "the descriptor held before a reset stays open";
  const int released = fd.Release();
  EXPECT_FALSE(fd);
  EXPECT_TRUE(IsOpen(released)) << "a released descriptor was closed";
  // After Release nobody else closes the number, so the test has to.
  close(released);

  UniqueFd closing(OpenNull());
  const int number = closing.Get();
  EXPECT_TRUE(closing.Close());
  EXPECT_FALSE(IsOpen(number));
  EXPECT_TRUE(closing.Close()) << "closing an empty owner is no failure";

  // Moving an owner onto itself must not close what it holds.
  UniqueFd self(OpenNull());
  const int kept = self.Get();
  UniqueFd& alias = self;
  // Closing the target before taking over the source's number would lose the descriptor here, as
  // both are one object.
  self = std::move(alias);
  EXPECT_TRUE(IsOpen(kept));
}

// The limit is inclusive: 10 bytes with a limit of 10 are Whole, 11 are TooLong. The text read is
// compared only for Whole.
TEST(ReadToEndTest, ReadsWholeFilesUpToTheLimitAndRefusesOneByteMore) {
  TempProgramFolder folder;
  struct Case {
    std::int64_t size;
    std::int64_t limit;
    ReadToEndResult result;
  };
  const Case cases[] = {
      {0, 0, ReadToEndResult::Whole},           {0, 10, ReadToEndResult::Whole},
      {10, 10, ReadToEndResult::Whole},         {11, 10, ReadToEndResult::TooLong},
      {200000, 200000, ReadToEndResult::Whole}, {200001, 200000, ReadToEndResult::TooLong},
  };
  for (const auto& c : cases) {
    std::string bytes(static_cast<std::size_t>(c.size), '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i % 26);
    WriteFile(folder.Path("file"), bytes);
    const UniqueFd fd(open(folder.Path("file").c_str(), O_RDONLY | O_CLOEXEC));
    // Old text in the target must be replaced, not added to; the empty file shows it best, as it
    // must leave an empty string.
    std::string read = "left over";
    EXPECT_EQ(ReadToEnd(fd.Get(), read, c.limit), c.result) << c.size << " of " << c.limit;
    if (c.result == ReadToEndResult::Whole) {
      EXPECT_EQ(read, bytes) << c.size;
    }
  }
}

TEST(ReadToEndTest, APipeIsReadToItsEndWhateverItsSize) {
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  UniqueFd readEnd(ends[0]);
  UniqueFd writeEnd(ends[1]);
  // More than one growth step, written before the reader starts, then the end.
  const std::string text(60000, 'x');
  // The write has to fit into the pipe's own buffer, 65536 bytes by default on Linux, because
  // nobody reads until it returns.
  ASSERT_EQ(write(writeEnd.Get(), text.data(), text.size()), static_cast<ssize_t>(text.size()));
  // A pipe reports its end only when the last write end is closed; without this the read below
  // would wait forever.
  writeEnd.Reset();
  QByteArray read;
  EXPECT_EQ(ReadToEnd(readEnd.Get(), read, 1 << 20), ReadToEndResult::Whole);
  EXPECT_EQ(read.toStdString(), text);
}

TEST(ReadToEndTest, AFileWhoseSizeSaysLessThanItHoldsIsReadToItsEnd) {
  // Files under /proc are regular but give their size as 0.
  const auto status = ReadWholeFile("/proc/self/status", 1 << 20);
  ASSERT_TRUE(status);
  // The leading line break ties each name to the start of a line.
  EXPECT_NE(status->find("\nUmask:"), std::string::npos) << *status;
  EXPECT_NE(status->find("\nVmRSS:"), std::string::npos) << "cut short: " << *status;
}

TEST(ReadToEndTest, AFolderOrAMissingFileIsAFailureNotText) {
  TempProgramFolder folder;
  const UniqueFd dir(open(folder.Dir().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  std::string read;
  // Opening a folder for reading works; it is the read that fails. ReadWholeFile gives the same
  // empty result for a missing file, a folder and a file over the limit.
  EXPECT_EQ(ReadToEnd(dir.Get(), read, 100), ReadToEndResult::Failed);
  EXPECT_FALSE(ReadWholeFile(folder.Path("missing"), 100));
  EXPECT_FALSE(ReadWholeFile(folder.Dir(), 100));
  WriteFile(folder.Path("small"), "12345");
  EXPECT_EQ(ReadWholeFile(folder.Path("small"), 5), "12345");
  EXPECT_FALSE(ReadWholeFile(folder.Path("small"), 4));
}

}  // namespace
}  // namespace kiln::test
