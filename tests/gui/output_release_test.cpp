// SPDX-License-Identifier: GPL-3.0-or-later
// A run's replaced output windows: one that can no longer be seen goes with
// its whole log; one on screen stays as it was until the user closes it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <functional>
#include <string>

#include "app/mainunit.h"
#include "output/outform.h"
#include "support/programfolder.h"
#include "support/scripteddialogs.h"

namespace kiln::test {
namespace {

class OutputReleaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(folder.Path("first.txt"), "first run");
    WriteFile(folder.Path("second.txt"), "second run");
  }
  // The stage's current window, loaded from the log.
  Toutputform& NewLoaded(Tmain& w, Stage stage, const char* log) {
    w.NewOutputWindow(stage);
    EXPECT_TRUE(w.LoadOutput(stage, folder.Path(log)));
    return *w.OutputWindow(stage);
  }
  static std::string Text(const Toutputform& window) {
    return window.outbox()->toPlainText().toStdString();
  }
  // What a return to the event loop delivers.
  static void Settle() { QCoreApplication::processEvents(); }

  TempProgramFolder folder;
  ScriptedDialogs dialogs;
};

TEST_F(OutputReleaseTest, AReplacedWindowGoesOnceItIsHidden) {
  const struct {
    const char* what;
    std::function<void(Tmain&, Toutputform&)> leave;  // how the first run's window was left
    bool onScreen;
  } cases[] = {
      {"never shown", [](Tmain&, Toutputform&) {}, false},
      {"shown and closed",
       [](Tmain& w, Toutputform& old) {
         w.viewlightClick();
         EXPECT_TRUE(QTest::qWaitForWindowExposed(&old));
         old.close();
       },
       false},
      {"on screen", [](Tmain& w, Toutputform&) { w.viewlightClick(); }, true},
      {"minimised",
       [](Tmain& w, Toutputform& old) {
         w.viewlightClick();
         old.showMinimized();
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Tmain w;
    Toutputform& first = NewLoaded(w, Stage::Light, "first.txt");
    const QPointer<Toutputform> old = &first;
    c.leave(w, first);
    Settle();
    ASSERT_FALSE(old.isNull()) << "the current window stays whatever happens to it";

    Toutputform& second = NewLoaded(w, Stage::Light, "second.txt");
    Settle();
    ASSERT_EQ(old.isNull(), !c.onScreen);
    EXPECT_EQ(w.OutputWindow(Stage::Light), &second);
    EXPECT_EQ(Text(second), "second run");
    if (!c.onScreen) continue;

    // Still on screen: its run's text, and gone once the user closes it.
    Toutputform* kept = old.data();
    ASSERT_NE(kept, nullptr);
    EXPECT_FALSE(kept->isHidden());
    EXPECT_EQ(Text(*kept), "first run");
    // Hidden by the program, it is not closed by the user.
    kept->hide();
    Settle();
    ASSERT_FALSE(old.isNull()) << "a hide by the program destroyed it";
    kept->show();
    kept->close();
    Settle();
    EXPECT_TRUE(old.isNull());
    EXPECT_EQ(Text(second), "second run");
  }
}

TEST_F(OutputReleaseTest, TheCurrentWindowKeepsItsTextWhenClosedAndOtherStagesAreUntouched) {
  Tmain w;
  Toutputform& qbsp = NewLoaded(w, Stage::QBSP, "first.txt");
  const QPointer<Toutputform> light = &NewLoaded(w, Stage::Light, "first.txt");
  w.viewqbspClick();
  qbsp.outbox()->appendPlainText("an edit");
  qbsp.close();
  Settle();
  // A new QBSP window replaces the QBSP one only.
  const QPointer<Toutputform> closedQbsp = &qbsp;
  NewLoaded(w, Stage::QBSP, "second.txt");
  EXPECT_TRUE(closedQbsp.isNull());
  ASSERT_FALSE(light.isNull());
  EXPECT_EQ(w.OutputWindow(Stage::Light), light.data());

  // Closed and shown again, the current window is the same, edits and all.
  Toutputform& current = *w.OutputWindow(Stage::QBSP);
  w.viewqbspClick();
  current.outbox()->appendPlainText("a second edit");
  current.close();
  Settle();
  w.viewqbspClick();
  EXPECT_EQ(w.OutputWindow(Stage::QBSP), &current);
  EXPECT_EQ(Text(current), "second run\na second edit");
}

}  // namespace
}  // namespace kiln::test
