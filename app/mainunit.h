// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window: the map field, the run's status, marks, progress and
// buttons, and the stages' current output windows.
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "app/run/buildrun.h"
#include "app/run/buildview.h"

class QLabel;
class QPushButton;

namespace Ui {
class Tmain;
}

namespace kiln {

class CompileOnSave;
class DesktopNotifier;
class LeakWindow;
class LiveOutput;
class RunProblems;
class Toutputform;

class Tmain : public QWidget, public BuildView {
  Q_OBJECT
 public:
  // Runs FormCreate; a malformed stored placement is reported and the window
  // keeps its designed place.
  explicit Tmain(QWidget* parent = nullptr);
  ~Tmain() override;

  // Progress 0, then the stored "MainForm" placement. Throws ConvertError on
  // malformed placement text, before anything of the window has changed.
  void FormCreate();
  // The placement (only while a settings file exists), then the map field as
  // CurrentMap. Throws when the settings file cannot be written.
  void FormDestroy();

  void startbtnClick();
  // One run as Start, F5, Ctrl+F5, Shift+Start and a save of the map start
  // it; nothing while a run is under way.
  void StartRun(const RunOptions& options);
  void browsebtnClick();
  void prefbtnClick();
  void abortbtnClick();
  void viewqbspClick();
  void viewlightClick();
  void viewvisClick();
  void QuakerunbtnClick();
  void profilechooserChange(int index);

  // Lists the profiles with the active one chosen, as the settings have them.
  void ShowProfiles();

  // Compile on save follows the map field and the option as they stand now.
  void FollowMap();

  // True once the window has been closed, by the user, a signal or the run.
  bool WasClosed() const { return closed_; }

  // The stage's current output window; null until a stage has run.
  Toutputform* OutputWindow(Stage stage) const;

  // Fills the map field, as typing the name would.
  void SetMapName(const std::string& name);

  // The window's own controls, as the run's events and Browse set them.
  void SetStatus(const std::string& text);
  // The bar at a stage's designed value, with no text on it.
  void SetProgress(int position);
  // While a tool runs: the bar inside the stage's share, with its text.
  void SetStageProgress(int position, const std::string& text);
  void SetMark(Stage stage, MarkKind kind);
  void SetStartEnabled(bool enabled);
  void SetAbortEnabled(bool enabled);
  void SetViewEnabled(Stage stage, bool enabled);
  // Creates the stage's new hidden output window and makes it the stage's
  // current one; the previous window stays as it is.
  void NewOutputWindow(Stage stage);
  void SetOutputTitle(Stage stage, const std::string& title);
  // Loads the log into the stage's current output window; false when it failed.
  bool LoadOutput(Stage stage, const std::string& logPath);

  // BuildView
  std::string MapName() const override;
  StopToken& Stop() override { return stop_; }
  void RunStarted() override;
  void StatusChanged(const std::string& text) override;
  void ProgressChanged(int position, const std::string& text) override;
  void StageStarted(const StageStart& start) override;
  void StageEnded(const StageEnd& end) override;
  void StageFailed(Stage stage) override;
  bool LoadLog(Stage stage, const std::string& logPath) override;
  Answer Ask(const Question& question) override;
  void StagesEnded() override;
  void RunEnded(const RunEnd& end) override;
  void RunStopped() override;
  void StageReported(const StageReport& report) override;

  // The counts beside the marks, the Problems button and its list.
  RunProblems& Problems() const { return *problems_; }

  // One leak window, refreshed by each leak shown after it was opened.
  bool OpenLeakView(const std::string& mapPath, const std::string& tracePath) override;

  // The leak window, once a leak has been shown; null before.
  LeakWindow* ShownLeakWindow() const { return leakWindow_.get(); }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QLabel* Mark(Stage stage) const;
  QPushButton* ViewButton(Stage stage) const;
  void ShowOutput(Stage stage);
  void EnableControl(QWidget* control, bool enabled);
  void RetireOutputWindow(Toutputform* window);
  void RetireLiveOutput();
  void ReleaseLiveOnClose(LiveOutput& live);
  // From just before a stage's tool starts until it has ended: the stage's
  // View Output button is enabled and opens a live window, captioned title,
  // that shows the log as the follower reads it (which it joins only then).
  void OfferLiveOutput(Stage stage, const std::string& title, LogFollower& follower);
  // The tool has ended: a live window takes title, and the button is
  // disabled until the stage's new window has loaded. logLoads: that window
  // will load the log and take the live window's place on the screen;
  // otherwise the live window stays, showing the whole log itself.
  void EndLiveOutput(Stage stage, const std::string& title, bool logLoads);
  void DestroyOutputWindow(Toutputform* window);
  // F5 and Ctrl+F5 from every window of ours, Shift+Start and the Start
  // button's "Full build".
  void ConnectRunKeys();
  // A map named in the field: its last profile becomes the active one.
  void MapNamed();

  std::unique_ptr<Ui::Tmain> ui_;
  // Owned by this window as its children; QPointer so a window destroyed
  // elsewhere reads as none rather than dangling.
  std::array<QPointer<Toutputform>, 3> outputs_;
  // Every output window made by a run that can still be seen: the current
  // ones, and replaced ones still on screen. Destroyed with the main window.
  std::vector<std::unique_ptr<Toutputform>> ownedOutputs_;
  // The live output of the stage whose tool runs, or ran last; offered while
  // it runs. It goes once the stage's new window has loaded, or once the
  // user closes it after its tool has ended.
  std::unique_ptr<LiveOutput> live_;
  Stage liveStage_ = Stage::QBSP;
  bool liveOffered_ = false;
  // The live window's lines on what runs, while it runs.
  QString liveHeader_;
  // The live output of the stage that ended last, until its report has come.
  LiveOutput* endedLive_ = nullptr;
  // Live windows a run left on screen (an aborted stage, or a log too big to
  // load, gives no window to hand over to); each stays until the user
  // closes it.
  std::vector<std::unique_ptr<LiveOutput>> keptLive_;
  // What Browse chose last since the program started: its next start.
  std::string lastChosen_;
  // The marks' two pictures: the designed tick and the failure cross.
  QPixmap tick_;
  QPixmap cross_;
  int lastFilter_ = 0;
  bool closed_ = false;
  // Abort, and the window's close, stop the run.
  StopToken stop_;
  std::unique_ptr<DesktopNotifier> notifier_;
  std::unique_ptr<CompileOnSave> onSave_;
  // The run under way, or the last one, ended with no errors: its notice
  // offers Play.
  bool offerPlay_ = false;
  RunProblems* problems_;  // a child of this window

  std::unique_ptr<LeakWindow> leakWindow_;
};

}  // namespace kiln
