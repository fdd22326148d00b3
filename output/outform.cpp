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
#include <QPalette>
#include <QPlainTextEdit>
#include <QPoint>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QWindow>
#include <utility>

#include "output/findbar.h"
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

LogView::LogView(QWidget* parent) : QPlainTextEdit(parent) {
  connect(document(), &QTextDocument::contentsChange, this, &LogView::ForgetLineCounts);
  connect(document(), &QTextDocument::contentsChange, this, &LogView::MoveColours);
}

void LogView::ShowLog(TerminalText log) {
  // Grouping only swaps line feeds for line separators, so positions in the
  // text stay positions in the document.
  setPlainText(GroupLines(std::move(log.text)));
  ApplyColours(log.runs, 0);
  RestoreLineCounts(document()->begin());
}

void LogView::ShowGrowth(bool restarted, const TerminalText& lines, const TerminalText& openLine) {
  QScrollBar* bar = verticalScrollBar();
  const bool following = bar->value() >= bar->maximum();
  if (restarted) {
    setPlainText(QString());
    openLineAt_ = 0;
    linesInLastBlock_ = 0;
    shownOpenLine_ = {};
  } else if (lines.text.isEmpty() && openLine.text == shownOpenLine_.text &&
             openLine.runs == shownOpenLine_.runs) {
    return;  // a look that changed nothing shown
  }
  QTextDocument* doc = document();
  const int at = openLineAt_;
  const int end = doc->characterCount() - 1;
  QString text = lines.text + openLine.text;
  // Every kLinesPerBlock-th line ends its block, counted on from the lines
  // already in the last one (see GroupLines).
  for (QChar& c : text) {
    if (c != u'\n') continue;
    if (++linesInLastBlock_ < kLinesPerBlock) {
      c = QChar::LineSeparator;
    } else {
      linesInLastBlock_ = 0;
    }
  }
  QTextCursor cursor(doc);
  cursor.setPosition(at);
  cursor.setPosition(end, QTextCursor::KeepAnchor);
  cursor.insertText(text);
  ApplyColours(lines.runs, at);
  ApplyColours(openLine.runs, at + static_cast<int>(lines.text.size()));
  openLineAt_ = at + static_cast<int>(lines.text.size());
  shownOpenLine_ = openLine;
  RestoreLineCounts(doc->findBlock(at));
  if (following) bar->setValue(bar->maximum());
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

void LogView::RestoreLineCounts(QTextBlock from) {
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

bool Toutputform::LoadLog(const std::string& path) {
  TerminalText shown;
  LogEncoding encoding = LogEncoding::Utf8;
  try {
    const std::optional<QByteArray> bytes = ReadLogBytes(path);
    if (!bytes) return false;
    LogText log = DecodeLogKeepingBreaks(*bytes);
    encoding = log.encoding;
    shown = RenderTerminal(log.text, TextBackground());
  } catch (const std::bad_alloc&) {
    return false;
  }
  ui_->outbox->ShowLog(std::move(shown));
  encoding_ = encoding;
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
  // Block by block: the view's text is never copied whole. A block's own
  // line separators become CR LF in the writer, like the breaks between blocks.
  const QTextDocument& document = *ui_->outbox->document();
  const QTextBlock first = document.begin();
  // One pass first: a character typed anywhere decides the whole file's encoding.
  LogEncoding encoding = encoding_;
  for (QTextBlock block = first; block.isValid() && encoding == LogEncoding::Latin1;
       block = block.next()) {
    encoding = SaveEncoding(encoding, block.text());
  }
  LogFileWriter writer(path, encoding);
  for (QTextBlock block = first; block.isValid(); block = block.next()) {
    if (block != first) writer.Append(u"\n");
    writer.Append(block.text());
  }
  writer.Finish();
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
