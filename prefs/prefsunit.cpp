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
#include "platform/resourcepicture.h"
#include "prefs/background.h"
#include "prefs/vislevelspin.h"
#include "ui_prefsunit.h"
#include "util/settings/defaults.h"
#include "util/face/dialogs.h"
#include "util/face/errorhook.h"
#include "util/base/paths.h"

static void InitPrefsResources() {
  Q_INIT_RESOURCE(prefs);
}

namespace kiln {

namespace {
constexpr int kDesignedLeft = 352;
constexpr int kDesignedTop = 198;
constexpr int kTickMs = 100;
constexpr const char* kTileName = "BITMAP_20";

// The tile's size in window pixels, whatever the density it was drawn for.
QSize TileSize(const QPixmap& tile) {
  return tile.deviceIndependentSize().toSize();
}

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

Tprefs::Tprefs(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::Tprefs>()) {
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
    tileBitmap_ = QPixmap();
    backBuffer_ = QImage();
    scrollX_ = 0;
    scrollY_ = 0;
    LoadTile(kTileName);
    backtimer_.setInterval(kTickMs);
    backtimer_.start();
  });
}

void Tprefs::FormDestroy() {
  backtimer_.stop();
  tileBitmap_ = QPixmap();
  backBuffer_ = QImage();
  RemoveErrorHook(this);
}

void Tprefs::LoadTile(const std::string& name) {
  tileBitmap_ = ResourcePicture(QString::fromStdString(":/" + name));
  FormResize();
}

void Tprefs::FormResize() {
  gaps_ = QRegion(rect()).subtracted(childrenRegion());
  const QRect frame = frameGeometry();
  ResizeBackBuffer(frame.width(), frame.height());
}

void Tprefs::ResizeBackBuffer(int outerWidth, int outerHeight) {
  if (resizing_) return;
  resizing_ = true;
  const QSize tile = TileSize(tileBitmap_);
  const TileGrid grid = PlanTiles(tile.width(), tile.height(), outerWidth, outerHeight);
  // The usual pixel format of a window's backing store, so a tick's copy is a
  // plain blit; as dense as the tile, which is drawn into it pixel for pixel.
  const qreal density = tileBitmap_.devicePixelRatio();
  QImage buffer(QSize(grid.bufferWidth, grid.bufferHeight) * density, QImage::Format_RGB32);
  buffer.setDevicePixelRatio(density);
  // A size the system cannot provide: keep the old buffer; the next resize tries again.
  if (buffer.isNull()) {
    resizing_ = false;
    return;
  }
  // Without a tile nothing covers the buffer; show black rather than stale memory.
  if (grid.columns == 0) buffer.fill(Qt::black);
  {
    QPainter painter(&buffer);
    ForEachTile(grid, tile.width(), tile.height(),
                [&](int x, int y) { painter.drawPixmap(x, y, tileBitmap_); });
  }
  backBuffer_ = std::move(buffer);
  resizing_ = false;
}

void Tprefs::backtimerTimer() {
  const QSize tile = TileSize(tileBitmap_);
  AdvanceScroll(scrollX_, scrollY_, tile.width(), tile.height());
  // Painted at once; the opaque-paint attribute keeps Qt from erasing first.
  // Only the dialog's own gaps: the opaque panels and buttons above them have
  // nothing new to show, as native child windows would not.
  repaint(gaps_);
}

// Copied rectangle by rectangle in bands of a few lines: one opaque blit each,
// where a clipped or tall copy would go through Qt's span blending and its
// thread pool, which allocates on every tick.
void Tprefs::FormPaint(QPainter& painter, const QRegion& area) {
  constexpr int kBand = 16;
  // The buffer holds this many of its pixels per window pixel (1, or 2 on a
  // screen scaled by 2).
  const int density = qRound(backBuffer_.devicePixelRatio());
  for (const QRect& r : area) {
    for (int y = r.top(); y <= r.bottom(); y += kBand) {
      const QRect band(r.left(), y, r.width(), std::min(kBand, r.bottom() + 1 - y));
      const QRect source(band.translated(scrollX_, scrollY_).topLeft() * density,
                         band.size() * density);
      painter.drawImage(band.topLeft(), backBuffer_, source);
    }
  }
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
QCheckBox* Tprefs::quickrebuild() const {
  return ui_->quickrebuild;
}
QCheckBox* Tprefs::compileonsave() const {
  return ui_->compileonsave;
}
QCheckBox* Tprefs::restartgame() const {
  return ui_->restartgame;
}

}  // namespace kiln
