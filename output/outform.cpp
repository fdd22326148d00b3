// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/outform.h"

#include <QAbstractTextDocumentLayout>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColor>
#include <QHash>
#include <QHideEvent>
#include <QLabel>
#include <QMargins>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QPen>
#include <QPlainTextEdit>
#include <QPoint>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextLayout>
#include <QWindow>
#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "output/findbar.h"
#include "output/saveasname.h"
#include "output/textsearch.h"
#include "platform/formfont.h"
#include "platform/framewatch.h"
#include "platform/handler.h"
#include "ui_outform.h"
#include "util/face/dialogs.h"

static void InitOutformResources() {
  Q_INIT_RESOURCE(outform);
}

namespace kiln {

namespace {
const char* const kSaveSuffix = "txt";

ChooserRequest SaveAsRequest(const std::string& lastName) {
  ChooserRequest request;
  request.title = "Save Output Text As...";
  request.filters = {{"Text Files", "*.txt"}, {"All Files", "*.*"}};
  request.filterIndex = 0;
  request.initialPath = lastName;
  request.mustExist = false;
  request.defaultSuffix = kSaveSuffix;
  return request;
}
}  // namespace

namespace {
// The mark of a line read as Latin-1, on its characters: it moves with them
// as the user edits, and text typed into the line takes it on.
constexpr int kLatin1Property = QTextFormat::UserProperty + 1;

// On a block that goes on with the line the block before it ends. A block
// split in two keeps this on its first half, so a line break typed into a
// piece stays a line break.
class ContinuedLine final : public QTextBlockUserData {};

const QColor kPieceMarkColour(0x30, 0x70, 0xC0);

bool HasLatin1(const QTextDocument& doc) {
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      if (it.fragment().charFormat().boolProperty(kLatin1Property)) return true;
    }
  }
  return false;
}

// A block's text, and where in it the characters read as Latin-1 stand.
struct BlockText {
  QString text;
  std::vector<TextSpan> latin1;

  explicit BlockText(const QTextBlock& block) : text(block.text()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.charFormat().boolProperty(kLatin1Property)) continue;
      const qsizetype start = fragment.position() - block.position();
      if (!latin1.empty() && latin1.back().start + latin1.back().length == start) {
        latin1.back().length += fragment.length();
      } else {
        latin1.push_back({start, fragment.length()});
      }
    }
  }
  // Every character of [from, to) was read as Latin-1.
  bool Latin1(qsizetype from, qsizetype to) const {
    if (from == to) return true;
    return std::any_of(latin1.begin(), latin1.end(), [&](const TextSpan& span) {
      return span.start <= from && span.start + span.length >= to;
    });
  }
  // The end of the line that goes on at from: its separator, or the block's end.
  qsizetype LineEnd(qsizetype from) const {
    const qsizetype end = text.indexOf(QChar::LineSeparator, from);
    return end < 0 ? text.size() : end;
  }
};
}  // namespace

LogView::LogView(QWidget* parent) : QPlainTextEdit(parent) {
  connect(document(), &QTextDocument::contentsChange, this, &LogView::ForgetLineCounts);
  connect(document(), &QTextDocument::contentsChange, this, &LogView::MoveColours);
  connect(document(), &QTextDocument::contentsChange, this, &LogView::KeepPieceMark);
  connect(this, &QPlainTextEdit::cursorPositionChanged, this, &LogView::NoteEditStart);
  connect(this, &QPlainTextEdit::selectionChanged, this, &LogView::NoteEditStart);
}

void LogView::NoteEditStart() {
  editStart_ = textCursor().selectionStart();
  const QTextBlock block = document()->findBlock(editStart_);
  editStartContinues_ =
      block.position() == editStart_ && dynamic_cast<ContinuedLine*>(block.userData()) != nullptr;
}

void LogView::KeepPieceMark(int position, int removed, int /*added*/) {
  if (marking_ || removed == 0 || position != editStart_) return;
  QTextBlock block = document()->findBlock(position);
  if (block.position() != position) return;
  const bool continues = dynamic_cast<ContinuedLine*>(block.userData()) != nullptr;
  if (continues != editStartContinues_) {
    block.setUserData(editStartContinues_ ? new ContinuedLine : nullptr);
  }
}

bool LogView::EndsInPiece(const QTextBlock& block) {
  const QTextBlock next = block.next();
  return next.isValid() && dynamic_cast<ContinuedLine*>(next.userData()) != nullptr;
}

void LogView::ShowLog(TerminalText log) {
  cutter_ = BlockCutter();
  const LogBlocks blocks = cutter_.Cut(log);
  log = {};  // a big log is held twice at most
  setPlainText(blocks.text);
  // The marks are no edit to undo.
  QTextDocument* doc = document();
  const bool undo = doc->isUndoRedoEnabled();
  doc->setUndoRedoEnabled(false);
  Insert(blocks, 0);
  doc->setUndoRedoEnabled(undo);
  RestoreLineCounts(doc->begin());
}

void LogView::Insert(const LogBlocks& blocks, int at) {
  QTextDocument* doc = document();
  for (const qsizetype pieceBreak : blocks.pieceBreaks) {
    doc->findBlock(at + static_cast<int>(pieceBreak) + 1).setUserData(new ContinuedLine);
  }
  if (!blocks.latin1.empty()) {
    marking_ = true;
    QTextCharFormat latin1;
    latin1.setProperty(kLatin1Property, true);
    QTextCursor cursor(doc);
    // One change for all: the view would lay the text out again for each.
    cursor.beginEditBlock();
    for (const TextSpan& span : blocks.latin1) {
      cursor.setPosition(at + static_cast<int>(span.start));
      cursor.setPosition(at + static_cast<int>(span.start + span.length), QTextCursor::KeepAnchor);
      cursor.mergeCharFormat(latin1);
    }
    cursor.endEditBlock();
    marking_ = false;
  }
  ApplyColours(blocks.runs, at);
}

void LogView::ShowGrowth(bool restarted, const TerminalText& lines, const TerminalText& openLine) {
  QScrollBar* bar = verticalScrollBar();
  const bool following = bar->value() >= bar->maximum();
  if (restarted) {
    setPlainText(QString());
    openLineAt_ = 0;
    cutter_ = BlockCutter();
    shownOpenLine_ = {};
  } else if (lines.text.isEmpty() && openLine.text == shownOpenLine_.text &&
             openLine.runs == shownOpenLine_.runs &&
             openLine.latin1Lines == shownOpenLine_.latin1Lines) {
    return;  // a look that changed nothing shown
  }
  QTextDocument* doc = document();
  const int at = openLineAt_;
  const int end = doc->characterCount() - 1;
  const LogBlocks ended = cutter_.Cut(lines);
  // The open line is laid out anew at each look, from where the ended lines left off.
  const LogBlocks open = BlockCutter(cutter_).Cut(openLine);
  QTextCursor cursor(doc);
  cursor.setPosition(at);
  cursor.setPosition(end, QTextCursor::KeepAnchor);
  // Plain: typed text would take the format of the text before it.
  cursor.insertText(ended.text + open.text, QTextCharFormat());
  // A block the replaced text began at takes on the last removed block's
  // mark; every block from here on is new text, marked anew.
  QTextBlock fresh = doc->findBlock(at);
  if (fresh.position() < at) fresh = fresh.next();
  for (; fresh.isValid(); fresh = fresh.next()) fresh.setUserData(nullptr);
  Insert(ended, at);
  Insert(open, at + static_cast<int>(ended.text.size()));
  openLineAt_ = at + static_cast<int>(ended.text.size());
  shownOpenLine_ = openLine;
  RestoreLineCounts(doc->findBlock(at));
  if (following) bar->setValue(bar->maximum());
}

void LogView::paintEvent(QPaintEvent* event) {
  QPlainTextEdit::paintEvent(event);
  // After the end of each piece of a long line, a hooked arrow: the line
  // goes on below.
  QPainter painter(viewport());
  painter.setPen(QPen(kPieceMarkColour, 1.5));
  const QPointF offset = contentOffset();
  const int bottom = event->rect().bottom();
  for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
    const QRectF box = blockBoundingGeometry(block).translated(offset);
    if (box.top() > bottom) break;
    const QTextLayout* layout = block.layout();
    if (!block.isVisible() || !EndsInPiece(block) || layout->lineCount() == 0) continue;
    const QTextLine last = layout->lineAt(layout->lineCount() - 1);
    const QRectF line = last.naturalTextRect().translated(box.topLeft());
    const qreal h = line.height();
    const qreal left = line.right() + h * 0.25;
    const qreal right = left + h * 0.6;
    const qreal top = line.top() + h * 0.2;
    const qreal base = line.top() + h * 0.7;
    const qreal tip = h * 0.2;
    painter.drawLine(QPointF(right, top), QPointF(right, base));
    painter.drawLine(QPointF(right, base), QPointF(left, base));
    painter.drawLine(QPointF(left, base), QPointF(left + tip, base - tip));
    painter.drawLine(QPointF(left, base), QPointF(left + tip, base + tip));
  }
}

void LogView::Save(const std::string& path) const {
  // Block by block: the view's text is never copied whole.
  LogFileWriter writer(path);
  const QTextDocument& doc = *document();
  if (!HasLatin1(doc)) {
    // All of it UTF-8 (nearly every log): no line to decide on its own.
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
      if (block != doc.begin() && !EndsInPiece(block.previous())) writer.Append(u"\n");
      writer.Append(block.text());
    }
    writer.Finish();
    return;
  }
  // Line by line, each decided before it is written: a long line's pieces
  // are read twice.
  QTextBlock block = doc.begin();
  std::optional<BlockText> current(std::in_place, block);
  qsizetype at = 0;
  while (block.isValid()) {
    LogEncoding encoding = LogEncoding::Latin1;
    {
      const BlockText* text = &*current;
      std::optional<BlockText> ahead;
      QTextBlock b = block;
      for (qsizetype from = at;;) {
        const qsizetype end = text->LineEnd(from);
        const QStringView part = QStringView(text->text).sliced(from, end - from);
        encoding = text->Latin1(from, end) ? SaveEncoding(encoding, part) : LogEncoding::Utf8;
        if (end < text->text.size() || !EndsInPiece(b)) break;
        b = b.next();
        text = &ahead.emplace(b);
        from = 0;
      }
    }
    for (;;) {
      const qsizetype end = current->LineEnd(at);
      writer.Append(QStringView(current->text).sliced(at, end - at), encoding);
      if (end < current->text.size()) {
        writer.Append(u"\n");
        at = end + 1;
        break;
      }
      const bool piece = EndsInPiece(block);
      block = block.next();
      if (!block.isValid()) break;
      if (!piece) writer.Append(u"\n");
      current.emplace(block);
      at = 0;
      if (!piece) break;
    }
  }
  writer.Finish();
}

void LogView::ApplyColours(const std::vector<ColourRun>& runs, int at) {
  if (runs.empty()) return;
  QHash<Rgb, QTextCharFormat> formats;
  const auto format = [&formats](Rgb colour) {
    auto it = formats.find(colour);
    if (it == formats.end()) {
      QTextCharFormat f;
      f.setForeground(QColor::fromRgb(static_cast<QRgb>(colour)));
      it = formats.insert(colour, f);
    }
    return *it;
  };
  QTextDocument* doc = document();
  auto run = runs.begin();
  const QTextBlock first = doc->findBlock(at + static_cast<int>(run->start));
  for (QTextBlock block = first; block.isValid() && run != runs.end(); block = block.next()) {
    const qsizetype start = block.position();
    const qsizetype end = start + block.length() - 1;
    QList<QTextLayout::FormatRange> ranges = block.layout()->formats();
    const qsizetype before = ranges.size();
    // A run never crosses a line break, so it lies in one block.
    for (; run != runs.end() && at + run->start < end; ++run) {
      ranges.push_back({static_cast<int>(at + run->start - start), static_cast<int>(run->length),
                        format(run->colour)});
    }
    if (ranges.size() != before) block.layout()->setFormats(ranges);
  }
  // Once for all the runs: block by block it would lay every block out.
  doc->markContentsDirty(first.position(), doc->characterCount() - first.position());
}

void LogView::MoveColours(int position, int removed, int added) {
  if (marking_) return;
  const QTextBlock block = document()->findBlock(position);
  if (!block.isValid()) return;
  QTextLayout* layout = block.layout();
  const QList<QTextLayout::FormatRange> ranges = layout->formats();
  if (ranges.isEmpty()) return;
  const int at = position - block.position();
  QList<QTextLayout::FormatRange> moved;
  for (QTextLayout::FormatRange range : ranges) {
    const int end = range.start + range.length;
    if (end > at) {
      // Text typed inside a coloured stretch takes its colour.
      const int shift = added - removed;
      const int newStart = range.start < at              ? range.start
                           : range.start >= at + removed ? range.start + shift
                                                         : at + added;
      const int newEnd = end > at + removed ? end + shift : at + added;
      range.start = newStart;
      range.length = newEnd - newStart;
    }
    if (range.length > 0) moved.push_back(range);
  }
  if (moved != ranges) layout->setFormats(moved);
}

void LogView::resizeEvent(QResizeEvent* event) {
  const bool widthChanged = event->oldSize().width() != event->size().width();
  QPlainTextEdit::resizeEvent(event);
  if (widthChanged) RestoreLineCounts(document()->begin());
}

// Each block keeps its line count in its user state; an edit makes the
// blocks it touched count again.
void LogView::ForgetLineCounts(int position, int /*removed*/, int added) {
  const QTextBlock last = document()->findBlock(position + added);
  for (QTextBlock block = document()->findBlock(position); block.isValid(); block = block.next()) {
    block.setUserState(-1);
    if (block == last) break;
  }
}

void LogView::RestoreLineCounts(const QTextBlock& from) {
  for (QTextBlock block = from; block.isValid(); block = block.next()) {
    int lines = block.userState();
    if (lines < 0) {
      lines = static_cast<int>(block.text().count(QChar::LineSeparator)) + 1;
      block.setUserState(lines);
    }
    // A block already laid out knows its count best.
    if (block.layout()->lineCount() == 0 && block.isVisible()) block.setLineCount(lines);
  }
  QAbstractTextDocumentLayout* layout = document()->documentLayout();
  Q_EMIT layout->documentSizeChanged(layout->documentSize());
}

Toutputform::Toutputform(QWidget* parent)
    : QWidget(parent, Qt::Window), ui_(std::make_unique<Ui::outputform>()) {
  InitOutformResources();
  ui_->setupUi(this);
  setFont(FormFont());
  // Black on white whatever the desktop theme, so the designed black text
  // never lands on a dark background.
  QPalette colours = ui_->outbox->palette();
  colours.setColor(QPalette::Text, Qt::black);
  colours.setColor(QPalette::Base, Qt::white);
  ui_->outbox->setPalette(colours);
  AddRunParts();
  connect(ui_->BitBtn1, &QPushButton::clicked, this, &QWidget::close);
  ConnectHandler(ui_->BitBtn2, &QPushButton::clicked, this, &Toutputform::BitBtn2Click);
}

Toutputform::~Toutputform() = default;

// Above the text what ran and the find bar, beside the buttons the problems.
void Toutputform::AddRunParts() {
  header_ = new QLabel(ui_->Panel3);
  header_->setObjectName(QStringLiteral("header"));
  header_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  header_->setTextFormat(Qt::PlainText);
  header_->setContentsMargins(0, 0, 0, 4);
  header_->hide();
  ui_->panel3Layout->insertWidget(0, header_);
  find_ = new FindBar(*ui_->outbox, *this);
  ui_->formLayout->insertWidget(1, find_);
  problems_ = new QPushButton(QStringLiteral("Problems..."), ui_->Panel1);
  problems_->setObjectName(QStringLiteral("problemsbtn"));
  problems_->setToolTip(QStringLiteral("The warnings and errors of the last run"));
  problems_->hide();
  ui_->panel1Layout->insertWidget(0, problems_);
  connect(problems_, &QPushButton::clicked, this, &Toutputform::problemsRequested);
}

void Toutputform::SetHeader(const QString& header) {
  header_->setText(header);
  header_->setVisible(!header.isEmpty());
}

QString Toutputform::Header() const {
  return header_->text();
}

void Toutputform::OfferProblems(bool offered) {
  problems_->setVisible(offered);
}

void Toutputform::ShowLine(qsizetype line) {
  QPlainTextEdit* view = ui_->outbox;
  if (find_->ProblemsOnly()->isChecked()) find_->SetProblemsOnly(false);
  const QTextDocument& document = *view->document();
  const int start = LineStart(document, line);
  QTextCursor cursor(view->document());
  cursor.setPosition(LineEnd(document, start));
  cursor.setPosition(start, QTextCursor::KeepAnchor);
  view->setTextCursor(cursor);
  view->centerCursor();
}

QPlainTextEdit* Toutputform::outbox() const {
  return ui_->outbox;
}

bool Toutputform::LoadLog(const std::string& path, std::int64_t maxBytes) {
  TerminalText shown;
  try {
    LogText log;
    {
      // Each form of the text goes as soon as the next one is made.
      const std::optional<QByteArray> bytes = ReadLogBytes(path, maxBytes);
      if (!bytes) return false;
      log = DecodeLogKeepingBreaks(*bytes);
    }
    shown = RenderTerminal(log.text, TextBackground());
    shown.latin1Lines = std::move(log.latin1Lines);
  } catch (const std::bad_alloc&) {
    return false;
  }
  ui_->outbox->ShowLog(std::move(shown));
  return true;
}

Rgb Toutputform::TextBackground() const {
  return ui_->outbox->palette().color(QPalette::Base).rgb() & 0xFFFFFF;
}

void Toutputform::SetGrowing(bool growing) {
  ui_->outbox->setReadOnly(growing);
  // Read-only drops the keys that move through the text; they stay.
  if (growing) {
    ui_->outbox->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  }
  // A growing text is no edit to undo.
  ui_->outbox->document()->setUndoRedoEnabled(!growing);
  ui_->BitBtn2->setEnabled(!growing);
}

void Toutputform::ShowGrowth(bool restarted, const TerminalText& lines,
                             const TerminalText& openLine) {
  ui_->outbox->ShowGrowth(restarted, lines, openLine);
}

void Toutputform::closeEvent(QCloseEvent* event) {
  // Closing only hides: the text, edits, size and place are kept. Qt would
  // also give up the platform window, and with it where the window stood.
  event->ignore();
  hide();
  Q_EMIT closedByUser();
}

void Toutputform::hideEvent(QHideEvent* event) {
  // A minimised window is hidden by the system, not closed: nothing to keep.
  if (const QWindow* handle = windowHandle(); handle && !event->spontaneous()) {
    hiddenAt_ = handle->frameGeometry().topLeft();
  }
  QWidget::hideEvent(event);
}

void Toutputform::setVisible(bool visible) {
  // A maximised window is where the window manager puts it.
  const bool showingAgain =
      visible && !isVisible() && hiddenAt_ &&
      !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized));
  QWidget::setVisible(visible);
  if (!showingAgain) return;
  // Shown again after Close: back where the user left it. The window
  // manager places a window shown again as one never shown, so once it is
  // framed it is moved back (by the client's own position, which the
  // manager takes as it is).
  const QPoint wanted = *std::exchange(hiddenAt_, std::nullopt);
  // Only the latest showing moves the window: closed and shown again within
  // the wait, an earlier one would move it to a place given up since.
  const int showing = ++showings_;
  WatchFrame(*this, [this, wanted, showing](QWindow& handle, const QMargins& frame) {
    if (!handle.isExposed()) return true;  // not mapped yet
    if (showing == showings_ && handle.frameGeometry().topLeft() != wanted) {
      handle.setPosition(wanted + QPoint(frame.left(), frame.top()));
    }
    return false;
  });
}

void Toutputform::SaveText(const std::string& path) const {
  ui_->outbox->Save(path);
}

void Toutputform::OfferLeakView(std::function<void()> open) {
  if (!leakButton_) {
    leakButton_ = new QPushButton(QStringLiteral("Show &Leak"), this);
    leakButton_->setObjectName(QStringLiteral("leakButton"));
    ui_->panel1Layout->insertWidget(0, leakButton_);
  }
  leakButton_->disconnect();
  connect(leakButton_, &QPushButton::clicked, this, std::move(open));
  leakButton_->show();
}

void Toutputform::BitBtn2Click() {
  const auto choice = ChooseFile(SaveAsRequest(lastSaveName_));
  if (!choice) return;
  // The chooser appends the suffix itself, but not every chooser does.
  lastSaveName_ = SaveAsName(choice->path, kSaveSuffix);
  SaveText(lastSaveName_);
}

}  // namespace kiln
