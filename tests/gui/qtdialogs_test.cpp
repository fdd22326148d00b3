// SPDX-License-Identifier: GPL-3.0-or-later
// The Qt message boxes and file chooser that stand behind the dialogs seam
// when a person answers them.
#include "platform/qtdialogs.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "support/buildrunfixture.h"
#include "support/filetree.h"
#include "support/programfolder.h"
#include "support/scopedenv.h"
#include "support/whenmodal.h"

namespace kiln::test {
namespace {

// The texts are returned as the buttons carry them, with the "&" that marks a shortcut letter. One
// comparison with a list then checks the wording, the number and the order of the buttons.
std::vector<std::string> ButtonTexts(const QMessageBox& box) {
  std::vector<std::string> texts;
  for (const QAbstractButton* b : box.buttons()) texts.push_back(b->text().toStdString());
  return texts;
}

// One request with all that is expected of the box it opens. The default and escape buttons are
// given by their texts, answer acts on the box while it is open, and result is what Message must
// then return.
struct BoxCase {
  const char* what;
  MessageRequest request;
  QMessageBox::Icon icon;
  std::vector<std::string> buttons;  // in their order
  std::string defaultButton, escapeButton;
  std::function<void(QMessageBox&)> answer;
  MsgResult result;
};

TEST(QtMessageBox, ShowsTheRequestAsWordedAndReturnsTheAnswer) {
  // The text must match in full, with its "&": "&No" finds the button and "No" would not. With no
  // match nothing is clicked, and the box is still open when the answer returns.
  const auto click = [](const char* text) {
    return [text](QMessageBox& box) {
      for (QAbstractButton* b : box.buttons()) {
        if (b->text() == text) QTest::mouseClick(b, Qt::LeftButton);
      }
    };
  };
  // The key goes to the box and not to one of its buttons, so Enter and Escape have to find the
  // default and escape buttons by themselves.
  const auto key = [](Qt::Key k) { return [k](QMessageBox& box) { QTest::keyClick(&box, k); }; };
  // A map name is outside input: markup in it is shown as typed.
  const std::string notice = "Can't find MAP: <b>castle</b>.map";
  // Error and Stop both give the Critical icon. A box with only OK has that button as its escape
  // button too, so Escape there returns Ok, while in a Yes and No box it returns No.
  const std::vector<BoxCase> cases = {
      {"notice, OK clicked",
       {"Kilnmark", notice, MsgIcon::Error, MsgButtons::Ok},
       QMessageBox::Critical,
       {"OK"},
       "OK",
       "OK",
       click("OK"),
       MsgResult::Ok},
      {"notice, Escape",
       {"Kilnmark", notice, MsgIcon::Stop, MsgButtons::Ok},
       QMessageBox::Critical,
       {"OK"},
       "OK",
       "OK",
       key(Qt::Key_Escape),
       MsgResult::Ok},
      {"question, Enter takes Yes",
       {"Confirm", "Open the leak file?", MsgIcon::Question, MsgButtons::YesNo},
       QMessageBox::Question,
       {"&Yes", "&No"},
       "&Yes",
       "&No",
       key(Qt::Key_Return),
       MsgResult::Yes},
      {"question, No clicked",
       {"Confirm", "Open the leak file?", MsgIcon::Question, MsgButtons::YesNo},
       QMessageBox::Question,
       {"&Yes", "&No"},
       "&Yes",
       "&No",
       click("&No"),
       MsgResult::No},
      {"question, Escape is No",
       {"Confirm", "Open the leak file?", MsgIcon::Question, MsgButtons::YesNo},
       QMessageBox::Question,
       {"&Yes", "&No"},
       "&Yes",
       "&No",
       key(Qt::Key_Escape),
       MsgResult::No},
      {"plain box",
       {"Kilnmark", "Done", MsgIcon::None, MsgButtons::Ok},
       QMessageBox::NoIcon,
       {"OK"},
       "OK",
       "OK",
       click("OK"),
       MsgResult::Ok},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Set up before Message is called, because Message returns only once the box has been
    // answered. The checks run in between, while the box and its buttons still exist.
    auto answer = WhenShown<QMessageBox>([&](QMessageBox& box) {
      EXPECT_EQ(box.windowTitle().toStdString(), c.request.title);
      EXPECT_EQ(box.text().toStdString(), c.request.text);
      EXPECT_EQ(box.textFormat(), Qt::PlainText);
      EXPECT_EQ(box.icon(), c.icon);
      EXPECT_EQ(ButtonTexts(box), c.buttons);
      // Both pointers are checked first because the next lines read the texts through them.
      ASSERT_NE(box.defaultButton(), nullptr);
      ASSERT_NE(box.escapeButton(), nullptr);
      EXPECT_EQ(box.defaultButton()->text().toStdString(), c.defaultButton);
      EXPECT_EQ(box.escapeButton()->text().toStdString(), c.escapeButton);
      c.answer(box);
      if (box.isVisible()) box.done(0);  // a failed answer must not hang the test
    });
    QtDialogs dialogs;
    EXPECT_EQ(dialogs.Message(c.request), c.result);
    // Without this count a box that was never seen would skip the checks above unnoticed.
    EXPECT_EQ(answer.runs, 1);
  }
}

// A label shows nothing for a NUL byte; the box shows its symbol and the
// text after it.
TEST(QtMessageBox, ANulByteIsShownAsItsSymbolAndTheTextGoesOn) {
  // Kept outside the handler so that the text can be compared after the box has gone.
  QString shown;
  auto answer = WhenShown<QMessageBox>([&](QMessageBox& box) {
    shown = box.text();
    box.done(0);
  });
  QtDialogs dialogs;
  // The length is given because a string built from the literal alone would end at the NUL byte,
  // as "'2". The 35 bytes are 5 for the quoted part, NUL included, and 30 for the rest.
  dialogs.Message({"Kilnmark", std::string("'2\0x' is not a valid integer value.", 35),
                   MsgIcon::Stop, MsgButtons::Ok});
  EXPECT_EQ(answer.runs, 1);
  EXPECT_EQ(shown, QString::fromUtf8("'2\u2400x' is not a valid integer value."));
}

TEST(QtMessageBox, BelongsToTheProgramsWindowEvenWhenNoneIsActive) {
  // As in the moment after one box has closed and before the window manager
  // has activated the main window again.
  QWidget main;
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  QApplication::setActiveWindow(nullptr);
  // Makes sure of the precondition: with a window still active, the box could get its parent from
  // that and the test would prove nothing about the case without one.
  ASSERT_EQ(QApplication::activeWindow(), nullptr);
  QWidget* owner = nullptr;
  auto answer = WhenShown<QMessageBox>([&](QMessageBox& box) {
    owner = box.parentWidget();
    box.done(0);
  });
  QtDialogs dialogs;
  dialogs.Message({"Kilnmark", "Unable to run VIS!", MsgIcon::None, MsgButtons::Ok});
  EXPECT_EQ(answer.runs, 1);
  EXPECT_EQ(owner, &main);
}

TEST(QtFileChooser, NameFiltersInTheChoosersForm) {
  // Patterns parted by semicolons come out parted by spaces. "*.*" becomes "*", since Qt takes the
  // dot literally and would leave out names without an extension.
  const struct {
    FileFilter filter;
    const char* shown;
  } cases[] = {
      {{"3D MAPs", "*.map"}, "3D MAPs (*.map)"},
      {{"All files", "*.*"}, "All files (*)"},
      {{"Texts", "*.txt;*.log"}, "Texts (*.txt *.log)"},
      {{"Programs", "*"}, "Programs (*)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(QtNameFilter(c.filter).toStdString(), c.shown) << c.filter.patterns;
  }
}

// Each test gets its own folder, request and dialogs, so a test may change the request freely.
class QtFileChooserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir.Path() + "castle.map", "{ }\n");
    WriteFile(dir.Path() + "tower.txt", "");
    request.title = "Select a MAP file";
    request.filters = {{"3D MAPs", "*.map"}, {"All files", "*.*"}};
    // The index counts from 0, so 1 asks for "All files" and not for the first filter.
    request.filterIndex = 1;
    request.initialPath = dir.Path() + "castle.map";
    request.mustExist = true;
  }
  ScopedTempDir dir{"kilnmark-chooser-"};
  ChooserRequest request;
  QtDialogs dialogs;
};

TEST_F(QtFileChooserTest, OpensAsAskedAndReturnsTheChoiceWithItsFilter) {
  auto choose = WhenShown<QFileDialog>([&](QFileDialog& chooser) {
    EXPECT_EQ(chooser.windowTitle(), "Select a MAP file");
    EXPECT_EQ(chooser.nameFilters(), (QStringList{"3D MAPs (*.map)", "All files (*)"}));
    EXPECT_EQ(chooser.selectedNameFilter(), "All files (*)");
    EXPECT_EQ(chooser.fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(chooser.acceptMode(), QFileDialog::AcceptOpen);
    // Qt gives the path without a slash at its end, and RealFolder gives it with one.
    EXPECT_EQ(chooser.directory().absolutePath().toStdString() + "/", RealFolder(dir.Path()));
    // Moves from filter 1 to filter 0, so the index returned must come from the chooser and can't
    // be the request's own handed back.
    chooser.selectNameFilter("3D MAPs (*.map)");
    chooser.selectFile(QString::fromStdString(dir.Path() + "castle.map"));
    // QFileDialog declares accept as protected, but it is public in QDialog. The call is virtual,
    // so the cast still reaches the file dialog's own version with its check of the chosen name.
    static_cast<QDialog&>(chooser).accept();  // as the Open button does
    // The chooser stays open if it refuses the name. Rejecting it lets ChooseFile return, and the
    // test then fails on the missing choice instead of waiting.
    if (chooser.isVisible()) chooser.reject();
  });
  const auto chosen = dialogs.ChooseFile(request);
  EXPECT_EQ(choose.runs, 1);
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(chosen->path, RealFolder(dir.Path()) + "castle.map");
  EXPECT_EQ(chosen->filterIndex, 0);
}

TEST_F(QtFileChooserTest, CancelGivesNoChoiceAndATypedNameGetsTheDefaultSuffix) {
  auto cancel = WhenShown<QFileDialog>([](QFileDialog& chooser) { chooser.reject(); });
  EXPECT_FALSE(dialogs.ChooseFile(request).has_value());
  EXPECT_EQ(cancel.runs, 1);

  // Save As: any name, and "txt" added to one typed without an extension.
  request.title = "Save Output Text As...";
  request.filters = {{"Text files", "*.txt"}, {"All files", "*.*"}};
  request.filterIndex = 0;
  request.initialPath = "";
  request.mustExist = false;
  request.defaultSuffix = "txt";
  auto type = WhenShown<QFileDialog>([&](QFileDialog& chooser) {
    EXPECT_EQ(chooser.fileMode(), QFileDialog::AnyFile);
    EXPECT_EQ(chooser.defaultSuffix(), "txt");
    // Puts the name typed next into the test's own folder, where the expected path looks for it.
    chooser.setDirectory(QString::fromStdString(dir.Path()));
    // No such file exists, which this mode allows. The name has no extension, so "QBSP output"
    // comes back as "QBSP output.txt".
    chooser.selectFile("QBSP output");
    static_cast<QDialog&>(chooser).accept();  // as the Open button does
    if (chooser.isVisible()) chooser.reject();
  });
  const auto chosen = dialogs.ChooseFile(request);
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(chosen->path, RealFolder(dir.Path()) + "QBSP output.txt");
  EXPECT_EQ(chosen->filterIndex, 0);
}

// The chooser is Qt's own on every desktop, and neither it nor Qt keeps
// anything of it in the user's folders: no history, last folder or layout.
TEST_F(QtFileChooserTest, LeavesNothingOfItsOwnInTheUsersFolders) {
  std::vector<std::string> userFolders;
  for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
    // Variables that aren't set are passed over, as a string can't be made from a null pointer.
    if (const char* folder = std::getenv(name)) userFolders.emplace_back(folder);
  }
  // With no folder to watch, the comparison at the end would hold whatever the chooser wrote.
  ASSERT_FALSE(userFolders.empty());
  const TreeState before = ReadTreeState(userFolders);
  // Starts as true so that the check below also fails if the handler never ran.
  bool native = true;
  auto choose = WhenShown<QFileDialog>([&](QFileDialog& chooser) {
    native = !chooser.testOption(QFileDialog::DontUseNativeDialog);
    chooser.selectFile(QString::fromStdString(dir.Path() + "castle.map"));
    static_cast<QDialog&>(chooser).accept();
    if (chooser.isVisible()) chooser.reject();
  });
  ASSERT_TRUE(dialogs.ChooseFile(request).has_value());
  EXPECT_FALSE(native);
  // A cancelled chooser is tried as well as an accepted one before the folders are read again, so
  // traces left by either way of closing show up.
  auto cancel = WhenShown<QFileDialog>([](QFileDialog& chooser) { chooser.reject(); });
  EXPECT_FALSE(dialogs.ChooseFile(request).has_value());
  EXPECT_EQ(choose.runs + cancel.runs, 2);
  std::string changes;
  // Joined into one string so that a failure prints all the changes at once.
  for (const auto& line : TreeChanges(before, ReadTreeState(userFolders))) changes += line + "\n";
  EXPECT_EQ(changes, "");
}

}  // namespace
}  // namespace kiln::test
