// SPDX-License-Identifier: GPL-3.0-or-later
// The output window: its designed layout, loading a log, Save As with its
// chooser and failures, and Close hiding the window without losing anything.
#include "output/outform.h"
#include "platform/formfont.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QFrame>
#include <QImage>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/findcontrol.h"
#include "support/programfolder.h"
#include "support/scripteddialogs.h"
#include "support/textcolour.h"
#include "support/tinytmpfs.h"

namespace kiln::test {
namespace {

// The lines as the view shows them (block breaks and line separators alike).
std::vector<QString> Lines(const QPlainTextEdit& view) {
  // The split keeps empty parts, so "one\ntwo\n" gives three entries with an empty one last, and
  // an empty view gives a single empty string. The expected line lists below count on both.
  const QStringList lines = view.toPlainText().split('\n');
  return {lines.begin(), lines.end()};
}

// A log of numbered lines, ending in a line break.
std::string NumberedLog(int lines) {
  std::string log;
  // Numbers start at 0, so the last numbered line is lines - 1, and the view shows one more, empty
  // line after its break.
  for (int i = 0; i < lines; ++i) log += "line " + std::to_string(i) + "\n";
  return log;
}

// Googletest builds a new fixture for each test, so a test starts with its own folder, dialog
// script and unshown form.
class OutputWindow : public ::testing::Test {
 protected:
  template <typename T>
  T* Control(const char* name) const {
    return Find<T>(*form, name);
  }
  // The control numbers run against the order on screen: BitBtn2 is Save As and sits to the left
  // of BitBtn1, which is Close.
  QPushButton* SaveAs() const { return Control<QPushButton>("BitBtn2"); }
  QPushButton* Close() const { return Control<QPushButton>("BitBtn1"); }

  // This returns void because ASSERT_TRUE leaves the function with a plain return. A failure ends
  // only this helper and marks the test failed; the calling test runs on.
  void ShowAndWait() {
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  }
  // Saves through the chooser answering with the given path.
  void SaveTo(const std::string& chosen) {
    // The answer is queued first because the handler asks for a path while it runs. The handler is
    // called directly, so an exception from it would surface in the test.
    dialogs.QueueChoice(ChooserResult{chosen, 0});
    form->BitBtn2Click();
  }
  // A click on Save As as the user makes it: an error the handler throws
  // travels to the application's error hook instead of into the test.
  void ClickSaveAs(const std::string& chosen) {
    dialogs.QueueChoice(ChooserResult{chosen, 0});
    // The click is delivered synchronously: when it returns, the handler has run and its messages
    // can be checked at once.
    QTest::mouseClick(SaveAs(), Qt::LeftButton);
  }

  // The order of these members matters. The form is built last, when folder and dialogs are in
  // place, and destroyed first, while both still exist.
  TempProgramFolder folder;
  ScriptedDialogs dialogs;
  std::unique_ptr<Toutputform> form = std::make_unique<Toutputform>();
};

TEST_F(OutputWindow, StartsHiddenWithTheDesignedContent) {
  EXPECT_FALSE(form->isVisible());
  EXPECT_TRUE(form->isWindow());
  EXPECT_EQ(form->windowTitle(), "outputform");
  EXPECT_EQ(form->size(), QSize(435, 300));
  // A window of its own, so it carries the program's icon itself.
  EXPECT_TRUE(form->windowIcon().availableSizes().contains(QSize(32, 32)));
  QPlainTextEdit* view = form->outbox();
  // Checked with ASSERT because the lines below dereference the pointer.
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->objectName(), "outbox");
  EXPECT_EQ(view->toPlainText(), "hello there");
  EXPECT_FALSE(view->isReadOnly());
  // Without wrapping, a long log line stays on one row and is reached with the horizontal scroll
  // bar.
  EXPECT_EQ(view->lineWrapMode(), QPlainTextEdit::NoWrap);
  EXPECT_EQ(view->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(view->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_TRUE(view->font().bold());
  EXPECT_EQ(view->font().family(), FormFont().family());
  EXPECT_EQ(view->font().pointSize(), 8);
  EXPECT_EQ(view->palette().color(QPalette::Text), QColor(Qt::black));
  EXPECT_EQ(SaveAs()->text(), "Save As...");
  EXPECT_EQ(Close()->text(), "&Close");
  // The fixture's unique_ptr owns the form. With this attribute Qt would delete it on close,
  // taking the text along and leaving the owner with a dead pointer.
  EXPECT_FALSE(form->testAttribute(Qt::WA_DeleteOnClose));
}

TEST_F(OutputWindow, ButtonsCarryTheirPictures) {
  const QIcon save = SaveAs()->icon();
  // Both states are asked for by name. Qt would make up a grey picture from the normal one if none
  // were supplied, so comparing with diskette_grey.xpm proves that the supplied one is used.
  const QImage normal = save.pixmap(16, QIcon::Normal).toImage();
  const QImage greyed = save.pixmap(16, QIcon::Disabled).toImage();
  ASSERT_FALSE(normal.isNull());
  // Both sides are converted to one format, since QImage counts pictures of different formats as
  // unequal even when their pixels match.
  EXPECT_EQ(normal.convertToFormat(QImage::Format_ARGB32),
            QImage(":/outform/diskette.xpm").convertToFormat(QImage::Format_ARGB32));
  EXPECT_EQ(greyed.convertToFormat(QImage::Format_ARGB32),
            QImage(":/outform/diskette_grey.xpm").convertToFormat(QImage::Format_ARGB32));
  EXPECT_FALSE(Close()->icon().isNull());
}

TEST_F(OutputWindow, ButtonsStayBottomRightWhenResized) {
  ShowAndWait();
  // A widget's own position is relative to its parent, and these sit at different depths. Mapping
  // them all to the form makes their rectangles comparable.
  const auto inForm = [&](QWidget* wid) {
    return QRect(wid->mapTo(form.get(), QPoint(0, 0)), wid->size());
  };
  // The button strip and its buttons keep the size they have at the start.
  const QSize strip = Control<QFrame>("Panel2")->size();
  const QRect saveAs = SaveAs()->geometry();
  const QRect close = Close()->geometry();
  // The designed size, a larger one and one smaller than designed, so both growing and shrinking
  // are covered.
  const std::vector<QSize> sizes = {{435, 300}, {700, 520}, {300, 200}};
  for (const QSize& size : sizes) {
    form->resize(size);
    // Lets pending resize and layout events run; the geometries read below could otherwise be
    // those of the previous size.
    QApplication::processEvents();
    SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
    const QRect window = form->rect();
    // The bottom bar runs along the window's whole bottom edge ...
    const QRect bar = inForm(Control<QFrame>("Panel1"));
    EXPECT_EQ(bar.left(), window.left());
    EXPECT_EQ(bar.right(), window.right());
    EXPECT_EQ(bar.bottom(), window.bottom());
    // ... the buttons' strip sits in its right end, unchanged, the buttons in it ...
    const QRect buttons = inForm(Control<QFrame>("Panel2"));
    EXPECT_EQ(buttons.size(), strip);
    EXPECT_EQ(buttons.bottomRight(), window.bottomRight());
    EXPECT_TRUE(bar.contains(buttons));
    EXPECT_EQ(SaveAs()->parentWidget(), Control<QFrame>("Panel2"));
    EXPECT_EQ(Close()->parentWidget(), Control<QFrame>("Panel2"));
    EXPECT_EQ(SaveAs()->geometry(), saveAs);
    EXPECT_EQ(Close()->geometry(), close);
    EXPECT_LT(saveAs.right(), close.left());
    // ... and the text takes all above it, with an even margin.
    const QRect textPanel = inForm(Control<QFrame>("Panel3"));
    EXPECT_EQ(textPanel.topLeft(), window.topLeft());
    EXPECT_EQ(textPanel.right(), window.right());
    // QRect::bottom() is the last row inside the rectangle, top + height - 1. A panel at 0 with
    // height 250 has bottom 249, and a bar right below it starts at 250.
    EXPECT_EQ(textPanel.bottom() + 1, bar.top());
    const QRect view = inForm(form->outbox());
    // The width of the margin is left open: it is read off the left side, must be above zero, and
    // is then demanded on all four sides.
    const int margin = view.left() - textPanel.left();
    EXPECT_GT(margin, 0);
    EXPECT_EQ(view, textPanel.adjusted(margin, margin, -margin, -margin));
  }
}

TEST_F(OutputWindow, TabVisitsCloseSaveAsAndTheView) {
  ShowAndWait();
  form->activateWindow();
  // Keyboard focus exists only in the active window. Until then setFocus is merely remembered and
  // focusWidget() would not give the button.
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  Close()->setFocus();
  // The round starts on Close and returns to it. The last step also shows that the view passes Tab
  // on, where a QPlainTextEdit by default inserts a tab character.
  const std::vector<QWidget*> order = {SaveAs(), form->outbox(), Close()};
  for (QWidget* next : order) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
  }
}

TEST_F(OutputWindow, EnterPressesTheFocusedButton) {
  ShowAndWait();
  SaveAs()->setFocus();
  // Return, unlike Space, presses a QPushButton only if it is a default or auto-default one. No
  // answer is queued, so the chooser request is recorded and nothing is saved.
  QTest::keyClick(SaveAs(), Qt::Key_Return);  // the chooser is cancelled
  EXPECT_EQ(dialogs.choosers.size(), 1u);
  EXPECT_TRUE(form->isVisible());
  Close()->setFocus();
  QTest::keyClick(Close(), Qt::Key_Return);
  EXPECT_FALSE(form->isVisible());
  // Still one request: Return on Close did not press Save As as well.
  EXPECT_EQ(dialogs.choosers.size(), 1u);
}

TEST_F(OutputWindow, LoadEndsLinesAtLfAndCrLfAndRewritesAtALoneCr) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<QString> lines;
    std::string saved;
  };
  // In "mixed", the lone CR drops "a" and "b" takes its place, LF ends "b", CR LF ends "c" as one
  // break, and the last LF ends an empty line. That makes three breaks and four entries. A CR with
  // nothing after it wipes nothing, so "two" stays.
  const std::vector<Case> cases = {
      {"LF", "one\ntwo\n", {"one", "two", ""}, "one\r\ntwo\r\n"},
      {"lone CR: the last writing", "one\rtwo", {"two"}, "two"},
      {"CR LF", "one\r\ntwo\r\n", {"one", "two", ""}, "one\r\ntwo\r\n"},
      {"mixed", "a\rb\nc\r\n\n", {"b", "c", "", ""}, "b\r\nc\r\n\r\n"},
      {"CR at the end changes nothing", "one\ntwo\r", {"one", "two"}, "one\r\ntwo"},
      {"empty", "", {""}, ""},
  };
  // One form loads all cases in turn, so each load must replace the text before it; the empty log
  // at the end would reveal any leftovers.
  for (const auto& c : cases) {
    WriteFile(folder.Path("QBSP.txt"), c.bytes);
    // The file is written by its full path but loaded by its bare name, which therefore has to
    // resolve to the program folder.
    ASSERT_TRUE(form->LoadLog("QBSP.txt")) << c.name;
    EXPECT_EQ(Lines(*form->outbox()), c.lines) << c.name;
    // Saves without the chooser, which keeps this test to line ends alone.
    form->SaveText(folder.Path("saved.txt"));
    EXPECT_EQ(ReadFile(folder.Path("saved.txt")), c.saved) << c.name;
  }
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(OutputWindow, ColouredLogShowsItsColoursAndSavesCleanText) {
  // The indexes follow the escape codes in the log: ESC[33m is colour 3, ESC[90m is 8, the first
  // bright one, and ESC[36m is 6. The red is given as direct RGB by 38;2;255;0;0.
  const Rgb amber = ReadableColour(BasicColour(3), 0xFFFFFF);
  const Rgb grey = ReadableColour(BasicColour(8), 0xFFFFFF);
  const Rgb red = ReadableColour(0xFF0000, 0xFFFFFF);
  // Enough lines before the coloured ones that they lie in a later block.
  std::string log;
  std::string clean;
  for (int i = 0; i < 40; ++i) {
    log += "\x1b[36mline " + std::to_string(i) + "\x1b[0m\n";
    clean += "line " + std::to_string(i) + "\r\n";
  }
  // The progress line is rewritten twice by lone CRs, so only "[100%] done" remains, still in the
  // grey set before the first CR. The title sequence from ESC ] to BEL disappears. The log ends in
  // the middle of an escape sequence, which must leave just "cut".
  log +=
      "\x1b[33mWARNING: brush 3\x1b[0m\n"
      "\x1b[90m[  0%]  ...\r[ 50%]  est: 00:00:01\r[100%] done\x1b[0m\r\n"
      "\x1b]0;qbsp\x07\x1b[38;2;255;0;0mERROR: leak\x1b[0m\n"
      "cut\x1b[3";
  clean += "WARNING: brush 3\r\n[100%] done\r\nERROR: leak\r\ncut";
  WriteFile(folder.Path("QBSP.txt"), log);
  ASSERT_TRUE(form->LoadLog("QBSP.txt"));

  const QString text = form->outbox()->toPlainText();
  // A line break is one character in the plain text and one position in the document, so an index
  // found here can be used as a document position.
  const int warning = static_cast<int>(text.indexOf("WARNING"));
  const int percent = static_cast<int>(text.indexOf("[100%]"));
  const int error = static_cast<int>(text.indexOf("ERROR"));
  // Makes sure the coloured line is not in the first block, where a position in the block and one
  // in the document would be the same and a mix-up would go unnoticed.
  ASSERT_GT(form->outbox()->document()->findBlock(warning).blockNumber(), 0);
  EXPECT_EQ(ColourAt(*form->outbox(), 0), ReadableColour(BasicColour(6), 0xFFFFFF));
  EXPECT_EQ(ColourAt(*form->outbox(), warning), amber);
  // "WARNING: brush 3" has 16 characters, so offsets 0 to 15 are amber and offset 16 is the break
  // after it.
  EXPECT_EQ(ColourAt(*form->outbox(), warning + 15), amber);
  EXPECT_EQ(ColourAt(*form->outbox(), warning + 16), 0x000000u);  // the line's end
  EXPECT_EQ(ColourAt(*form->outbox(), percent), grey);
  EXPECT_EQ(ColourAt(*form->outbox(), error), red);
  EXPECT_EQ(ColourAt(*form->outbox(), static_cast<int>(text.indexOf("cut"))), 0x000000u);

  // Painted in that colour, not only recorded.
  ShowAndWait();
  form->outbox()->setFocus();
  QTextCursor cursor(form->outbox()->document());
  // The cursor stays here without a selection, so no highlight covers the colour. The typing
  // further down also goes in at this place.
  cursor.setPosition(warning);
  form->outbox()->setTextCursor(cursor);
  // Only the visible part of the view is grabbed, and 40 lines stand above this one, so it has to
  // be scrolled into sight first.
  form->outbox()->centerCursor();
  QApplication::processEvents();
  const QImage shot = form->outbox()->viewport()->grab().toImage();
  bool amberPainted = false;
  for (int y = 0; y < shot.height() && !amberPainted; ++y) {
    for (int x = 0; x < shot.width() && !amberPainted; ++x) {
      // The mask drops the alpha byte, which pixel() returns on top of the RGB value. One exact
      // match is enough, as smoothed letter edges are blends of text and background.
      amberPainted = (shot.pixel(x, y) & 0xFFFFFF) == amber;
    }
  }
  EXPECT_TRUE(amberPainted);

  // Saved before anything is typed, so the file must match the log without its escape sequences.
  SaveTo(folder.Path("saved.txt"));
  EXPECT_EQ(ReadFile(folder.Path("saved.txt")), clean);
  EXPECT_EQ(ReadFile(folder.Path("QBSP.txt")), log);  // the log itself untouched

  // Typing in front of a coloured word moves its colour along with it.
  QTest::keyClicks(form->outbox(), "ab");
  EXPECT_EQ(ColourAt(*form->outbox(), warning), 0x000000u);
  EXPECT_EQ(ColourAt(*form->outbox(), warning + 2), amber);
  // Two typed characters move the amber run from offsets 0 to 15 to offsets 2 to 17, and the
  // line's end to 18. The typed pair itself stays black.
  EXPECT_EQ(ColourAt(*form->outbox(), warning + 17), amber);
  EXPECT_EQ(ColourAt(*form->outbox(), warning + 18), 0x000000u);
  EXPECT_EQ(ColourAt(*form->outbox(), percent + 2), grey);
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(OutputWindow, FailedLoadShowsNothingAndKeepsTheText) {
  // Text that exists nowhere but in the view, so a load that cleared the view before failing would
  // show.
  form->outbox()->setPlainText("edited\nby hand");
  // A folder bearing the log's name covers a path that exists but cannot be read as a file, next
  // to one that does not exist.
  std::filesystem::create_directory(folder.Path("VIS.txt"));
  for (const char* path : {"missing.txt", "VIS.txt"}) {
    EXPECT_FALSE(form->LoadLog(path)) << path;
    EXPECT_EQ(form->outbox()->toPlainText(), "edited\nby hand") << path;
  }
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_FALSE(form->isVisible());
}

TEST_F(OutputWindow, SaveAsWritesTheTextWithCrLf) {
  struct Case {
    const char* name;
    std::string log;
    std::string saved;
  };
  // E9 A0 before a line break is not valid UTF-8, so these bytes must be carried through as
  // Latin-1. A0 is a no-break space, which Qt's toPlainText() turns into an ordinary space: a save
  // built on that call would write 20 here.
  const std::vector<Case> cases = {
      {"lines that had a break get CR LF", "a\nb\n", "a\r\nb\r\n"},
      {"no break added after the last line", "a\nb", "a\r\nb"},
      {"Latin-1 bytes kept", "caf\xE9\xA0\n", "caf\xE9\xA0\r\n"},
      {"UTF-8 kept", "caf\xC3\xA9\r\n", "caf\xC3\xA9\r\n"},
      {"empty text, empty file", "", ""},
  };
  for (const auto& c : cases) {
    WriteFile(folder.Path("log.txt"), c.log);
    // The old content is longer than any case, so a save that did not truncate the file would
    // leave '#' characters behind, most plainly with the empty text.
    WriteFile(folder.Path("saved.txt"), std::string(4096, '#'));  // replaced without a question
    ASSERT_TRUE(form->LoadLog("log.txt"));
    SaveTo(folder.Path("saved.txt"));
    EXPECT_EQ(ReadFile(folder.Path("saved.txt")), c.saved) << c.name;
  }
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(OutputWindow, SaveAsWritesEdits) {
  WriteFile(folder.Path("log.txt"), "first\nsecond");
  ASSERT_TRUE(form->LoadLog("log.txt"));
  ShowAndWait();
  QPlainTextEdit* view = form->outbox();
  view->setFocus();
  // The log has no final break, so the end of the document is right behind "second" and the "!"
  // joins that line.
  QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
  QTest::keyClicks(view, "!");
  QTest::keyClick(view, Qt::Key_Return);
  QTest::keyClicks(view, "third");
  // Qt stores this as the line separator U+2028, not as a new block; the saved file must have CR
  // LF for it too.
  QTest::keyClick(view, Qt::Key_Return, Qt::ShiftModifier);  // a line break inside the block
  QTest::keyClicks(view, "fourth");
  QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
  // Selects the whole first line, so the typing that follows replaces "first" with "1st".
  QTest::keyClick(view, Qt::Key_End, Qt::ShiftModifier);
  QTest::keyClicks(view, "1st");
  SaveTo(folder.Path("edited.txt"));
  EXPECT_EQ(ReadFile(folder.Path("edited.txt")), "1st\r\nsecond!\r\nthird\r\nfourth");
}

// One stray byte spoils its own line only: the others show as the UTF-8 they
// are, and Save As gives every line back in the bytes it was read from.
TEST_F(OutputWindow, EachLineShowsAndSavesInItsOwnEncoding) {
  WriteFile(folder.Path("log.txt"),
            "caf\xC3\xA9 ok\r\nna\xEFve\n\x1b[31m\xC3\xA9t\xC3\xA9\x1b[0m\n\xFF");
  ASSERT_TRUE(form->LoadLog("log.txt"));
  EXPECT_EQ(
      Lines(*form->outbox()),
      (std::vector<QString>{QString::fromUtf8("caf\xC3\xA9 ok"), QString::fromLatin1("na\xEFve"),
                            QString::fromUtf8("\xC3\xA9t\xC3\xA9"), QString::fromLatin1("\xFF")}));
  SaveTo(folder.Path("saved.txt"));
  EXPECT_EQ(ReadFile(folder.Path("saved.txt")),
            "caf\xC3\xA9 ok\r\nna\xEFve\r\n\xC3\xA9t\xC3\xA9\r\n\xFF");
}

// A Latin-1 log of several blocks with a character that Latin-1 cannot hold
// typed into one line: that line is saved as UTF-8, whole, and every other
// line stays as it was read.
TEST_F(OutputWindow, TypedCharacterBeyondLatin1MakesItsOwnLineUtf8) {
  std::string log;
  for (int i = 0; i < 100; ++i) log += "caf\xE9 " + std::to_string(i) + "\n";
  WriteFile(folder.Path("log.txt"), log);
  ASSERT_TRUE(form->LoadLog("log.txt"));
  ShowAndWait();
  QPlainTextEdit* view = form->outbox();
  view->setFocus();
  QTextCursor cursor = view->textCursor();
  cursor.setPosition(static_cast<int>(view->toPlainText().indexOf(" 40\n")));
  view->setTextCursor(cursor);
  // Typed as a keyboard layout with the euro sign gives it (QTest types ASCII only).
  QKeyEvent euro(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(QChar(0x20AC)));
  QApplication::sendEvent(view, &euro);
  QTest::keyClicks(view, "x");
  SaveTo(folder.Path("saved.txt"));
  std::string expected;
  for (int i = 0; i < 100; ++i) {
    expected += (i == 40 ? "caf\xC3\xA9\xE2\x82\xACx " : "caf\xE9 ") + std::to_string(i) + "\r\n";
  }
  EXPECT_EQ(ReadFile(folder.Path("saved.txt")), expected);
}

TEST_F(OutputWindow, BigLogScrollsToItsLastLine) {
  // Lines share blocks; the scroll bar must still span every line at once.
  const int kLines = 5000;
  WriteFile(folder.Path("VIS.txt"), NumberedLog(kLines));
  ASSERT_TRUE(form->LoadLog("VIS.txt"));
  ShowAndWait();
  QPlainTextEdit* view = form->outbox();
  QScrollBar* bar = view->verticalScrollBar();
  // The view has 5001 rows, the last one empty, and the bar stops short of that by about a page.
  // Between 4900 and 5000 therefore means that rows are counted; counting blocks would give far
  // less.
  EXPECT_GT(bar->maximum(), kLines - 100);
  EXPECT_LE(bar->maximum(), kLines);
  // A new width makes the layout forget its line counts; the view restores them.
  form->resize(form->width() + 120, form->height());
  QApplication::processEvents();
  EXPECT_GT(bar->maximum(), kLines - 100) << "after a resize";
  bar->setValue(bar->maximum());
  QApplication::processEvents();
  // A point just above the lower edge of the viewport, which shows the end of the text once the
  // bar is at its maximum.
  QTextCursor last = view->cursorForPosition(QPoint(4, view->viewport()->height() - 4));
  // Moves by line, not by block: a block holds several log lines, and a block move would select
  // all of them.
  last.movePosition(QTextCursor::StartOfLine);
  last.movePosition(QTextCursor::EndOfLine, QTextCursor::KeepAnchor);
  EXPECT_EQ(last.selectedText(), "") << "the empty line after the final break";
  last.movePosition(QTextCursor::Up);
  last.movePosition(QTextCursor::StartOfLine);
  last.movePosition(QTextCursor::EndOfLine, QTextCursor::KeepAnchor);
  EXPECT_EQ(last.selectedText(), QString("line %1").arg(kLines - 1));
  SaveTo(folder.Path("saved.txt"));
  std::string expected = NumberedLog(kLines);
  // Inserting CR pushes the LF one place on, so the search resumes two places later. With one
  // place it would find the same LF again and not end.
  for (size_t at = 0; (at = expected.find('\n', at)) != std::string::npos; at += 2) {
    expected.insert(at, "\r");
  }
  EXPECT_EQ(ReadFile(folder.Path("saved.txt")), expected);
}

TEST_F(OutputWindow, NameWithoutExtensionGetsTxt) {
  // A bare name lands in the program folder, and an extension other than txt is kept.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {folder.Path("report"), folder.Path("report.txt")},
      {"relative", folder.Path("relative.txt")},
      {folder.Path("keep.log"), folder.Path("keep.log")},
  };
  for (const auto& [chosen, written] : cases) {
    SaveTo(chosen);
    EXPECT_EQ(ReadFile(written), "hello there") << chosen;
  }
  // The text went to report.txt alone; no file was made under the name as chosen.
  EXPECT_FALSE(Exists(folder.Path("report")));
}

TEST_F(OutputWindow, ChooserAsksAndStartsFromTheLastName) {
  form->BitBtn2Click();  // cancelled: nothing written
  SaveTo(folder.Path("first"));
  SaveTo(folder.Path("second.txt"));
  // Stops the test here if the count is wrong, since the requests are indexed below.
  ASSERT_EQ(dialogs.choosers.size(), 3u);
  for (const ChooserRequest& request : dialogs.choosers) {
    EXPECT_EQ(request.title, "Save Output Text As...");
    EXPECT_EQ(request.filters,
              (std::vector<FileFilter>{{"Text Files", "*.txt"}, {"All Files", "*.*"}}));
    EXPECT_EQ(request.filterIndex, 0);
    EXPECT_EQ(request.defaultSuffix, "txt");
    EXPECT_FALSE(request.mustExist);
  }
  EXPECT_EQ(dialogs.choosers[0].initialPath, "");
  // Still empty: a cancelled chooser leaves no name to start from. The third request then offers
  // the first save's name with its added extension.
  EXPECT_EQ(dialogs.choosers[1].initialPath, "");
  EXPECT_EQ(dialogs.choosers[2].initialPath, folder.Path("first.txt"));
  EXPECT_TRUE(dialogs.messages.empty());
  // Two entries, first.txt and second.txt, so the cancelled chooser left no file. The count relies
  // on the folder being empty when the test starts.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Dir()),
                          std::filesystem::directory_iterator()),
            2);
}

TEST_F(OutputWindow, SaveFailuresReachTheErrorHookAndChangeNothing) {
  struct Case {
    const char* name;
    std::string chosen;
    std::string report;
  };
  std::vector<Case> cases = {
      {"missing folder", folder.Path("nofolder/out"),
       "Cannot create file " + folder.Path("nofolder/out.txt") + "."},
  };
  const std::string fullDir = folder.Path("full");
  std::filesystem::create_directory(fullDir);
  TinyTmpfs fullDisk(fullDir);
  // Where no full file system can be had, this is false and the second case is left out.
  const bool full = fullDisk.Fill();
  // A name with an extension, so the suffix rule leaves it alone.
  if (full) cases.push_back({"full disk", fullDir + "/full.txt", "Stream write error."});
  ShowAndWait();
  form->outbox()->setPlainText("kept\ntext");
  const QRect geometry = form->geometry();
  for (const auto& c : cases) {
    dialogs.messages.clear();
    // Goes through a real click, since the point is that the exception ends up as one message box
    // from the error hook.
    ClickSaveAs(c.chosen);
    ASSERT_EQ(dialogs.messages.size(), 1u) << c.name;
    EXPECT_EQ(dialogs.messages[0],
              (MessageRequest{"Kilnmark", c.report, MsgIcon::Stop, MsgButtons::Ok}))
        << c.name;
    EXPECT_TRUE(form->isVisible()) << c.name;
    EXPECT_EQ(form->geometry(), geometry) << c.name;
    EXPECT_EQ(form->outbox()->toPlainText(), "kept\ntext") << c.name;
  }
  EXPECT_FALSE(Exists(folder.Path("nofolder")));
  // The skip comes last, so the missing-folder case has been checked even where the full-disk one
  // cannot run.
  if (!full) GTEST_SKIP() << "no full tmpfs for the full-disk case: " << fullDisk.Problem();
}

TEST_F(OutputWindow, ClosingHidesAndKeepsEverything) {
  const std::vector<std::pair<const char*, std::function<void()>>> ways = {
      {"Close button", [&] { QTest::mouseClick(Close(), Qt::LeftButton); }},
      {"Alt+C from the text view",
       [&] { QTest::keyClick(form->outbox(), Qt::Key_C, Qt::AltModifier); }},
      {"title bar close box", [&] { form->close(); }},
  };
  // Turns null if the form is destroyed, so the test can notice that without touching a dead
  // object.
  QPointer<Toutputform> alive(form.get());
  QSignalSpy closes(form.get(), &Toutputform::closedByUser);
  for (const auto& [name, closeIt] : ways) {
    ShowAndWait();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // Offscreen, a window shown again is still the platform's focus window
    // from before, so the widgets are not told it is active once more.
    if (QApplication::activeWindow() != form.get()) QApplication::setActiveWindow(form.get());
    form->outbox()->setFocus();
    // A place and size other than the designed ones, so that a window reset on reopening would be
    // caught by the frame check.
    form->setGeometry(120, 90, 510, 330);
    QApplication::processEvents();
    form->outbox()->setPlainText(QString("text before ") + name);
    form->outbox()->appendPlainText("typed");
    const QRect frame = form->frameGeometry();
    const WId platformWindow = form->winId();
    closeIt();
    // A mnemonic presses its button with a short animation, then clicks.
    EXPECT_TRUE(QTest::qWaitFor([&] { return alive.isNull() || !form->isVisible(); }, 2000))
        << name;
    ASSERT_FALSE(alive.isNull()) << name;
    EXPECT_EQ(closes.count(), 1) << name << ": not told once as a close";
    // Starts the count again, so that the later check sees only what showing and hiding by the
    // program emit.
    closes.clear();
    ShowAndWait();
    EXPECT_EQ(form->frameGeometry(), frame) << name;
    // The same platform window: a new one would be placed anew by an X11
    // window manager, wherever the user had put the window.
    EXPECT_EQ(form->winId(), platformWindow) << name;
    EXPECT_EQ(form->outbox()->toPlainText(), QString("text before ") + name + "\ntyped") << name;
    // Hides without a close event, which must not emit closedByUser, and leaves the form hidden
    // for the next way of closing.
    form->hide();
    EXPECT_EQ(closes.count(), 0) << "the program's hide was told as a close";
  }
}

}  // namespace
}  // namespace kiln::test
