// SPDX-License-Identifier: GPL-3.0-or-later
#include "prefs/prefsunit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <algorithm>

#include "about/about.h"
#include "platform/fittotext.h"
#include "platform/formfont.h"
#include "platform/handler.h"
#include "platform/resourcepicture.h"
#include "prefs/driftingbackground.h"
#include "prefs/prefsio.h"
#include "prefs/vislevelspin.h"
#include "ui_prefsunit.h"
#include "util/base/paths.h"
#include "util/face/dialogs.h"
#include "util/face/errorhook.h"
#include "util/settings/defaults.h"

// Runs the options dialog, in which browse buttons, profile buttons and a moving background share
// one set of controls. The constructor builds the form, publishes the dialog as the live one, then
// installs the error hook and starts the timer; the destructor takes these back while the controls
// still exist. Edits live only in the controls until ProfilesAsShown copies them into a profile
// book. Changes to the profiles go through ChangeProfiles, which works on such a copy, swaps it in
// on success and refills the controls. The settings file is reached elsewhere, through the
// accessors and SetProfiles.
static void InitPrefsResources() {
  // The macro declares a function where it is expanded, so Qt requires it outside any namespace;
  // hence this wrapper ahead of kiln. It also keeps the resources registered when they are linked
  // from a static library.
  Q_INIT_RESOURCE(prefs);
}

namespace kiln {

namespace {
constexpr int kDesignedLeft = 352;
constexpr int kDesignedTop = 198;
// 1000 / 100 gives about ten background steps a second.
constexpr int kTickMs = 100;
constexpr const char* kTileName = "BITMAP_20";

// Returns a reference to the pointer, so the constructor and destructor assign through the same
// call that Current reads.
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
  // Comes after setFont, which Qt passes down to the children, so the boxes already have their
  // final font.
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
  ConnectHandler(ui_->lightbrowse, &QPushButton::clicked, this, &Tprefs::lightbrowseClick);
  ConnectHandler(ui_->visbrowse, &QPushButton::clicked, this, &Tprefs::visbrowseClick);
  ConnectHandler(ui_->gamebrowse, &QPushButton::clicked, this, &Tprefs::gamebrowseClick);
  ConnectHandler(ui_->findbtn, &QPushButton::clicked, this, &Tprefs::findbtnClick);
  // Activated: chosen by the user, not set by the program.
  connect(ui_->profilechooser, &QComboBox::activated, this,
          [this](int index) { RunHandler([&] { profilechooserChange(index); }); });
  ConnectHandler(ui_->profilesaveas, &QPushButton::clicked, this, &Tprefs::profilesaveasClick);
  ConnectHandler(ui_->profilerename, &QPushButton::clicked, this, &Tprefs::profilerenameClick);
  ConnectHandler(ui_->profileclone, &QPushButton::clicked, this, &Tprefs::profilecloneClick);
  ConnectHandler(ui_->profiledelete, &QPushButton::clicked, this, &Tprefs::profiledeleteClick);
  // Lists the shipped profiles for now; SetProfiles lists again once a book is given.
  ShowProfileList();
  // A named child of the dialog, as the form's controls are, so it can be found like them.
  backtimer_.setParent(this);
  // The timer is a member as well as a child. Members are destroyed before the QObject base, and
  // the timer then leaves the child list, so the dialog does not delete it a second time.
  backtimer_.setObjectName("backtimer");
  ConnectHandler(&backtimer_, &QTimer::timeout, this, &Tprefs::backtimerTimer);
  LiveDialog() = this;
  FormCreate();
}

Tprefs::~Tprefs() {
  FormDestroy();
  // A dialog created later has taken the pointer over, and then it must stay.
  if (LiveDialog() == this) LiveDialog() = nullptr;
}

Tprefs* Tprefs::Current() {
  return LiveDialog();
}

// The hook goes in first so that a failure in the steps below has a notice to go to. The timer
// starts last: if LoadTile throws, it is never started and the background stands still.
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

// The hook's function holds this dialog's pointer, so it must be removed before the dialog is
// gone.
void Tprefs::FormDestroy() {
  backtimer_.stop();
  background_->Clear();
  RemoveErrorHook(this);
}

// Hidden children do not count as cover. In a 600 by 400 client area, a panel over the top 300
// rows leaves a gap of 600 by 100. The gaps are worked out only here, so code that shows, hides or
// moves a child without a resize has to call this again.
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

// With the opaque-paint attribute set, whatever is not drawn here keeps its old pixels, so the
// whole area has to be covered.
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

std::string Tprefs::Browse(const std::string& title, bool folder) {
  ChooserRequest request;
  request.title = title;
  if (!folder) request.filters = ProgramFilters();
  request.filterIndex = 0;
  request.folder = folder;
  // One path serves all the browse buttons: after /opt/quake/quake is chosen, the next chooser
  // starts from it, even one for a folder. Cancelling leaves the path as it was.
  request.initialPath = chooserPath_;
  const auto chosen = ChooseFile(request);
  if (!chosen) return {};
  chooserPath_ = chosen->path;
  return chosen->path;
}

// QBSP is found by name from the program's folder, so the folder is dropped.
void Tprefs::qbspbrowseClick() {
  // Choosing /opt/tools/qbsp puts qbsp in the field, while chooserPath_ keeps the full path.
  const std::string path = Browse("Select QBSP File");
  if (!path.empty()) ui_->qbspfile->setText(QString::fromStdString(ExtractFileName(path)));
}

void Tprefs::quakebrwsbtnClick() {
  const std::string path = Browse("Select Quake Executable File");
  if (!path.empty()) ui_->quakepath->setText(QString::fromStdString(path));
}

// Light and VIS are often built elsewhere than Kilnmark's folder: the
// chosen path is kept whole.
void Tprefs::lightbrowseClick() {
  const std::string path = Browse("Select Light File");
  if (!path.empty()) ui_->lightfile->setText(QString::fromStdString(path));
}

void Tprefs::visbrowseClick() {
  const std::string path = Browse("Select VIS File");
  if (!path.empty()) ui_->visfile->setText(QString::fromStdString(path));
}

void Tprefs::gamebrowseClick() {
  const std::string path = Browse("Select Game Data Folder", true);
  if (!path.empty()) ui_->gamefolder->setText(QString::fromStdString(path));
}

void Tprefs::findbtnClick() {
  FindAndFill(*this);
}

// Neither fills the controls nor marks the profiles as touched. The caller must also show the
// active profile's values, or ProfilesAsShown would store the old control contents under it.
void Tprefs::SetProfiles(const ProfileBook& book) {
  profiles_ = book;
  ShowProfileList();
}

ProfileBook Tprefs::ProfilesAsShown() const {
  ProfileBook book = profiles_;
  book.SetValues(book.Active(), ProfileControlValues(*this));
  return book;
}

void Tprefs::ShowProfileList() {
  ui_->profilechooser->clear();
  for (const Profile& profile : profiles_.Profiles()) {
    ui_->profilechooser->addItem(QString::fromStdString(profile.name));
  }
  ui_->profilechooser->setCurrentText(QString::fromStdString(profiles_.Active()));
  // The last profile cannot be deleted, so there is one left to be active.
  ui_->profiledelete->setEnabled(profiles_.Profiles().size() > 1);
}

// A cancelled box and an empty name look the same to the callers, which then leave the book alone.
std::string Tprefs::AskProfileName(const std::string& title, const std::string& offered) {
  return AskText({title, "Profile name:", offered}).value_or("");
}

// Edits in the controls are stored under the old active profile before the change runs. Say Fast
// is active, a box is ticked and Full is chosen: the tick is kept in Fast, then the controls show
// Full. On a ProfileError the copy is dropped, and both profiles_ and the controls stay as they
// were.
void Tprefs::ChangeProfiles(const std::function<void(ProfileBook&)>& change) {
  ProfileBook book = ProfilesAsShown();
  try {
    change(book);
  } catch (const ProfileError& error) {
    ShowErrorBox(error.Message());
    // The user's pick has already moved the chooser, so listing again puts it back on the active
    // profile.
    ShowProfileList();
    return;
  }
  profiles_ = std::move(book);
  profilesTouched_ = true;
  // Reads the new active profile, so it must follow the assignment to profiles_.
  ShowProfileValues(*this, profiles_.ActiveProfile().values);
  ShowProfileList();
}

void Tprefs::profilechooserChange(int index) {
  // The name is copied out first, because ChangeProfiles ends by clearing the chooser's items.
  const std::string name = ui_->profilechooser->itemText(index).toStdString();
  ChangeProfiles([&](ProfileBook& book) { book.Select(name); });
}

void Tprefs::profilesaveasClick() {
  const std::string name = AskProfileName("Save Options As Profile", "");
  if (name.empty()) return;
  const ProfileValues shown = ProfileControlValues(*this);
  ChangeProfiles([&](ProfileBook& book) { book.SaveAs(name, shown); });
}

void Tprefs::profilerenameClick() {
  const std::string from = profiles_.Active();
  const std::string name = AskProfileName("Rename Profile", from);
  if (name.empty()) return;
  ChangeProfiles([&](ProfileBook& book) { book.Rename(from, name); });
}

// The copy is chosen at once: a clone is made to become a variant.
void Tprefs::profilecloneClick() {
  // For Fast the offered name is "Fast copy". The clone is made from the book that already holds
  // the shown edits, and if Clone throws, Select is skipped and nothing is kept.
  const std::string from = profiles_.Active();
  const std::string name = AskProfileName("Clone Profile", from + " copy");
  if (name.empty()) return;
  ChangeProfiles([&](ProfileBook& book) {
    book.Clone(from, name);
    book.Select(name);
  });
}

void Tprefs::profiledeleteClick() {
  const std::string name = profiles_.Active();
  // Closing the box counts as a no, since only Yes goes on.
  if (ShowConfirm("Do you wish to delete the profile \"" + name + "\"?") != MsgResult::Yes) return;
  ChangeProfiles([&](ProfileBook& book) { book.Remove(name); });
}

void Tprefs::BitBtn5Click() {
  Taboutbox about(this);
  about.exec();
}

// The controls handed out from here on belong to the dialog: callers must not delete them or use
// them after it is destroyed.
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
// Keeps the derived type so that callers can reach ReadValue: a 9 confirmed with Enter reads as 9,
// though the range ends at 4.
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
QCheckBox* Tprefs::leakintextviewer() const {
  return ui_->leakintextviewer;
}
QLineEdit* Tprefs::lightfile() const {
  return ui_->lightfile;
}
QLineEdit* Tprefs::visfile() const {
  return ui_->visfile;
}
QLineEdit* Tprefs::gamefolder() const {
  return ui_->gamefolder;
}
QLineEdit* Tprefs::modfolder() const {
  return ui_->modfolder;
}
// Setting its index from code does not emit activated, so the book would not follow.
QComboBox* Tprefs::profilechooser() const {
  return ui_->profilechooser;
}
QLabel* Tprefs::foundline() const {
  return ui_->foundline;
}

}  // namespace kiln
