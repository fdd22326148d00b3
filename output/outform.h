// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The output window: one compile stage's log in an editable view, with Save
// As. The build run creates it hidden, titles it and loads the log; Close and
// the title bar's close box only hide it, so its text and edits stay.
#include <QPlainTextEdit>
#include <QPoint>
#include <QTextBlock>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "util/logtext/logblocks.h"
#include "util/logtext/logtext.h"
#include "util/logtext/terminaltext.h"

class QCloseEvent;
class QLabel;
class QPushButton;
class QHideEvent;
class QPaintEvent;
class QResizeEvent;
namespace Ui {
class outputform;
}

namespace kiln {

class FindBar;

// The text view `outbox`. Loaded lines share blocks, and a long line is cut
// into pieces, each piece's end marked (see BlockCutter); the view's layout
// counts a block as one line until it lays it out, and forgets every count
// when the width changes, so the view tells it the real counts again each
// time: the vertical scroll bar then spans every line at once.
class LogView : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit LogView(QWidget* parent = nullptr);
  // Replaces the text (lines separated by '\n') and shows each run in its
  // colour. The colours sit on the blocks' layouts rather than in the
  // document, which a big log full of colours would make many times slower
  // to load.
  void ShowLog(TerminalText log);
  // A log that grows while its tool runs: the lines ended since the last
  // call go after the text, the line still being written takes the place
  // of the one shown before; restarted, the text shown so far goes first.
  // Lines share blocks as a loaded log's do. The view follows the end unless
  // the user has scrolled away from it.
  void ShowGrowth(bool restarted, const TerminalText& lines, const TerminalText& openLine);

  // The text as a file holds it: each line in the encoding it was read in
  // (a line edited beyond Latin-1 in UTF-8), the pieces of a long line
  // joined again, CR LF at each line break, nothing added at the end.
  void Save(const std::string& path) const;

  // Where the line a block ends goes on in the next block.
  static bool EndsInPiece(const QTextBlock& block);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  // A text laid out in blocks, put in the document at the given position.
  void Insert(const LogBlocks& blocks, int at);
  void ForgetLineCounts(int position, int removed, int added);
  // The blocks from the given one to the end.
  void RestoreLineCounts(const QTextBlock& from);
  // The runs of a text that starts at the document's position at, added to
  // the colours already there.
  void ApplyColours(const std::vector<ColourRun>& runs, int at);
  // An edit inside a block moves the colours behind it along.
  void MoveColours(int position, int removed, int added);
  // Text replaced from a block's start leaves that block with the mark of
  // the last block it took away; the block keeps its own instead.
  void NoteEditStart();
  void KeepPieceMark(int position, int removed, int added);

  // Of a growing log: where the line still being written starts, and the
  // blocks laid out up to there.
  int openLineAt_ = 0;
  BlockCutter cutter_;
  TerminalText shownOpenLine_;
  bool marking_ = false;  // only formats change: no text moves
  // Where the user's next edit starts, and whether a block starting there
  // goes on with the line before it.
  int editStart_ = -1;
  bool editStartContinues_ = false;
};

class Toutputform : public QWidget {
  Q_OBJECT
 public:
  explicit Toutputform(QWidget* parent = nullptr);
  ~Toutputform() override;

  // Replaces the view's text with the whole file as a terminal would show
  // it (RenderTerminal): no escape sequences, colours as text colours, a
  // line rewritten with lone carriage returns as its last writing. The file
  // itself is only read.
  // False when the file cannot be opened or read or is too big for the view
  // (bigger than maxBytes); then nothing is shown and the text stays as it was.
  bool LoadLog(const std::string& path, std::int64_t maxBytes = kMaxLogBytes);

  // While the stage's tool runs the window shows its log as it grows
  // (ShowGrowth); the text can then be read, selected and copied but not
  // edited or saved, as the window the run loads once the tool has ended
  // takes its place.
  void SetGrowing(bool growing);
  void ShowGrowth(bool restarted, const TerminalText& lines, const TerminalText& openLine);
  // The view's background, which the colours are made readable on.
  Rgb TextBackground() const;

  // The text view. A line break of the loaded file is a block boundary or,
  // inside a block, the line separator U+2028 (see BlockCutter); the view
  // shows both as line breaks, toPlainText() gives '\n' for both, and Save As
  // writes CR LF at each. The block boundaries inside a long line are no
  // line breaks of the file: Save As joins its pieces again.
  QPlainTextEdit* outbox() const;

  // Save As: asks for a file name and writes the whole text there. A file
  // that cannot be created or written throws InOutError for the error hook.
  void BitBtn2Click();

  // Writes the view's whole text to the file as Save As does (LogView::Save).
  // Throws InOutError.
  void SaveText(const std::string& path) const;

  // The lines above the log: what ran and how it ended. Not part of the
  // text, so Save As never writes them; empty hides them.
  void SetHeader(const QString& header);
  QString Header() const;
  // Ctrl+F's find bar.
  FindBar* Find() const { return find_; }
  // Scrolls to the text's line (counted from 0) and selects it.
  void ShowLine(qsizetype line);
  // The "Problems..." button, which asks for the run's problems list.
  void OfferProblems(bool offered);
  // After a leak: the button "Show &Leak" beside Save As, which calls open.
  void OfferLeakView(std::function<void()> open);
  // Null until a leak view has been offered.
  QPushButton* LeakButton() const { return leakButton_; }

  // Shown again after Close, the window comes back where it was.
  void setVisible(bool visible) override;

 Q_SIGNALS:
  // Closed, and so hidden, by Close or the title bar's close box; a hide by
  // the program, or being minimised, is no close.
  void closedByUser();
  void problemsRequested();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void AddRunParts();

  std::unique_ptr<Ui::outputform> ui_;
  QLabel* header_;
  FindBar* find_;
  QPushButton* problems_;
  // Where the window stood when it was last hidden: the window manager
  // would place it anew when it is shown again.
  std::optional<QPoint> hiddenAt_;
  int showings_ = 0;  // counts the showings after a Close
  std::string lastSaveName_;
  QPushButton* leakButton_ = nullptr;
};

}  // namespace kiln
