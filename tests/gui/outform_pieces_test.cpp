// SPDX-License-Identifier: GPL-3.0-or-later
// A log with a line far longer than any tool writes, or with thousands of
// colours on one line: the output window shows such a line in pieces of
// bounded length and colours, marks where each piece goes on, and Save As
// writes the line whole, as the log held it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <memory>
#include <string>
#include <vector>

#include "output/outform.h"
#include "support/programfolder.h"
#include "support/scripteddialogs.h"
#include "util/logtext/logblocks.h"

namespace kiln::test {
namespace {

// A line of the given length: numbered words, so a piece cut in the wrong
// place or lost shows in the saved file.
std::string LongLine(std::size_t length) {
  std::string line;
  for (int word = 0; line.size() < length; ++word) line += "w" + std::to_string(word) + " ";
  line.resize(length);
  return line;
}

// Blue as the piece mark is, not the grey of black text's smoothed edges.
bool HasPieceMark(const QImage& image) {
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.blue() - c.red() > 60) return true;
    }
  }
  return false;
}

class LongLines : public ::testing::Test {
 protected:
  LongLines() { form->resize(500, 300); }
  std::string Saved() {
    form->SaveText(folder.Path("saved.txt"));
    return ReadFile(folder.Path("saved.txt"));
  }
  QPlainTextEdit& View() const { return *form->outbox(); }

  TempProgramFolder folder;
  ScriptedDialogs dialogs;
  std::unique_ptr<Toutputform> form = std::make_unique<Toutputform>();
};

TEST_F(LongLines, ALongLineShowsInPiecesAndSavesWhole) {
  const std::string line = LongLine(5 * kPieceChars + 123);
  const std::string log = "qbsp castle.map\n" + line + "\nnext line";
  WriteFile(folder.Path("QBSP.txt"), log);
  ASSERT_TRUE(form->LoadLog(folder.Path("QBSP.txt")));

  const QTextDocument& doc = *View().document();
  int pieces = 0;
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    EXPECT_LE(block.length(), 2 * kPieceChars + kLinesPerBlock) << "a block past its bound";
    pieces += LogView::EndsInPiece(block);
  }
  EXPECT_EQ(pieces, 5);
  EXPECT_EQ(Saved(), "qbsp castle.map\r\n" + line + "\r\nnext line") << "not the log's text";
}

// Each piece's end has its mark where the text ends; the line's own end has none.
TEST_F(LongLines, EachPieceEndIsMarked) {
  WriteFile(folder.Path("QBSP.txt"), LongLine(kPieceChars + 50));
  ASSERT_TRUE(form->LoadLog(folder.Path("QBSP.txt")));
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  const QTextDocument& doc = *View().document();
  ASSERT_EQ(doc.blockCount(), 2);
  const struct {
    const char* where;
    QTextBlock block;
    bool marked;
  } ends[] = {{"a piece's end", doc.begin(), true}, {"the line's end", doc.lastBlock(), false}};
  for (const auto& end : ends) {
    QTextCursor cursor(end.block);
    cursor.movePosition(QTextCursor::EndOfBlock);
    View().setTextCursor(cursor);
    View().ensureCursorVisible();
    View().horizontalScrollBar()->setValue(View().horizontalScrollBar()->value() + 40);
    QApplication::processEvents();
    EXPECT_EQ(HasPieceMark(View().viewport()->grab().toImage()), end.marked) << end.where;
  }
}

// A line break typed into a piece is a line break of the file; one taken
// out between two pieces joins nothing that was not joined already.
TEST_F(LongLines, EditsAroundPiecesSaveAsTheyShow) {
  const std::string line = LongLine(2 * kPieceChars + 10);
  const struct {
    const char* what;
    int at;  // in the document
    Qt::Key key;
    std::string saved;
  } edits[] = {
      {"Enter in the first piece", 100, Qt::Key_Return,
       line.substr(0, 100) + "\r\n" + line.substr(100)},
      {"Enter at a piece's start", static_cast<int>(kPieceChars) + 1, Qt::Key_Return,
       line.substr(0, kPieceChars) + "\r\n" + line.substr(kPieceChars)},
      {"Enter at a piece's end", static_cast<int>(kPieceChars), Qt::Key_Return,
       line.substr(0, kPieceChars) + "\r\n" + line.substr(kPieceChars)},
      {"Delete at a piece's end", static_cast<int>(kPieceChars), Qt::Key_Delete, line},
      {"Backspace in the second piece", static_cast<int>(kPieceChars) + 3, Qt::Key_Backspace,
       line.substr(0, kPieceChars + 1) + line.substr(kPieceChars + 2)},
  };
  for (const auto& edit : edits) {
    WriteFile(folder.Path("QBSP.txt"), line);
    ASSERT_TRUE(form->LoadLog(folder.Path("QBSP.txt")));
    QTextCursor cursor(View().document());
    cursor.setPosition(edit.at);
    View().setTextCursor(cursor);
    QTest::keyClick(&View(), edit.key);
    EXPECT_EQ(Saved(), edit.saved) << edit.what;
  }
}

// Text typed over a selection that runs from a block's start into a piece:
// the line before still ends where it did.
TEST_F(LongLines, TypingOverAStretchFromABlocksStartIntoAPieceKeepsTheLineBefore) {
  std::string shortLines;
  for (int i = 0; i < kLinesPerBlock; ++i) shortLines += "s\n";
  const std::string line = LongLine(2 * kPieceChars + 10);
  WriteFile(folder.Path("QBSP.txt"), shortLines + "ab\n" + line);
  ASSERT_TRUE(form->LoadLog(folder.Path("QBSP.txt")));
  const QTextBlock second = View().document()->begin().next();
  ASSERT_TRUE(LogView::EndsInPiece(second));
  QTextCursor cursor(View().document());
  cursor.setPosition(second.position());
  cursor.setPosition(second.next().position() + 5, QTextCursor::KeepAnchor);
  View().setTextCursor(cursor);
  QTest::keyClicks(&View(), "Z");
  std::string saved;
  for (int i = 0; i < kLinesPerBlock; ++i) saved += "s\r\n";
  EXPECT_EQ(Saved(), saved + "Z" + line.substr(kPieceChars + 5));
}

// Going to a line of the log, as the problems list does, counts a long
// line's pieces as the one line they are, and selects all of it.
TEST_F(LongLines, GoingToALineCountsALongLineOnce) {
  const std::string line = LongLine(3 * kPieceChars);
  WriteFile(folder.Path("QBSP.txt"), "first\n" + line + "\nWARNING: after the long line\nlast");
  ASSERT_TRUE(form->LoadLog(folder.Path("QBSP.txt")));
  const struct {
    qsizetype line;
    std::string selected;
  } rows[] = {{1, line}, {2, "WARNING: after the long line"}, {3, "last"}};
  for (const auto& row : rows) {
    form->ShowLine(row.line);
    EXPECT_EQ(View().textCursor().selectedText().remove(QChar::ParagraphSeparator).toStdString(),
              row.selected)
        << "line " << row.line;
  }
}

// Ten thousand colour changes on one line: no block holds more than its
// share of runs, each character keeps its colour, and the file has none.
TEST_F(LongLines, ManyColoursOnOneLineAreBoundedPerBlock) {
  std::string log;
  std::string plain;
  for (int i = 0; i < 10000; ++i) {
    log += "\x1b[3" + std::to_string(1 + i % 6) + "m" + std::to_string(i % 10);
    plain += std::to_string(i % 10);
  }
  WriteFile(folder.Path("Light.txt"), log + "\x1b[0m");
  ASSERT_TRUE(form->LoadLog(folder.Path("Light.txt")));
  const QTextDocument& doc = *View().document();
  int coloured = 0;
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    const auto runs = block.layout()->formats().size();
    EXPECT_LE(runs, 2 * kRunsPerPiece);
    coloured += static_cast<int>(runs);
  }
  EXPECT_EQ(coloured, 10000);
  EXPECT_GE(doc.blockCount(), 10000 / kRunsPerPiece);
  EXPECT_EQ(Saved(), plain);
}

}  // namespace
}  // namespace kiln::test
