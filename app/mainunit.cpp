// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/mainunit.h"

#include <malloc.h>
#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTime>
#include <QToolButton>
#include <algorithm>

#include "app/compileonsave.h"
#include "app/gamebutton.h"
#include "app/run/buildrun.h"
#include "app/run/leakshow.h"
#include "app/run/qbspchecks.h"
#include "app/run/questionbox.h"
#include "app/run/stagereport.h"
#include "app/runproblems.h"
#include "output/leakview/leakwindow.h"
#include "output/liveoutput.h"
#include "output/outform.h"
#include "platform/desktopnotice.h"
#include "platform/formfont.h"
#include "platform/handler.h"
#include "platform/heldinput.h"
#include "platform/resourcepicture.h"
#include "platform/widgetplacement.h"
#include "prefs/prefsio.h"
#include "ui_mainunit.h"
#include "util/base/errors.h"
#include "util/base/files.h"
#include "util/base/paths.h"
#include "util/base/programpath.h"
#include "util/face/dialogs.h"
#include "util/face/errorhook.h"
#include "util/settings/keys.h"
#include "util/settings/placement.h"
#include "util/settings/profiles.h"
#include "util/settings/settings.h"

static void InitMainResources() {
  Q_INIT_RESOURCE(main);
}

namespace kiln {

namespace {

constexpr int kDesignedLeft = 411;
constexpr int kDesignedTop = 223;
constexpr int kClientWidth = 310;
// The designed 295 and the profile chooser's row below it.
constexpr int kClientHeight = 326;

// A log's text lies in many small blocks the allocator would keep for itself
// once a window that held it goes: the freed pages are given back, or the
// next run's peak stays resident.
void ReturnFreedMemory() {
  malloc_trim(0);
}

std::size_t Index(Stage stage) {
  return static_cast<std::size_t>(stage);
}

// play: the game starts at the end of a successful run, whatever
// RunQuakeAfter says (F5). full: no quick rebuild this time.
RunOptions LoopRun(bool play, bool full) {
  RunOptions options;
  options.play = play;
  options.fullBuild = full;
  return options;
}

}  // namespace

Tmain::Tmain(QWidget* parent) : QWidget(parent), ui_(std::make_unique<Ui::Tmain>()) {
  InitMainResources();
  ui_->setupUi(this);
  // Fixed border: title, system menu and minimise, but no maximise.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(kClientWidth, kClientHeight);
  setFont(FormFont());
  // The marks' picture for the screen's density (the buttons' icons find theirs).
  for (QLabel* mark : {ui_->qcheck, ui_->lcheck, ui_->vcheck}) {
    mark->setPixmap(ResourcePicture(QStringLiteral(":/mainwindow/tick.png")));
  }
  for (QLabel* label : {ui_->Label1, ui_->Label2, ui_->StatusCaption, ui_->Label5, ui_->Label9,
                        ui_->Label6, ui_->Label7, ui_->Label8, ui_->Label4, ui_->Label10}) {
    label->adjustSize();
  }
  move(kDesignedLeft, kDesignedTop);
  tick_ = ui_->qcheck->pixmap();
  cross_ = ResourcePicture(QStringLiteral(":/mainwindow/cross.png"));
  // Abort ends the tool that runs: it cannot wait until the tool has ended.
  MarkActsDuringWait(ui_->abortbtn);
  notifier_ = std::make_unique<DesktopNotifier>(this);
  problems_ = new RunProblems(*this, {ui_->qcheck, ui_->lcheck, ui_->vcheck},
                              [this](Stage stage, qsizetype line) {
                                ShowOutput(stage);
                                if (Toutputform* window = OutputWindow(stage))
                                  window->ShowLine(line);
                              });

  ConnectRunKeys();
  ConnectHandler(ui_->browsebtn, &QPushButton::clicked, this, &Tmain::browsebtnClick);
  ConnectHandler(ui_->prefbtn, &QPushButton::clicked, this, &Tmain::prefbtnClick);
  ConnectHandler(ui_->abortbtn, &QPushButton::clicked, this, &Tmain::abortbtnClick);
  ConnectHandler(ui_->viewqbsp, &QPushButton::clicked, this, &Tmain::viewqbspClick);
  ConnectHandler(ui_->viewlight, &QPushButton::clicked, this, &Tmain::viewlightClick);
  ConnectHandler(ui_->viewvis, &QPushButton::clicked, this, &Tmain::viewvisClick);
  ConnectHandler(ui_->Quakerunbtn, &QToolButton::clicked, this, &Tmain::QuakerunbtnClick);
  // Activated: chosen by the user, not set by the program.
  connect(ui_->profilechooser, &QComboBox::activated, this,
          [this](int index) { RunHandler([&] { profilechooserChange(index); }); });
  ConnectHandler(ui_->mapname, &QLineEdit::editingFinished, this, &Tmain::MapNamed);
  ShowProfiles();

  // A program that is ending compiles nothing more.
  onSave_ = std::make_unique<CompileOnSave>(
      [this] {
        if (!closed_) StartRun(LoopRun(true, false));
      },
      [this](const std::string& text) { SetStatus(text); });
  connect(ui_->mapname, &QLineEdit::textChanged, this,
          [this] { RunHandler([this] { FollowMap(); }); });
  RunHandler([this] { FollowMap(); });

  try {
    FormCreate();
  } catch (const ConvertError& error) {
    // A malformed stored placement: say so, and start where the form was designed.
    ReportError(error);
  }
}

Tmain::~Tmain() {
  // The field tells of its lost focus while the window goes.
  QObject::disconnect(ui_->mapname, nullptr, this, nullptr);
}

void Tmain::FormCreate() {
  SetProgress(0);
  WidgetPlacement placement(*this);
  RestoreFormPlacement(placement, keys::kMainForm.name);
}

void Tmain::FormDestroy() {
  if (SettingsFileExists()) SaveFormPlacement(WidgetPlacement(*this), keys::kMainForm.name);
  WriteKey(keys::kCurrentMap, MapName());
}

void Tmain::startbtnClick() {
  StartRun({});
}

void Tmain::StartRun(const RunOptions& options) {
  // A close during the run let the run carry on; the program ends once it
  // has returned, however it returned (an escaping error included).
  struct QuitIfClosed {
    const Tmain& window;
    ~QuitIfClosed() {
      if (window.WasClosed() && !BuildRunning()) QCoreApplication::quit();
    }
  } quitIfClosed{*this};
  // A Start pressed at one of the run's pumping points starts nothing.
  if (BuildRunning()) return;
  // Switching while a run reads the options would mix two profiles in one build.
  struct ChooserHeld {
    QComboBox* chooser;
    explicit ChooserHeld(QComboBox* c) : chooser(c) { chooser->setEnabled(false); }
    ~ChooserHeld() { chooser->setEnabled(true); }
    ChooserHeld(const ChooserHeld&) = delete;
    ChooserHeld& operator=(const ChooserHeld&) = delete;
  } held(ui_->profilechooser);
  // Not into a settings file that is gone: the next start would not be a first one.
  if (!MapName().empty() && SettingsFileExists()) {
    try {
      RememberProfileForMap(MapName());
    } catch (const InOutError&) {
      // Only a convenience: a settings file that takes no write does not
      // stop the build, which writes nothing to it.
    }
  }
  RunOptions run = options;
  run.openPreferences = [this] { prefbtnClick(); };
  RunBuild(*this, run);
  if (!closed_) onSave_->RunReturned();
}

void Tmain::ConnectRunKeys() {
  // Shift held while Start is clicked asks for a full build.
  connect(ui_->startbtn, &QPushButton::clicked, this, [this] {
    RunHandler([this] {
      if (QGuiApplication::keyboardModifiers() & Qt::ShiftModifier) {
        StartRun(LoopRun(false, true));
      } else {
        startbtnClick();
      }
    });
  });
  auto* fullBuild = new QAction(QStringLiteral("Full build"), ui_->startbtn);
  ui_->startbtn->addAction(fullBuild);
  ui_->startbtn->setContextMenuPolicy(Qt::ActionsContextMenu);
  // Queued: the run starts once its menu has gone, not from inside it.
  connect(
      fullBuild, &QAction::triggered, this,
      [this] { RunHandler([this] { StartRun(LoopRun(false, true)); }); }, Qt::QueuedConnection);

  // The keys reach this window from every window of ours, the output
  // windows and the live ones included, unless a modal dialog is up.
  const auto key = [this](const QKeySequence& keys, const RunOptions& options) {
    auto* shortcut = new QShortcut(keys, this);
    shortcut->setContext(Qt::ApplicationShortcut);
    shortcut->setAutoRepeat(false);
    // Held while a tool runs, the keys would start a run once it has ended
    // (the user may just have aborted it); at once they meet the run under
    // way and do nothing, as Start would.
    MarkActsDuringWait(shortcut);
    connect(shortcut, &QShortcut::activated, this,
            [this, options] { RunHandler([this, &options] { StartRun(options); }); });
  };
  key(QKeySequence(Qt::Key_F5), LoopRun(true, false));
  key(QKeySequence(Qt::CTRL | Qt::Key_F5), LoopRun(true, true));
}

void Tmain::FollowMap() {
  std::string path = MapName();
  if (!path.empty() && !IsAbsolutePath(path)) path = ProgramFolder() + path;
  onSave_->Follow(path, ReadFlag(keys::kCompileOnSave));
}

void Tmain::browsebtnClick() {
  ChooserRequest request;
  request.title = "Select MAP File to Process";
  request.filters = {{"3D MAPs", "*.map"}, {"All Files", "*.*"}};
  request.filterIndex = lastFilter_;
  request.initialPath = lastChosen_;
  request.mustExist = true;
  const auto chosen = ChooseFile(request);
  if (!chosen) return;
  lastChosen_ = chosen->path;
  lastFilter_ = chosen->filterIndex;

  // A run looks for a bare name in the program's folder: only a map there
  // loses its folder.
  ui_->mapname->setText(QString::fromStdString(BrowsedMapName(chosen->path, ProgramFolder())));
  MapNamed();
  for (Stage stage : kStageOrder) SetMark(stage, MarkKind::Hidden);
  SetProgress(0);
  SetStatus("Idle");
  SetStartEnabled(true);
  SetAbortEnabled(false);
}

void Tmain::prefbtnClick() {
  OpenPreferences(this);
  FollowMap();
  ShowProfiles();
}

void Tmain::ShowProfiles() {
  QComboBox* chooser = ui_->profilechooser;
  chooser->clear();
  for (const std::string& name : ProfileNames()) {
    chooser->addItem(QString::fromStdString(name));
  }
  chooser->setCurrentText(QString::fromStdString(ActiveProfileName()));
}

void Tmain::profilechooserChange(int index) {
  const std::string name = ui_->profilechooser->itemText(index).toStdString();
  // Shown as it stands afterwards, also when the switch could not be stored.
  struct Reshow {
    Tmain& window;
    ~Reshow() { window.ShowProfiles(); }
  } reshow{*this};
  SwitchProfile(name);
  if (!MapName().empty()) RememberProfileForMap(MapName());
}

void Tmain::MapNamed() {
  // A closing window takes the focus from the field: no map is named then.
  if (closed_ || BuildRunning()) return;
  const auto remembered = ProfileForMap(MapName());
  if (!remembered || *remembered == ActiveProfileName()) return;
  try {
    SwitchProfile(*remembered);
  } catch (const InOutError& error) {
    // The map is named all the same; the options stay as they were.
    ReportError(error);
  }
  ShowProfiles();
}

void Tmain::abortbtnClick() {
  stop_.Abort();
}

void Tmain::viewqbspClick() {
  ShowOutput(Stage::QBSP);
}
void Tmain::viewlightClick() {
  ShowOutput(Stage::Light);
}
void Tmain::viewvisClick() {
  ShowOutput(Stage::VIS);
}

void Tmain::QuakerunbtnClick() {
  GameButtonLaunch(MapName());
}

void Tmain::ShowOutput(Stage stage) {
  if (live_ && liveOffered_ && liveStage_ == stage) {
    live_->Show();
    live_->Window()->SetHeader(liveHeader_);
    return;
  }
  Toutputform* window = OutputWindow(stage);
  if (!window) return;
  window->show();
  window->raise();
  window->activateWindow();
}

Toutputform* Tmain::OutputWindow(Stage stage) const {
  return outputs_[Index(stage)];
}

QLabel* Tmain::Mark(Stage stage) const {
  const std::array<QLabel*, 3> marks{ui_->qcheck, ui_->lcheck, ui_->vcheck};
  return marks[Index(stage)];
}

QPushButton* Tmain::ViewButton(Stage stage) const {
  const std::array<QPushButton*, 3> buttons{ui_->viewqbsp, ui_->viewlight, ui_->viewvis};
  return buttons[Index(stage)];
}

std::string Tmain::MapName() const {
  return ui_->mapname->text().toStdString();
}

void Tmain::SetMapName(const std::string& name) {
  ui_->mapname->setText(QString::fromStdString(name));
  MapNamed();
}

void Tmain::SetStatus(const std::string& text) {
  ui_->StatusCaption->setText(QString::fromStdString(text));
  // The caption sizes itself to its text, as the other labels do.
  ui_->StatusCaption->adjustSize();
}

void Tmain::SetProgress(int position) {
  ui_->ProgressBar1->setValue(position);
  ui_->ProgressBar1->setTextVisible(false);
}
void Tmain::SetStageProgress(int position, const std::string& text) {
  ui_->ProgressBar1->setValue(position);
  ui_->ProgressBar1->setFormat(QString::fromStdString(text));
  ui_->ProgressBar1->setTextVisible(true);
}
void Tmain::SetMark(Stage stage, MarkKind kind) {
  QLabel* mark = Mark(stage);
  if (kind != MarkKind::Hidden) mark->setPixmap(kind == MarkKind::Failed ? cross_ : tick_);
  mark->setVisible(kind != MarkKind::Hidden);
  if (kind == MarkKind::Hidden) problems_->MarkHidden(stage);
}
// Qt hands the focus of a button being disabled on to the next control: the
// map field, with all its text selected, where a stray key during a run would
// replace the map the later stages read. The window keeps the focus instead,
// as a disabled button kept it on Windows; Tab brings it back to the controls.
void Tmain::EnableControl(QWidget* control, bool enabled) {
  if (!enabled && focusWidget() == control) setFocus(Qt::OtherFocusReason);
  control->setEnabled(enabled);
}
void Tmain::SetStartEnabled(bool enabled) {
  EnableControl(ui_->startbtn, enabled);
}
void Tmain::SetAbortEnabled(bool enabled) {
  EnableControl(ui_->abortbtn, enabled);
}
void Tmain::SetViewEnabled(Stage stage, bool enabled) {
  EnableControl(ViewButton(stage), enabled);
}
void Tmain::NewOutputWindow(Stage stage) {
  if (Toutputform* previous = OutputWindow(stage)) RetireOutputWindow(previous);
  // A window of its own (not kept above the main window), owned here so it
  // lives until the program ends or, replaced, is closed.
  ownedOutputs_.push_back(std::make_unique<Toutputform>());
  Toutputform* window = ownedOutputs_.back().get();
  window->hide();
  outputs_[Index(stage)] = window;
}

// A replaced window can never be shown again once it is hidden, yet it holds
// its whole log: a day of runs would pile up gigabytes. One that is on
// screen (a minimised one included) stays as it is until the user closes it.
void Tmain::RetireOutputWindow(Toutputform* window) {
  if (window->isHidden()) {
    DestroyOutputWindow(window);
    return;
  }
  // Queued: the window is inside its own close when it tells of it.
  const QPointer<Toutputform> retired(window);
  connect(
      window, &Toutputform::closedByUser, this,
      [this, retired] {
        if (retired) DestroyOutputWindow(retired);
      },
      Qt::QueuedConnection);
}

void Tmain::DestroyOutputWindow(Toutputform* window) {
  const auto owned = std::find_if(ownedOutputs_.begin(), ownedOutputs_.end(),
                                  [window](const auto& held) { return held.get() == window; });
  if (owned == ownedOutputs_.end()) return;
  ownedOutputs_.erase(owned);
  ReturnFreedMemory();
}

void Tmain::SetOutputTitle(Stage stage, const std::string& title) {
  if (Toutputform* window = OutputWindow(stage)) {
    window->setWindowTitle(QString::fromStdString(title));
  }
}

bool Tmain::OpenLeakView(const std::string& mapPath, const std::string& tracePath) {
  if (!leakWindow_) leakWindow_ = std::make_unique<LeakWindow>();
  leakWindow_->Load(MapName(), mapPath, tracePath);
  leakWindow_->show();
  leakWindow_->raise();
  leakWindow_->activateWindow();
  return true;
}

bool Tmain::LoadOutput(Stage stage, const std::string& logPath) {
  Toutputform* window = OutputWindow(stage);
  if (!window || !window->LoadLog(logPath)) return false;
  // The run removed any older trace before QBSP started: one there now is
  // this run's leak, which the output window can show whatever is answered.
  const std::string trace = LeakTracePath(MapName());
  if (stage == Stage::QBSP && FileExists(trace)) {
    const std::string map = LeakMapPath(MapName());
    window->OfferLeakView([this, map, trace] { OpenLeakView(map, trace); });
    // A leak view still open from an earlier run shows this leak, whatever
    // the user answers.
    if (leakWindow_ && leakWindow_->isVisible()) leakWindow_->Load(MapName(), map, trace);
  }
  if (live_ && !liveOffered_ && liveStage_ == stage) {
    // One window on screen that simply stopped growing.
    live_->HandOver(*window);
    live_.reset();
    ReturnFreedMemory();
  }
  return true;
}

// A live window left on screen stays until the user closes it, as a replaced
// output window does (see ReleaseLiveOnClose); one hidden goes at once.
void Tmain::RetireLiveOutput() {
  if (!live_ || !live_->OnScreen()) {
    live_.reset();
    return;
  }
  keptLive_.push_back(std::move(live_));
}

// Once its tool has ended a live window cannot be shown again after a close.
void Tmain::ReleaseLiveOnClose(LiveOutput& live) {
  if (!live.Window()) return;
  LiveOutput* const closing = &live;
  // Queued: the window is inside its own close when it tells of it.
  connect(
      live.Window(), &Toutputform::closedByUser, this,
      [this, closing] {
        if (live_.get() == closing) live_.reset();
        std::erase_if(keptLive_, [closing](const auto& held) { return held.get() == closing; });
        ReturnFreedMemory();
      },
      Qt::QueuedConnection);
}

void Tmain::OfferLiveOutput(Stage stage, const std::string& title, LogFollower& follower) {
  RetireLiveOutput();
  live_ = std::make_unique<LiveOutput>(follower, title, follower.Path());
  liveStage_ = stage;
  liveOffered_ = true;
  SetViewEnabled(stage, true);
  // Opening the live window cannot wait until the tool has ended.
  MarkActsDuringWait(ViewButton(stage));
}

void Tmain::EndLiveOutput(Stage stage, const std::string& title, bool logLoads) {
  if (!live_ || liveStage_ != stage) return;
  liveOffered_ = false;
  endedLive_ = live_.get();
  MarkActsDuringWait(ViewButton(stage), false);
  SetViewEnabled(stage, false);
  // A program that is ending shows nobody the rest of the log.
  live_->End(title, logLoads || closed_);
  ReleaseLiveOnClose(*live_);
  // No window will take its place.
  if (!logLoads) RetireLiveOutput();
}

void Tmain::RunStarted() {
  // Only a run that starts forgets the last one's problems: a Start refused
  // before it (a missing tool, a busy folder) leaves them on show.
  problems_->NewRun();
  offerPlay_ = false;
  for (Stage stage : kStageOrder) SetViewEnabled(stage, false);
  SetStartEnabled(false);
  SetAbortEnabled(true);
  for (Stage stage : kStageOrder) SetMark(stage, MarkKind::Hidden);
  SetProgress(0);
}

void Tmain::StatusChanged(const std::string& text) {
  SetStatus(text);
}

void Tmain::ProgressChanged(int position, const std::string& text) {
  if (text.empty()) {
    SetProgress(position);
  } else {
    SetStageProgress(position, text);
  }
}

void Tmain::StageStarted(const StageStart& start) {
  // The latest status shows while the tool runs.
  repaint();
  liveHeader_ = QString::fromStdString(start.commandLine + "\n" + StageOf(start.stage).name) +
                QStringLiteral(" running since ") +
                QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
  if (start.follower) OfferLiveOutput(start.stage, start.title, *start.follower);
}

void Tmain::StageEnded(const StageEnd& end) {
  EndLiveOutput(end.stage, end.title, end.logLoads);
  if (end.interrupted) return;
  SetStatus(end.status);
  NewOutputWindow(end.stage);
  SetProgress(end.progress);
  SetOutputTitle(end.stage, end.title);
  SetMark(end.stage, end.mark);
}

void Tmain::StageFailed(Stage stage) {
  SetMark(stage, MarkKind::Failed);
}

bool Tmain::LoadLog(Stage stage, const std::string& logPath) {
  if (!LoadOutput(stage, logPath)) return false;
  SetViewEnabled(stage, true);
  return true;
}

Answer Tmain::Ask(const Question& question) {
  return AskInBox(question);
}

void Tmain::StagesEnded() {
  SetStartEnabled(true);
  SetAbortEnabled(false);
  SetProgress(0);
}

void Tmain::RunEnded(const RunEnd& end) {
  offerPlay_ = end.outcome == RunOutcome::Complete;
  SetStartEnabled(end.startEnabled);
  SetAbortEnabled(false);
  SetStatus(end.status);
  if (end.outcome == RunOutcome::HandedOff) close();
}

void Tmain::RunStopped() {
  std::function<void()> play;
  if (offerPlay_) {
    play = [this] { RunHandler([this] { QuakerunbtnClick(); }); };
  }
  notifier_->NoticeIfInactive(
      QString::fromStdString(MapName()),
      QString::fromStdString(problems_->NoticeBody(ui_->StatusCaption->text().toStdString())),
      play);
}

void Tmain::StageReported(const StageReport& report) {
  problems_->Reported(report);
  const QString header = QString::fromStdString(ReportHeader(report));
  // A live window the user looks at tells the end as well, whether it stays
  // (Abort, a log too big to load) or the stage's window takes its place.
  const bool endedAlive =
      endedLive_ && (endedLive_ == live_.get() ||
                     std::any_of(keptLive_.begin(), keptLive_.end(),
                                 [this](const auto& held) { return held.get() == endedLive_; }));
  if (endedAlive && endedLive_->Window()) endedLive_->Window()->SetHeader(header);
  endedLive_ = nullptr;
  Toutputform* window = OutputWindow(report.stage);
  if (!window) return;
  window->SetHeader(header);
  window->OfferProblems(true);
  connect(window, &Toutputform::problemsRequested, problems_, &RunProblems::ShowList);
}

void Tmain::closeEvent(QCloseEvent* event) {
  event->accept();
  closed_ = true;
  stop_.End();
  // Output windows may still be open, but closing this one ends the program;
  // a run under way ends the tool it waits for and starts no other (the
  // stop token), its boxes still wait for the user, and the program ends once it
  // has returned.
  if (!BuildRunning()) QCoreApplication::quit();
}

}  // namespace kiln
