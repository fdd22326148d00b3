// SPDX-License-Identifier: GPL-3.0-or-later
#include "prefs/prefsunit.h"

#include <QCheckBox>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <algorithm>

#include "about/about.h"
#include "platform/fittotext.h"
#include "platform/formfont.h"
#include "platform/handler.h"
#include "prefs/driftingbackground.h"
#include "prefs/vislevelspin.h"
#include "ui_prefsunit.h"
#include "util/base/paths.h"
#include "util/face/dialogs.h"
#include "util/face/errorhook.h"
#include "util/settings/defaults.h"

static void InitPrefsResources() {
  Q_INIT_RESOURCE(prefs);
}

namespace kiln {

namespace {
constexpr int kDesignedLeft = 352;
constexpr int kDesignedTop = 198;
constexpr int kTickMs = 100;
constexpr const char* kTileName = "BITMAP_20";

Tprefs*& LiveDialog() {
  static Tprefs* dialog = nullptr;
  return dialog;
}

// "Programs" matches every file: Linux programs carry no extension.
const std::vector<FileFilter>& ProgramFilters() {
  static const std::vector<FileFilter> filters{{"Programs", "*"}, {"All files", "*.*"}};
  return filters;
}
}  // namespace

Tprefs::Tprefs(QWidget* parent)
    : QDialog(parent),
      ui_(std::make_unique<Ui::Tprefs>()),
      background_(new DriftingBackground(this)) {
  InitPrefsResources();
  ui_->setupUi(this);
  setFont(FormFont());
  for (QCheckBox* box : findChildren<QCheckBox*>()) FitCheckBoxToText(*box);
  // A fixed border that keeps the system menu and the minimise and maximise boxes.
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(size());
  move(kDesignedLeft, kDesignedTop);
  // The background covers the whole client area; nothing needs erasing first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  ui_->quakepath->setText(QString::fromStdString(DefaultQuakePath()));
  ui_->BitBtn3->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
  ui_->BitBtn4->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
  ui_->BitBtn5->setIcon(style()->standardIcon(QStyle::SP_DialogHelpButton));
  connect(ui_->BitBtn3, &QPushButton::clicked, this, &QDialog::accept);
  connect(ui_->BitBtn4, &QPushButton::clicked, this, &QDialog::reject);
  ConnectHandler(ui_->BitBtn5, &QPushButton::clicked, this, &Tprefs::BitBtn5Click);
  ConnectHandler(ui_->qbspbrowse, &QPushButton::clicked, this, &Tprefs::qbspbrowseClick);
  ConnectHandler(ui_->quakebrwsbtn, &QPushButton::clicked, this, &Tprefs::quakebrwsbtnClick);
  // A named child of the dialog, as the form's controls are, so it can be found like them.
  backtimer_.setParent(this);
  backtimer_.setObjectName("backtimer");
  ConnectHandler(&backtimer_, &QTimer::timeout, this, &Tprefs::backtimerTimer);
  LiveDialog() = this;
  FormCreate();
}

Tprefs::~Tprefs() {
  FormDestroy();
  if (LiveDialog() == this) LiveDialog() = nullptr;
}

Tprefs* Tprefs::Current() {
  return LiveDialog();
}

void Tprefs::FormCreate() {
  InstallErrorHook(this, [this](const std::string& message) { ShowExceptionNotice(message); });
  // From here on a failure is the dialog's own notice, and the dialog lives on.
  RunHandler([this] {
    background_->Clear();
    background_->LoadTile(kTileName);
    FormResize();
    backtimer_.setInterval(kTickMs);
    backtimer_.start();
  });
}

void Tprefs::FormDestroy() {
  backtimer_.stop();
  background_->Clear();
  RemoveErrorHook(this);
}

void Tprefs::FormResize() {
  gaps_ = QRegion(rect()).subtracted(childrenRegion());
  const QRect frame = frameGeometry();
  background_->Resize(frame.width(), frame.height());
}

void Tprefs::backtimerTimer() {
  background_->Tick();
  // Painted at once; the opaque-paint attribute keeps Qt from erasing first.
  // Only the dialog's own gaps: the opaque panels and buttons above them have
  // nothing new to show, as native child windows would not.
  repaint(gaps_);
}

void Tprefs::FormPaint(QPainter& painter, const QRegion& area) {
  background_->Paint(painter, area);
}

void Tprefs::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  FormPaint(painter, event->region());
}

void Tprefs::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  FormResize();
}

void Tprefs::ShowExceptionNotice(const std::string& message) {
  // Frozen for the rest of this dialog's life: no tick runs under the box.
  backtimer_.stop();
  ShowErrorBox("Oops... An exception: " + message, MsgButtons::Ok);
}

std::string Tprefs::Browse(const std::string& title) {
  ChooserRequest request;
  request.title = title;
  request.filters = ProgramFilters();
  request.filterIndex = 0;
  request.initialPath = chooserPath_;
  const auto chosen = ChooseFile(request);
  if (!chosen) return {};
  chooserPath_ = chosen->path;
  return chosen->path;
}

// QBSP is found by name from the program's folder, so the folder is dropped.
void Tprefs::qbspbrowseClick() {
  const std::string path = Browse("Select QBSP File");
  if (!path.empty()) ui_->qbspfile->setText(QString::fromStdString(ExtractFileName(path)));
}

void Tprefs::quakebrwsbtnClick() {
  const std::string path = Browse("Select Quake Executable File");
  if (!path.empty()) ui_->quakepath->setText(QString::fromStdString(path));
}

void Tprefs::BitBtn5Click() {
  Taboutbox about(this);
  about.exec();
}

QCheckBox* Tprefs::runqbspcheck() const {
  return ui_->runqbspcheck;
}
QCheckBox* Tprefs::qbspentonly() const {
  return ui_->qbspentonly;
}
QCheckBox* Tprefs::qbspverbose() const {
  return ui_->qbspverbose;
}
QLineEdit* Tprefs::qbspfile() const {
  return ui_->qbspfile;
}
QLineEdit* Tprefs::comline() const {
  return ui_->comline;
}
QCheckBox* Tprefs::lightrun() const {
  return ui_->lightrun;
}
QCheckBox* Tprefs::lightextra() const {
  return ui_->lightextra;
}
QLineEdit* Tprefs::lightoptions() const {
  return ui_->lightoptions;
}
QCheckBox* Tprefs::runvis() const {
  return ui_->runvis;
}
QCheckBox* Tprefs::fastvis() const {
  return ui_->fastvis;
}
QLineEdit* Tprefs::visoptions() const {
  return ui_->visoptions;
}
VisLevelSpin* Tprefs::vislevel() const {
  return ui_->vislevel;
}
QCheckBox* Tprefs::progstartcomp() const {
  return ui_->progstartcomp;
}
QCheckBox* Tprefs::exitforvis() const {
  return ui_->exitforvis;
}
QCheckBox* Tprefs::runquakeafter() const {
  return ui_->runquakeafter;
}
QLineEdit* Tprefs::quakepath() const {
  return ui_->quakepath;
}
QLineEdit* Tprefs::quakecommand() const {
  return ui_->quakecommand;
}

}  // namespace kiln
