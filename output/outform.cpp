#include "output/outform.h"

#include <QAbstractTextDocumentLayout>
#include <QCloseEvent>
#include <QHideEvent>
#include <QMargins>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPoint>
#include <QPushButton>
#include <QResizeEvent>
#include <QTextBlock>
#include <QTextDocument>
#include <QWindow>
#include <utility>

#include "platform/formfont.h"
#include "platform/handler.h"
#include "platform/whenframed.h"
#include "ui_outform.h"
#include "util/dialogs.h"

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
}

void LogView::ShowLog(QString text) {
  setPlainText(GroupLines(std::move(text)));
  RestoreLineCounts();
}

void LogView::resizeEvent(QResizeEvent* event) {
  const bool widthChanged = event->oldSize().width() != event->size().width();
  QPlainTextEdit::resizeEvent(event);
  if (widthChanged) RestoreLineCounts();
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

void LogView::RestoreLineCounts() {
  for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
    int lines = block.userState();
    if (lines < 0) {
      lines = static_cast<int>(block.text().count(QChar::LineSeparator)) + 1;
      block.setUserState(lines);
    }
    // A block already laid out knows its count best.
    if (block.layout()->lineCount() == 0 && block.isVisible()) block.setLineCount(lines);
  }
  QAbstractTextDocumentLayout* layout = document()->documentLayout();
  emit layout->documentSizeChanged(layout->documentSize());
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
  connect(ui_->BitBtn1, &QPushButton::clicked, this, &QWidget::close);
  ConnectHandler(ui_->BitBtn2, &QPushButton::clicked, this, &Toutputform::BitBtn2Click);
}

Toutputform::~Toutputform() = default;

QPlainTextEdit* Toutputform::outbox() const {
  return ui_->outbox;
}

bool Toutputform::LoadLog(const std::string& path) {
  std::optional<LogText> log = ReadLog(path);
  if (!log) return false;
  ui_->outbox->ShowLog(std::move(log->text));
  encoding_ = log->encoding;
  return true;
}

void Toutputform::closeEvent(QCloseEvent* event) {
  // Closing only hides: the text, edits, size and place are kept. Qt would
  // also give up the platform window, and with it where the window stood.
  event->ignore();
  hide();
}

void Toutputform::hideEvent(QHideEvent* event) {
  // A minimised window is hidden by the system, not closed: nothing to keep.
  if (const QWindow* handle = windowHandle(); handle && !event->spontaneous()) {
    hiddenAt_ = handle->frameGeometry().topLeft();
  }
  QWidget::hideEvent(event);
  if (!event->spontaneous()) emit closedByUser();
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
  WhenFramed(*this, [this, wanted, showing](QWindow& handle, const QMargins& frame) {
    if (showing == showings_ && handle.frameGeometry().topLeft() != wanted) {
      handle.setPosition(wanted + QPoint(frame.left(), frame.top()));
    }
  });
}

void Toutputform::SaveText(const std::string& path) const {
  // Block by block: the view's text is never copied whole. A block's own
  // line separators become CR LF in the writer, like the breaks between blocks.
  LogFileWriter writer(path, encoding_);
  const QTextDocument& document = *ui_->outbox->document();
  const QTextBlock first = document.begin();
  for (QTextBlock block = first; block.isValid(); block = block.next()) {
    if (block != first) writer.Append(u"\n");
    writer.Append(block.text());
  }
  writer.Finish();
}

void Toutputform::BitBtn2Click() {
  const auto choice = ChooseFile(SaveAsRequest(lastSaveName_));
  if (!choice) return;
  // The chooser appends the suffix itself, but not every chooser does.
  lastSaveName_ = SaveAsName(choice->path, kSaveSuffix);
  SaveText(lastSaveName_);
}

}  // namespace kiln
