// SPDX-License-Identifier: GPL-3.0-or-later
// An output window showing a log that grows while its tool runs: the same
// text, blocks, colours and scroll range as the whole log loaded, following
// the end only while the user has not scrolled away from it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <memory>
#include <string>
#include <vector>

#include "output/outform.h"
#include "support/findcontrol.h"
#include "support/programfolder.h"
#include "support/textcolour.h"
#include "util/logtext/growinglog.h"
#include "util/logtext/logblocks.h"

namespace kiln::test {
namespace {

// Tool output with more lines than several blocks hold, colours, lines
// rewritten with lone CRs and a line still open at the end.
std::string ToolOutput() {
  std::string output;
  for (int k = 0; k < 150; ++k) {
    if (k % 9 == 0) output += "\x1b[33mWARNING: brush " + std::to_string(k) + "\x1b[0m\n";
    if (k % 20 == 0) output += "\x1b[90m[  0%]\r[ 50%]\r[100%] pass " + std::to_string(k) + "\n";
    output += "line " + std::to_string(k) + " of the tool's output\r\n";
  }
  return output + "\x1b[31m[ 42%]";
}

class GrowingOutput : public ::testing::Test {
 protected:
  GrowingOutput() {
    for (Toutputform* form : {&growing, &loaded}) {
      form->resize(500, 300);
      form->show();
    }
    growing.SetGrowing(true);
  }

  // Hands the window what a follower's looks would, in pieces of the size given.
  void Grow(GrowingLogText& log, const std::string& output, std::size_t piece) {
    for (std::size_t at = 0; at < output.size(); at += piece) {
      log.Read(output.substr(at, piece));
      Show(log);
    }
  }
  void Show(GrowingLogText& log) {
    const GrowingLogText::Shown shown = log.Take();
    growing.ShowGrowth(shown.restarted, shown.lines, shown.openLine);
  }
  QScrollBar* Bar(const Toutputform& form) const { return form.outbox()->verticalScrollBar(); }

  TempProgramFolder folder;
  Toutputform growing;
  Toutputform loaded;
};

TEST_F(GrowingOutput, ShowsWhatTheWholeLogShowsLoadedHoweverItArrives) {
  const std::string output = ToolOutput();
  WriteFile(folder.Path("QBSP.txt"), output);
  ASSERT_TRUE(loaded.LoadLog(folder.Path("QBSP.txt")));
  const QPlainTextEdit& want = *loaded.outbox();
  for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{300}, output.size()}) {
    SCOPED_TRACE("pieces of " + std::to_string(piece) + " bytes");
    GrowingLogText log(growing.TextBackground());
    log.Restart();  // each round starts the window over
    Grow(log, output, piece);
    const QPlainTextEdit& got = *growing.outbox();
    ASSERT_EQ(got.toPlainText(), want.toPlainText());
    EXPECT_EQ(got.blockCount(), want.blockCount()) << "lines share blocks unlike a loaded log's";
    int coloured = 0;
    for (int at = 0; at < want.document()->characterCount(); ++at) {
      ASSERT_EQ(ColourAt(got, at), ColourAt(want, at)) << "at " << at;
      coloured += ColourAt(want, at) != 0;
    }
    EXPECT_GT(coloured, 100);
  }
}

// A log with lines in Latin-1 among UTF-8 ones, a line long enough to be cut
// into pieces and one of many colours: however it arrives, the growing
// window shows the same pieces as the loaded one, and once the tool has
// ended saves the same bytes.
TEST_F(GrowingOutput, LongAndLatin1LinesShowAndSaveAsTheLoadedLog) {
  std::string output = "caf\xc3\xa9\nna\xefve\n";
  for (int k = 0; k < 3 * kPieceChars; ++k) output += static_cast<char>('a' + k % 26);
  output += "\n";
  for (int k = 0; k < 3 * kRunsPerPiece; ++k) output += "\x1b[3" + std::to_string(1 + k % 6) + "m#";
  output += "\x1b[0m \xe9t\xe9\nend \xff";
  WriteFile(folder.Path("QBSP.txt"), output);
  ASSERT_TRUE(loaded.LoadLog(folder.Path("QBSP.txt")));
  loaded.SaveText(folder.Path("loaded.txt"));
  const std::string saved = ReadFile(folder.Path("loaded.txt"));
  const QPlainTextEdit& want = *loaded.outbox();
  for (std::size_t piece : {std::size_t{5000}, std::size_t{kPieceChars} + 3, output.size()}) {
    SCOPED_TRACE("pieces of " + std::to_string(piece) + " bytes");
    GrowingLogText log(growing.TextBackground());
    log.Restart();
    Grow(log, output, piece);
    const QPlainTextEdit& got = *growing.outbox();
    ASSERT_EQ(got.toPlainText(), want.toPlainText());
    ASSERT_EQ(got.blockCount(), want.blockCount());
    int pieces = 0;
    for (QTextBlock a = got.document()->begin(), b = want.document()->begin(); a.isValid();
         a = a.next(), b = b.next()) {
      EXPECT_EQ(LogView::EndsInPiece(a), LogView::EndsInPiece(b)) << "block " << a.blockNumber();
      pieces += LogView::EndsInPiece(a);
    }
    EXPECT_EQ(pieces, 2 + 2);
    growing.SetGrowing(false);
    growing.SaveText(folder.Path("grown.txt"));
    EXPECT_EQ(ReadFile(folder.Path("grown.txt")), saved);
    growing.SetGrowing(true);
  }
  std::string expected = "caf\xc3\xa9\r\nna\xefve\r\n";
  for (int k = 0; k < 3 * kPieceChars; ++k) expected += static_cast<char>('a' + k % 26);
  expected += "\r\n" + std::string(3 * kRunsPerPiece, '#') + " \xe9t\xe9\r\nend \xff";
  EXPECT_EQ(saved, expected);
}

// The scroll bar spans every line at once, the lines of blocks not yet laid
// out included, as it does for a loaded log.
TEST_F(GrowingOutput, TheScrollBarSpansEveryLineAsALoadedLogs) {
  std::string output;
  for (int k = 0; k < 5000; ++k) output += "line " + std::to_string(k) + "\n";
  WriteFile(folder.Path("VIS.txt"), output);
  ASSERT_TRUE(loaded.LoadLog(folder.Path("VIS.txt")));
  for (std::size_t piece : {std::size_t{4096}, output.size()}) {
    SCOPED_TRACE("pieces of " + std::to_string(piece) + " bytes");
    GrowingLogText log(growing.TextBackground());
    log.Restart();
    Grow(log, output, piece);
    EXPECT_EQ(Bar(growing)->maximum(), Bar(loaded)->maximum());
  }
}

TEST_F(GrowingOutput, FollowsTheEndUntilTheUserScrollsUpAndAgainOnceBackThere) {
  GrowingLogText log(growing.TextBackground());
  std::string lines;
  for (int k = 0; k < 100; ++k) lines += "line " + std::to_string(k) + "\n";
  Grow(log, lines, 200);
  QScrollBar* bar = Bar(growing);
  ASSERT_GT(bar->maximum(), 0);
  EXPECT_EQ(bar->value(), bar->maximum()) << "did not follow the end";

  bar->setValue(bar->maximum() / 2);
  const int scrolledTo = bar->value();
  const int maximum = bar->maximum();
  Grow(log, lines + "[ 10%]\r[ 20%]", 200);
  EXPECT_GT(bar->maximum(), maximum);
  EXPECT_EQ(bar->value(), scrolledTo) << "moved the user's place";

  bar->setValue(bar->maximum());
  Grow(log, lines, 200);
  EXPECT_EQ(bar->value(), bar->maximum()) << "did not follow the end once back there";
  EXPECT_TRUE(growing.outbox()->toPlainText().endsWith("line 99\n"));
}

TEST_F(GrowingOutput, ARestartedLogStartsTheTextOver) {
  GrowingLogText log(growing.TextBackground());
  Grow(log, "old log\n\x1b[31mold open line", 100);
  log.Restart();
  Grow(log, "new log\n[ 5%]", 100);
  EXPECT_EQ(growing.outbox()->toPlainText(), "new log\n[ 5%]");
  EXPECT_EQ(ColourAt(*growing.outbox(), 9), 0x000000u) << "the old colour stayed";
}

// While it grows the text can be read and selected but not edited, nor saved
// before the tool has ended; afterwards the window is like any other.
TEST_F(GrowingOutput, WhileGrowingTheTextIsReadOnlyAndNotSaved) {
  QPushButton* saveAs = Find<QPushButton>(growing, "BitBtn2");
  GrowingLogText log(growing.TextBackground());
  Grow(log, "compiling\n", 100);
  growing.outbox()->setFocus();
  QTest::keyClicks(growing.outbox(), "typed");
  EXPECT_EQ(growing.outbox()->toPlainText(), "compiling\n");
  EXPECT_FALSE(saveAs->isEnabled());

  growing.SetGrowing(false);
  EXPECT_TRUE(saveAs->isEnabled());
  QTest::keyClicks(growing.outbox(), "typed");
  EXPECT_TRUE(growing.outbox()->toPlainText().contains("typed"));
}

}  // namespace
}  // namespace kiln::test
