#include "output/outform.h"

#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>

#include "ui_outform.h"
#include "util/dialogs.h"

static void InitOutformResources() { Q_INIT_RESOURCE(outform); }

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

Toutputform::Toutputform(QWidget* parent)
    : QWidget(parent, Qt::Window), ui_(std::make_unique<Ui::outputform>()) {
  InitOutformResources();
  ui_->setupUi(this);
  // Black on white whatever the desktop theme, so the designed black text
  // never lands on a dark background.
  QPalette colours = ui_->outbox->palette();
  colours.setColor(QPalette::Text, Qt::black);
  colours.setColor(QPalette::Base, Qt::white);
  ui_->outbox->setPalette(colours);
  connect(ui_->BitBtn1, &QPushButton::clicked, this, &QWidget::close);
  connect(ui_->BitBtn2, &QPushButton::clicked, this, &Toutputform::BitBtn2Click);
}

Toutputform::~Toutputform() = default;

QPlainTextEdit* Toutputform::outbox() const { return ui_->outbox; }

bool Toutputform::LoadLog(const std::string& path) {
  std::optional<LogText> log = ReadLog(path);
  if (!log) return false;
  ui_->outbox->setPlainText(log->text);
  encoding_ = log->encoding;
  return true;
}

QByteArray Toutputform::TextForSaving() const {
  // The raw text keeps every character as the view holds it (toPlainText
  // would turn no-break spaces into blanks) and separates blocks with U+2029.
  return EncodeLog(ui_->outbox->document()->toRawText(), QChar::ParagraphSeparator, encoding_);
}

void Toutputform::BitBtn2Click() {
  const auto choice = ChooseFile(SaveAsRequest(lastSaveName_));
  if (!choice) return;
  // The chooser appends the suffix itself, but not every chooser does.
  lastSaveName_ = SaveAsName(choice->path, kSaveSuffix);
  WriteWholeFile(lastSaveName_, TextForSaving());
}

}  // namespace kiln
