// SPDX-License-Identifier: GPL-3.0-or-later
// Find in an output window: Ctrl+F, the count, F3 and Shift+F3, Escape, the
// warnings-and-errors switch, in a loaded window and in a live one whose log
// grows under it.
#include "output/findbar.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <fstream>
#include <string>

#include "output/liveoutput.h"
#include "output/outform.h"
#include "support/findcontrol.h"
#include "support/programfolder.h"
#include "util/logtext/logfollower.h"

namespace kiln::test {
namespace {

constexpr const char* kLog =
    "Reading castle.map\n"
    "\x1b[33mWARNING: castle.map[line 7]: Brush with mixed contents\x1b[0m\n"
    "brush 2 is fine\n"
    "[ 10%]\r[ 90%]\rWARNING: castle.map[line 12]: brush with duplicate plane\n"
    "************ ERROR ************\n"
    "texture BRUSH not found\n"
    "done\n";

class FindBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(log, kLog);
    ASSERT_TRUE(form.LoadLog(log));
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    // Where a reader of the log stands: in the text, which has keys of its own.
    form.outbox()->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([this] { return form.outbox()->hasFocus(); }));
  }
  FindBar& Bar() const { return *form.Find(); }
  QString Selected() const { return Bar().Shown()->textCursor().selectedText(); }
  // The line the current selection lies on, as the view shows it.
  QString SelectedLine() const {
    QTextCursor cursor = Bar().Shown()->textCursor();
    const QString block = cursor.block().text();
    const int at = cursor.selectionStart() - cursor.block().position();
    const qsizetype from = block.lastIndexOf(QChar::LineSeparator, at) + 1;
    qsizetype to = block.indexOf(QChar::LineSeparator, at);
    if (to < 0) to = block.size();
    return block.mid(from, to - from);
  }
  QString Count() const { return Find<QLabel>(form, "findcount")->text(); }
  // Once the count after the first match has come.
  bool Counted() const {
    return QTest::qWaitFor([this] { return !Bar().Counting(); });
  }
  void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key), modifiers);
  }

  TempProgramFolder folder;
  std::string log = folder.Path("QBSP.txt");
  Toutputform form;
};

TEST_F(FindBarTest, CtrlFFindsEveryMatchAndF3StepsThroughThem) {
  EXPECT_FALSE(Bar().isVisible());
  Key(Qt::Key_F, Qt::ControlModifier);
  ASSERT_TRUE(Bar().isVisible());
  QLineEdit* field = Find<QLineEdit>(form, "findfield");
  EXPECT_TRUE(field->hasFocus());
  QTest::keyClicks(field, "brush");
  // The first match shows at once, before the rest are counted.
  EXPECT_EQ(Count(), "1 of ...");
  EXPECT_EQ(SelectedLine(), "WARNING: castle.map[line 7]: Brush with mixed contents");
  ASSERT_TRUE(Counted());
  // Case is ignored; the banner's message holds a match too.
  EXPECT_EQ(Bar().MatchCount(), 4);
  EXPECT_EQ(Count(), "1 of 4");
  EXPECT_EQ(SelectedLine(), "WARNING: castle.map[line 7]: Brush with mixed contents");
  EXPECT_EQ(Selected(), "Brush");
  // Every match in sight is highlighted.
  EXPECT_EQ(form.outbox()->extraSelections().size(), 4);

  const struct {
    int key;
    Qt::KeyboardModifiers modifiers;
    const char* count;
    const char* line;
  } steps[] = {
      {Qt::Key_F3, Qt::NoModifier, "2 of 4", "brush 2 is fine"},
      {Qt::Key_Return, Qt::NoModifier, "3 of 4",
       "WARNING: castle.map[line 12]: brush with duplicate plane"},
      {Qt::Key_F3, Qt::NoModifier, "4 of 4", "texture BRUSH not found"},
      {Qt::Key_F3, Qt::NoModifier, "1 of 4",
       "WARNING: castle.map[line 7]: Brush with mixed contents"},
      {Qt::Key_F3, Qt::ShiftModifier, "4 of 4", "texture BRUSH not found"},
      {Qt::Key_Return, Qt::ShiftModifier, "3 of 4",
       "WARNING: castle.map[line 12]: brush with duplicate plane"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.count);
    Key(step.key, step.modifiers);
    EXPECT_EQ(Count(), step.count);
    EXPECT_EQ(SelectedLine(), step.line);
  }

  QTest::keyClicks(field, "zz");
  ASSERT_TRUE(Counted());
  EXPECT_EQ(Count(), "No matches");
  EXPECT_EQ(Bar().MatchCount(), 0);
  EXPECT_TRUE(form.outbox()->extraSelections().isEmpty());

  // Escape closes the bar and takes its highlights with it; the text is untouched.
  field->setText("brush");
  ASSERT_TRUE(Counted());
  Key(Qt::Key_Escape);
  EXPECT_FALSE(Bar().isVisible());
  EXPECT_TRUE(form.outbox()->extraSelections().isEmpty());
  EXPECT_TRUE(form.isVisible()) << "Escape closed the window, not the bar";
  EXPECT_TRUE(form.outbox()->toPlainText().startsWith("Reading castle.map\nWARNING"));
  // F3 with the bar closed opens it again on the same text.
  Key(Qt::Key_F3);
  EXPECT_TRUE(Bar().isVisible());
  ASSERT_TRUE(Counted());
  EXPECT_EQ(Bar().MatchCount(), 4);
}

TEST_F(FindBarTest, TheSwitchShowsTheWarningsAndErrorsOnly) {
  Key(Qt::Key_F, Qt::ControlModifier);
  QCheckBox* only = Find<QCheckBox>(form, "findproblemsonly");
  EXPECT_EQ(only->text(), "Warnings and errors only");
  only->click();
  QPlainTextEdit* problems = Find<QPlainTextEdit>(form, "problemsonly");
  EXPECT_TRUE(problems->isVisible());
  EXPECT_FALSE(form.outbox()->isVisible());
  EXPECT_EQ(problems->toPlainText(),
            "WARNING: castle.map[line 7]: Brush with mixed contents\n"
            "WARNING: castle.map[line 12]: brush with duplicate plane\n"
            "************ ERROR ************\n"
            "texture BRUSH not found");
  // The find works in what is shown.
  QTest::keyClicks(Find<QLineEdit>(form, "findfield"), "brush");
  ASSERT_TRUE(Counted());
  EXPECT_EQ(Count(), "1 of 3");
  Key(Qt::Key_F3);
  EXPECT_EQ(SelectedLine(), "WARNING: castle.map[line 12]: brush with duplicate plane");
  // Off again, or closed, the whole log is back.
  only->click();
  EXPECT_TRUE(form.outbox()->isVisible());
  EXPECT_FALSE(problems->isVisible());
  ASSERT_TRUE(Counted());
  EXPECT_EQ(Count(), "1 of 4");
  only->click();
  Key(Qt::Key_Escape);
  EXPECT_TRUE(form.outbox()->isVisible());
  EXPECT_FALSE(problems->isVisible());
  EXPECT_FALSE(only->isChecked());
}

// The live window finds in the log as it grows: new matches are counted as
// they come, and the switch takes in new warnings.
TEST(FindBarLive, TheCountAndTheFilterFollowTheGrowingLog) {
  TempProgramFolder folder;
  const std::string log = folder.Path("QBSP.txt");
  WriteFile(log, "");
  LogFollower follower(log);
  LiveOutput live(follower, "QBSP (running)", log);
  const auto append = [&](const std::string& bytes) {
    std::ofstream(log, std::ios::binary | std::ios::app) << bytes;
    follower.Follow();
  };
  append("line 1\nWARNING: brush 1\n[ 10%]");
  live.Show();
  follower.Follow();
  Toutputform& form = *live.Window();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  QTest::keyClick(form.outbox(), Qt::Key_F, Qt::ControlModifier);
  FindBar& bar = *form.Find();
  ASSERT_TRUE(bar.isVisible());
  QTest::keyClicks(bar.Field(), "brush");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !bar.Counting(); }));
  EXPECT_EQ(bar.CountText(), "1 of 1");

  // The open line is rewritten and more lines come.
  append("\r[ 50%]\rbrush 2\nWARNING: brush 3\n");
  EXPECT_EQ(bar.MatchCount(), 3);
  EXPECT_EQ(bar.CountText(), "1 of 3");
  QTest::keyClick(bar.Field(), Qt::Key_F3);
  EXPECT_EQ(bar.CountText(), "2 of 3");

  bar.SetProblemsOnly(true);
  EXPECT_EQ(bar.Shown()->toPlainText(), "WARNING: brush 1\nWARNING: brush 3");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !bar.Counting(); }));
  append("ERROR: out of brushes\n");
  // Read again once the pace allows: at once, or within half a second.
  EXPECT_TRUE(QTest::qWaitFor([&] {
    return bar.Shown()->toPlainText() ==
           "WARNING: brush 1\nWARNING: brush 3\nERROR: out of brushes";
  }));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !bar.Counting(); }));
  EXPECT_EQ(bar.MatchCount(), 3);
}

}  // namespace
}  // namespace kiln::test
