// SPDX-License-Identifier: GPL-3.0-or-later
// What the compile said, as the main window tells it after a run with the
// stand-in tools: each stage's counts beside its mark, the output window's
// lines on what ran, and the problems list that leads to the lines.
#include "app/runproblems.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTreeWidget>

#include "app/mainunit.h"
#include "app/run/stage.h"
#include "output/outform.h"
#include "output/problemswindow.h"
#include "support/buildrunfixture.h"
#include "support/findcontrol.h"
#include "util/base/files.h"

namespace kiln::test {
namespace {

// The line the selection of a view lies on, as it shows it.
QString SelectedLine(const QPlainTextEdit& view) {
  return view.textCursor().selectedText();
}

// A double click as the window system delivers it: press, release, then
// the second press as a double click, and its release.
void DoubleClick(QWidget& widget, QPoint at) {
  const QPointF local(at);
  const QPointF global(widget.mapToGlobal(at));
  for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                  QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, local, global, Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
  }
}

// The line number (from 0) the cursor of a view stands on.
int CursorLine(const QPlainTextEdit& view) {
  const QTextCursor cursor = view.textCursor();
  const QString before = view.document()->toPlainText().left(cursor.selectionStart());
  return static_cast<int>(before.count(u'\n'));
}

TEST_F(BuildRunTest, EachStagesCountsShowBesideItsMarkAndTheStatusStaysAsItWas) {
  Stages(true, true, true);
  Tools({{"qbsp.create", "bsp,prt"},
         {"qbsp.warnings", "30"},
         {"light.pieces", "lighting\\n\\e[31mERROR: no lights\\e[0m\\n"}});
  Tmain w;
  w.SetMapName("castle.map");
  const QRect markPlace = Find<QLabel>(w, "qcheck")->geometry();
  const QRect viewPlace = Find<QPushButton>(w, "viewqbsp")->geometry();
  w.startbtnClick();

  const struct {
    const char* mark;
    const char* count;
    const char* badge;  // nullptr: no count shown
    const char* tip;
  } cases[] = {
      {"qcheck", "qcount", "30 w", "30 warnings, 0 errors"},
      {"lcheck", "lcount", "1 e", "0 warnings, 1 error"},
      {"vcheck", "vcount", nullptr, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mark);
    QLabel* mark = Find<QLabel>(w, c.mark);
    QLabel* count = Find<QLabel>(w, c.count);
    EXPECT_TRUE(mark->isVisibleTo(&w));
    EXPECT_EQ(mark->toolTip(), c.tip);
    EXPECT_EQ(count->isVisibleTo(&w), c.badge != nullptr);
    if (c.badge) {
      EXPECT_EQ(count->text(), c.badge);
      EXPECT_EQ(count->toolTip(), c.tip);
      // Beside the mark, clear of the View Output button.
      EXPECT_EQ(count->y(), mark->y());
      EXPECT_GT(count->x(), mark->geometry().right());
      EXPECT_LT(count->geometry().right(), viewPlace.left());
    }
  }
  // Nothing the window had moves, and the status is the run's own.
  EXPECT_EQ(Find<QLabel>(w, "qcheck")->geometry(), markPlace);
  EXPECT_EQ(Find<QPushButton>(w, "viewqbsp")->geometry(), viewPlace);
  EXPECT_EQ(w.size(), QSize(310, 326));
  EXPECT_EQ(Find<QLabel>(w, "StatusCaption")->text(), "Compilation Complete - No errors");
  EXPECT_TRUE(Find<QPushButton>(w, "problemsbtn")->isEnabled());
  EXPECT_EQ(w.Problems().Counts(), (ProblemCounts{30, 1}));

  // The next run that finds nothing shows nothing.
  Tools({{"qbsp.create", "bsp,prt"}});
  w.startbtnClick();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mark);
    EXPECT_FALSE(Find<QLabel>(w, c.count)->isVisibleTo(&w));
    EXPECT_EQ(Find<QLabel>(w, c.mark)->toolTip(), "");
  }
  EXPECT_EQ(w.Problems().Counts(), (ProblemCounts{0, 0}));
}

TEST_F(BuildRunTest, EachOutputWindowShowsWhatRanAboveItsLogAndSaveAsLeavesItOut) {
  Stages(true, true, false);
  Set("QBSPComLine", "-wrbrushes");
  Tools({{"qbsp.create", "bsp,prt"}, {"qbsp.stdout", "qbsp says"}, {"light.exit", "2"}});
  Tmain w;
  w.SetMapName("castle.map");
  w.startbtnClick();

  const struct {
    Stage stage;
    const char* ended;
  } cases[] = {{Stage::QBSP, "QBSP exited with code 0"},
               {Stage::Light, "Light exited with code 2"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(StageName(c.stage));
    Toutputform* form = w.OutputWindow(c.stage);
    ASSERT_NE(form, nullptr);
    const QStringList header = form->Header().split(u'\n');
    ASSERT_EQ(header.size(), 2);
    EXPECT_EQ(header[0].toStdString(), StageCommandLine(c.stage, "castle.map"));
    EXPECT_TRUE(QRegularExpression(QString("^%1 after \\d+\\.\\d s$").arg(c.ended))
                    .match(header[1])
                    .hasMatch())
        << header[1].toStdString();
    form->show();
    QLabel* shown = Find<QLabel>(*form, "header");
    EXPECT_TRUE(shown->isVisible());
    EXPECT_LE(shown->geometry().bottom(), form->outbox()->geometry().top());
  }
  EXPECT_TRUE(Contains(w.OutputWindow(Stage::QBSP)->Header().toStdString(), "-wrbrushes"));

  // The text is the log's alone: Save As writes it as it always did.
  EXPECT_EQ(w.OutputWindow(Stage::QBSP)->outbox()->toPlainText(), "qbsp says\n");
  w.OutputWindow(Stage::QBSP)->SaveText(folder.Path("saved.txt"));
  EXPECT_EQ(ReadFile(folder.Path("saved.txt")), "qbsp says\r\n");
}

// The live window says what runs while it runs; one that stays on screen
// after Abort says how it ended.
TEST_F(BuildRunTest, TheLiveWindowSaysWhatRunsAndThenHowItEnded) {
  Stages(true, true, false);
  Tools({{"qbsp.record_pid", "1"},
         {"qbsp.child", "1"},
         {"qbsp.stdout", "begun"},
         {"qbsp.wait_for", "go"}});
  Tmain w;
  w.SetMapName("castle.map");
  w.show();
  QStringList running;
  Toutputform* live = nullptr;
  OnceStarted open(
      *this, "qbsp",
      [&] {
        QTest::mouseClick(Find<QPushButton>(w, "viewqbsp"), Qt::LeftButton);
        for (QWidget* top : QApplication::topLevelWidgets()) {
          auto* form = qobject_cast<Toutputform*>(top);
          if (form && form->isVisible()) live = form;
        }
        if (live) running = live->Header().split(u'\n');
        // Abort: the tool is ended, the live window stays with the whole log.
        QTest::mouseClick(Find<QPushButton>(w, "abortbtn"), Qt::LeftButton);
      },
      "QBSP.txt");
  w.startbtnClick();

  ASSERT_TRUE(open.acted);
  ASSERT_NE(live, nullptr);
  ASSERT_EQ(running.size(), 2);
  EXPECT_EQ(running[0].toStdString(), StageCommandLine(Stage::QBSP, "castle.map"));
  EXPECT_TRUE(
      QRegularExpression("^QBSP running since \\d\\d:\\d\\d:\\d\\d$").match(running[1]).hasMatch())
      << running[1].toStdString();
  ASSERT_TRUE(live->isVisible());
  const QStringList ended = live->Header().split(u'\n');
  ASSERT_EQ(ended.size(), 2);
  EXPECT_EQ(ended[0], running[0]);
  EXPECT_TRUE(ended[1].startsWith("QBSP was ended by signal 15 after ")) << ended[1].toStdString();
  WriteFile(folder.Path("go"), "");
}

TEST_F(BuildRunTest, TheProblemsListFoldsLikeLinesAndOpensTheStagesWindowAtTheLine) {
  Stages(true, true, false);
  Tools({{"qbsp.create", "bsp,prt"},
         {"qbsp.pieces",
          "Reading castle.map\\nWARNING: castle.map[line 7]: no wad\\nok\\n"
          "WARNING: castle.map[line 7]: no wad\\nWARNING: castle.map[line 9]: mixed contents\\n"},
         {"light.pieces", "light\\n\\n************ ERROR ************\\nno lights\\n"}});
  Tmain w;
  w.SetMapName("castle.map");
  w.show();
  w.startbtnClick();

  QTest::mouseClick(Find<QPushButton>(w, "problemsbtn"), Qt::LeftButton);
  ProblemsWindow* window = w.Problems().List();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  QTreeWidget* list = window->List();
  ASSERT_EQ(list->topLevelItemCount(), 2);
  QTreeWidgetItem* qbsp = list->topLevelItem(0);
  QTreeWidgetItem* light = list->topLevelItem(1);
  EXPECT_EQ(qbsp->text(0), "QBSP: 3 warnings, 0 errors");
  EXPECT_EQ(light->text(0), "Light: 0 warnings, 1 error");
  ASSERT_EQ(qbsp->childCount(), 2);
  const auto row = [](const QTreeWidgetItem* item) {
    return std::vector<QString>{item->text(0), item->text(1), item->text(2)};
  };
  EXPECT_EQ(row(qbsp->child(0)),
            (std::vector<QString>{"WARNING: castle.map[line 7]: no wad", "7", "2"}));
  EXPECT_EQ(row(qbsp->child(1)),
            (std::vector<QString>{"WARNING: castle.map[line 9]: mixed contents", "9", ""}));
  ASSERT_EQ(light->childCount(), 1);
  EXPECT_EQ(row(light->child(0)), (std::vector<QString>{"no lights", "", ""}));

  // Enter on a row: the stage's window, scrolled to the line, selected.
  list->setFocus();
  list->setCurrentItem(qbsp->child(1));
  QTest::keyClick(list, Qt::Key_Return);
  Toutputform* qbspWindow = w.OutputWindow(Stage::QBSP);
  ASSERT_TRUE(QTest::qWaitFor([&] { return qbspWindow->isVisible(); }));
  EXPECT_EQ(SelectedLine(*qbspWindow->outbox()), "WARNING: castle.map[line 9]: mixed contents");
  EXPECT_EQ(CursorLine(*qbspWindow->outbox()), 4);
  // A folded row leads to the first of its lines.
  list->setCurrentItem(qbsp->child(0));
  QTest::keyClick(list, Qt::Key_Enter);
  EXPECT_EQ(CursorLine(*qbspWindow->outbox()), 1);

  // A double click does the same, in the other stage's window.
  const QRect place = list->visualItemRect(light->child(0));
  DoubleClick(*list->viewport(), place.center());
  Toutputform* lightWindow = w.OutputWindow(Stage::Light);
  ASSERT_TRUE(QTest::qWaitFor([&] { return lightWindow->isVisible(); }));
  EXPECT_EQ(SelectedLine(*lightWindow->outbox()), "no lights");
  EXPECT_EQ(CursorLine(*lightWindow->outbox()), 3);

  // The stage's window leads back to the list.
  window->hide();
  QPushButton* fromWindow = Find<QPushButton>(*lightWindow, "problemsbtn");
  EXPECT_TRUE(fromWindow->isVisible());
  QTest::mouseClick(fromWindow, Qt::LeftButton);
  EXPECT_TRUE(window->isVisible());
}

TEST(RunProblemsBadge, TheCountBesideAMarkIsShort) {
  EXPECT_EQ(CountBadge({0, 0}), "");
  EXPECT_EQ(CountBadge({30, 0}), "30 w");
  EXPECT_EQ(CountBadge({0, 2}), "2 e");
  EXPECT_EQ(CountBadge({30, 2}), "30 w, 2 e");
}

}  // namespace
}  // namespace kiln::test
