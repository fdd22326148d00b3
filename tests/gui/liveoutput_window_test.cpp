// SPDX-License-Identifier: GPL-3.0-or-later
// The live output window against a log the test writes itself: what it reads
// while closed, and what it shows once the tool has ended.
#include "output/liveoutput.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <cstdint>
#include <fstream>
#include <string>

#include "output/outform.h"
#include "support/findcontrol.h"
#include "support/programfolder.h"
#include "util/logtext/logfollower.h"

namespace kiln::test {
namespace {

std::string Lines(int from, int to) {
  std::string lines;
  for (int k = from; k < to; ++k) lines += "line " + std::to_string(k) + "\n";
  return lines;
}

class LiveOutputWindow : public ::testing::Test {
 protected:
  void SetUp() override { WriteFile(log, ""); }
  void Append(const std::string& bytes) const {
    std::ofstream(log, std::ios::binary | std::ios::app) << bytes;
  }
  std::string Text() const {
    return live.Window() ? live.Window()->outbox()->toPlainText().toStdString() : "<no window>";
  }
  void CloseByUser() const {
    QTest::mouseClick(Find<QPushButton>(*live.Window(), "BitBtn1"), Qt::LeftButton);
    ASSERT_FALSE(live.OnScreen());
  }

  TempProgramFolder folder;
  std::string log = folder.Path("QBSP.txt");
  LogFollower follower{log};
  LiveOutput live{follower, "QBSP (running)", log};
};

// Closed by the user while the tool runs, the window stops reading: the
// follower holds it no more and its text goes. Opened again, it reads the
// log anew from its start.
TEST_F(LiveOutputWindow, ClosedItLeavesTheLogAndReopenedReadsItFromTheStart) {
  Append(Lines(0, 3));
  live.Show();
  follower.Follow();
  ASSERT_EQ(Text(), Lines(0, 3));
  const Toutputform* window = live.Window();

  CloseByUser();
  EXPECT_FALSE(live.Reading());
  EXPECT_EQ(Text(), "") << "the closed window kept its text";
  Append(Lines(3, 6));
  EXPECT_FALSE(follower.Follow()) << "the log was read for the closed window";
  EXPECT_EQ(Text(), "");

  // A hide by the program is no close: the window reads on.
  live.Show();
  EXPECT_TRUE(live.Reading());
  follower.Follow();
  EXPECT_EQ(live.Window(), window);
  EXPECT_EQ(Text(), Lines(0, 6));
  live.Window()->hide();
  Append(Lines(6, 8));
  EXPECT_TRUE(follower.Follow());
  EXPECT_EQ(Text(), Lines(0, 8));
}

// Once the tool has ended: a window the stage's new one replaces reads
// nothing more; one that stays (the run aborted) shows the whole log, still
// at the end it followed; one the user had closed reads nothing. Each takes
// the stage's title and is editable again.
TEST_F(LiveOutputWindow, AtTheEndOnlyAWindowThatStaysOnScreenShowsTheRest) {
  const struct {
    const char* what;
    bool replaced;
    bool closed;
    std::string shown;
  } rows[] = {
      {"replaced", true, false, Lines(0, 100)},
      {"staying", false, false, Lines(0, 200)},
      {"staying, closed", false, true, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    WriteFile(log, "");
    LogFollower ending(log);
    LiveOutput output(ending, "QBSP (running)", log);
    output.Show();
    output.Window()->resize(400, 200);
    Append(Lines(0, 100));
    ending.Follow();
    ASSERT_EQ(output.Window()->outbox()->toPlainText().toStdString(), Lines(0, 100));
    if (row.closed) output.Window()->close();
    Append(Lines(100, 200));  // written after the last look

    output.End("QBSP", row.replaced);

    const QPlainTextEdit& view = *output.Window()->outbox();
    EXPECT_EQ(view.toPlainText().toStdString(), row.shown);
    EXPECT_FALSE(output.Reading());
    EXPECT_FALSE(ending.Follow()) << "the log is still read";
    EXPECT_EQ(output.Window()->windowTitle().toStdString(), "QBSP");
    EXPECT_FALSE(view.isReadOnly());
    if (!row.replaced && !row.closed) {
      const QScrollBar& bar = *view.verticalScrollBar();
      EXPECT_GT(bar.maximum(), 0);
      EXPECT_EQ(bar.value(), bar.maximum()) << "no longer at the end it followed";
    }
  }
}

// A log too big to load whole, of which the tool wrote far more than the
// window had read when it ended (more than many looks take): the window
// reads on to the end the log had then, one look at a time while the program
// goes on, saying so in its caption, and ends on the log's last line. A log
// cut shorter meanwhile leaves the window saying it shows part of the log.
TEST_F(LiveOutputWindow, TooBigToLoadItReadsOnToTheEndOrSaysItShowsPart) {
  // Lines of 1000 bytes, numbered.
  const auto block = [](int from, int to) {
    std::string lines;
    for (int k = from; k < to; ++k) {
      std::string line = "line " + std::to_string(k) + " ";
      line.resize(999, '.');
      lines += line + "\n";
    }
    return lines;
  };
  constexpr int kLines = 140'000;  // 140 MB, well past 64 looks of 2 MB
  const std::string whole = block(0, kLines);
  const struct {
    const char* what;
    bool cutShorter;
    std::string caption;
  } rows[] = {
      {"read to the end", false, "QBSP"},
      {"cut shorter meanwhile", true, "QBSP  (part of the log: the rest could not be read)"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    WriteFile(log, "");
    LogFollower ending(log);
    LiveOutput output(ending, "QBSP (running)", log, std::int64_t{1} << 20);
    output.Show();
    Append(whole.substr(0, 100'500));
    ending.Follow();
    Append(whole.substr(100'500));  // written faster than the window read it

    output.End("QBSP", false);
    EXPECT_EQ(output.Window()->windowTitle().toStdString(), "QBSP  (reading the rest of the log)");
    EXPECT_TRUE(output.Reading());
    EXPECT_TRUE(output.Window()->outbox()->isReadOnly());
    if (row.cutShorter) {
      ASSERT_EQ(truncate(log.c_str(), 50'000'000), 0);
    }
    for (int turn = 0; turn < 1000 && output.Reading(); ++turn) {
      QApplication::processEvents();
    }
    EXPECT_FALSE(output.Reading());
    EXPECT_EQ(output.Window()->windowTitle().toStdString(), row.caption);
    EXPECT_FALSE(output.Window()->outbox()->isReadOnly());
    const QString shown = output.Window()->outbox()->toPlainText();
    if (!row.cutShorter) {
      EXPECT_EQ(shown.size(), static_cast<qsizetype>(whole.size()));
      EXPECT_TRUE(shown.endsWith(QString::fromStdString(block(kLines - 1, kLines))))
          << "ends on a line cut in half";
    }
  }
}

}  // namespace
}  // namespace kiln::test
