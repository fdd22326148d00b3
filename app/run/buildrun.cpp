// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/run/buildrun.h"

#include <chrono>
#include <exception>

#include "app/run/folderlock.h"
#include "app/run/resultchecks.h"
#include "app/run/stage.h"
#include "app/run/stagereport.h"
#include "util/base/errors.h"
#include "util/base/files.h"
#include "util/base/paths.h"
#include "util/base/programpath.h"
#include "util/face/dialogs.h"
#include "util/face/eventpump.h"
#include "util/logtext/logfollower.h"
#include "util/logtext/logtext.h"
#include "util/logtext/percentpace.h"
#include "util/logtext/percentreader.h"
#include "util/process/process.h"
#include "util/process/tooloutput.h"
#include "util/settings/settings.h"

namespace kiln {

namespace {
// Between two failed loads the run waits this long for events, so a log that
// cannot be read does not keep a core busy.
constexpr int kLoadRetryWaitMs = 30;
// While a tool runs its log is looked at this often for percent marks: often
// enough for the bar to follow, seldom enough to cost nothing worth naming.
constexpr int kFollowLogMs = 250;

bool& Running() {
  static bool running = false;
  return running;
}

// Clears the running mark on every way out, the escaping errors included.
class RunningMark {
 public:
  RunningMark() { Running() = true; }
  ~RunningMark() { Running() = false; }
  RunningMark(const RunningMark&) = delete;
  RunningMark& operator=(const RunningMark&) = delete;
};

enum class StageEnd { Continue, EndRun };

// "256.1 MB": rounded up, so a log just past the limit does not read as the limit.
std::string Megabytes(std::int64_t bytes) {
  constexpr std::int64_t kTenth = (std::int64_t{1} << 20) / 10;
  const std::int64_t tenths = (bytes + kTenth - 1) / kTenth;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " MB";
}

// Abort pressed, or the program ending: either way no tool runs on and no
// later one starts.
bool StopRequested(const BuildView& view) {
  return AbortRequested() || view.Ending();
}

// Tells the view when the run stops for the user: at its end, and at every
// box shown while it is under way. Once per stop: a box that follows another
// (or the end that follows a box) with no tool run between them says nothing
// new.
class StopNotices final : public Dialogs {
 public:
  explicit StopNotices(BuildView& view) : view_(view), inner_(CurrentDialogs()) {
    InstallDialogs(this);
  }
  ~StopNotices() override { InstallDialogs(&inner_); }
  StopNotices(const StopNotices&) = delete;
  StopNotices& operator=(const StopNotices&) = delete;

  MsgResult Message(const MessageRequest& request) override {
    Stopped();
    return inner_.Message(request);
  }
  std::optional<ChooserResult> ChooseFile(const ChooserRequest& request) override {
    return inner_.ChooseFile(request);
  }
  void ToolRan() { told_ = false; }
  void Stopped() {
    // A run stopped because the program is ending is nobody's news.
    if (told_ || view_.Ending()) return;
    told_ = true;
    view_.RunStopped();
  }

 private:
  BuildView& view_;
  Dialogs& inner_;
  bool told_ = false;
};

// Retries until the log loads or Abort is pressed; pumps after each attempt.
// A log too big for the window would never load: the user is told, and the
// loading ends as if Abort had ended it.
void LoadLog(BuildView& view, const StageInfo& info) {
  for (;;) {
    if (view.LoadOutput(info.stage, info.log)) {
      view.SetViewEnabled(info.stage, true);
      PumpEvents();
      return;
    }
    if (const auto size = OversizedLog(info.log)) {
      ShowNotice(std::string("Output file (") + info.log +
                 ") is too big to view: " + Megabytes(*size) + ", an output window holds at most " +
                 std::to_string(kMaxLogBytes >> 20) + " MB.");
      return;
    }
    PumpEventsFor(kLoadRetryWaitMs);
    if (StopRequested(view)) return;
  }
}

// The caption of a stage's output window, with the map name of the moment.
std::string OutputTitle(const BuildView& view, const StageInfo& info) {
  return info.titlePrefix + view.MapName() + "  File: " + info.log;
}

// The live output is on offer while the tool runs, and withdrawn on every
// way out, so the view never keeps the follower past its life.
class LiveOffer {
 public:
  LiveOffer(BuildView& view, const StageInfo& info, LogFollower& follower)
      : view_(view), info_(info), errors_(std::uncaught_exceptions()) {
    view.OfferLiveOutput(info.stage, OutputTitle(view, info) + "  (running)", follower);
  }
  ~LiveOffer() {
    // The stage's window loads the log unless the run stops, an error left
    // the wait, or the log is too big for any window.
    const bool logLoads =
        std::uncaught_exceptions() == errors_ && !StopRequested(view_) && !OversizedLog(info_.log);
    view_.EndLiveOutput(info_.stage, OutputTitle(view_, info_), logLoads);
  }
  LiveOffer(const LiveOffer&) = delete;
  LiveOffer& operator=(const LiveOffer&) = delete;

 private:
  BuildView& view_;
  const StageInfo& info_;
  int errors_;  // the errors already under way when the offer was made
};

// Runs the stage's tool and waits for it: the bar follows the percent marks
// the tool writes to its log, a live output window the whole log, and Abort
// (or the program ending) ends it.
ToolEnd RunTool(BuildView& view, const StageInfo& info, const std::string& commandLine) {
  LogFollower follower(info.log);
  PercentReader percent;
  follower.Add(percent, false);
  PercentPace pace;
  std::string shown;
  WaitHooks hooks;
  hooks.tickMs = kFollowLogMs;
  hooks.onTick = [&] {
    view.FollowTool(info.stage);
    const auto now = PercentPace::Clock::now();
    if (follower.Follow() && percent.Latest()) pace.Mark(*percent.Latest(), now);
    if (!percent.Latest()) return;
    const std::string text = StageProgressText(info.stage, *percent.Latest(), pace.Left(now));
    if (text == shown) return;
    shown = text;
    view.SetStageProgress(ProgressInStage(info.stage, *percent.Latest()), text);
  };
  hooks.endRequested = [&view] { return StopRequested(view); };
  view.ToolStarting(info.stage, commandLine);
  LiveOffer offer(view, info, follower);
  return RunAndWait(commandLine, hooks);
}

StageEnd RunStage(BuildView& view, const StageInfo& info, const RunOptions& options,
                  RunFindings& findings, StopNotices& notices) {
  if (!ReadBoolSetting(info.enablingKey)) return StageEnd::Continue;
  if (info.stage != Stage::QBSP) {
    if (StopRequested(view)) return StageEnd::Continue;
    view.SetStatus(info.runningStatus);
    view.RepaintNow();
  }

  // Deleted whatever it is: an existence test follows links, so a dangling
  // link would survive it and the log be created where the link points.
  // Nothing there (ENOENT) is the usual case, and any other failure shows
  // when the log is created.
  DeleteFile(info.log);
  ToolOutputFile log(info.log);
  if (!log.IsOpen()) {
    ShowNotice(std::string("Couldn't open output file (") + info.log +
               "), API error code: " + ErrorCodeWithReason(log.Error() & 0xFFFF));
    return StageEnd::EndRun;
  }

  // A VISLevel that is not a number throws here; the log closes behind it.
  const std::string commandLine = StageCommandLine(info.stage, view.MapName());
  log.Designate();
  if (info.stage == Stage::QBSP) view.RepaintNow();
  ToolEnd end;
  bool waited = false;
  const auto started = std::chrono::steady_clock::now();
  if (info.stage == Stage::VIS && options.mayHandOffVis && ReadBoolSetting("ExitForVis")) {
    // The handed-off VIS goes on writing the log through its own descriptor.
    if (VisHandOff(view, commandLine) == HandOffOutcome::Closing) return StageEnd::EndRun;
  } else {
    end = RunTool(view, info, commandLine);
    waited = true;
    view.FollowTool(info.stage);
    notices.ToolRan();
  }
  // A tool that could not be started failed too (a missing Light would leave
  // the level unlit under a "No errors"). One ended because Abort was pressed
  // (or the program is ending) is not held against it.
  const bool failed = (end.Failed() || (waited && !end.Started())) && !StopRequested(view);
  if (failed && !findings.failure) findings.failure = RunFindings::FailedTool{info.stage, end};
  view.SetStatus(info.finishedStatus);
  log.Close();

  view.NewOutputWindow(info.stage);
  view.SetProgress(info.progress);
  view.SetOutputTitle(info.stage, OutputTitle(view, info));
  view.SetMark(info.stage, failed ? MarkKind::Failed : MarkKind::Done);
  if (waited) {
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    view.StageReported(MakeStageReport(info.stage, commandLine, end, took.count()));
  }
  if (StopRequested(view)) return StageEnd::Continue;

  LoadLog(view, info);
  if (info.stage == Stage::QBSP) {
    findings.qbspChecked = true;
    if (QbspResultChecks(view, findings.portalFlag) == CheckOutcome::EndRun) {
      return StageEnd::EndRun;
    }
  }
  return StageEnd::Continue;
}

void Prepare(BuildView& view) {
  SetWorkingDirectory(ProgramFolder());
  AbortRequested() = false;
  for (Stage stage : kStageOrder) view.SetViewEnabled(stage, false);
  view.SetStartEnabled(false);
  view.SetAbortEnabled(true);
  for (Stage stage : kStageOrder) view.SetMark(stage, MarkKind::Hidden);
  view.SetProgress(0);
  view.SetStatus("Cleaning up old files...");
  for (auto artefact : {&BspName, &PrtName, &PtsName, &LitName}) {
    const std::string name = artefact(view.MapName());
    if (FileExists(name)) DeleteFile(name);
  }
  view.SetStatus("Executing QBSP...");
}
}  // namespace

bool& AbortRequested() {
  static bool requested = false;
  return requested;
}

bool BuildRunning() {
  return Running();
}

void RunBuild(BuildView& view, const RunOptions& options) {
  // Browse enables Start again, so Start can be pressed at a pumping point;
  // a run inside a run would share the logs and the standard output.
  if (Running()) return;
  // Held from the preparation to every end of the run, early ones and
  // escaping errors included.
  const auto lock = FolderLock::TryTake();
  if (!lock) {
    ShowNotice(kFolderBusyNotice);
    return;
  }
  RunningMark mark;
  StopNotices notices(view);

  Prepare(view);
  RunFindings findings;
  for (Stage stage : kStageOrder) {
    if (RunStage(view, StageOf(stage), options, findings, notices) == StageEnd::EndRun) {
      return;
    }
  }

  view.SetStartEnabled(true);
  view.SetAbortEnabled(false);
  view.SetProgress(0);
  if (StopRequested(view)) {
    view.SetStatus("Compilation aborted...");
  } else {
    Deploy(view, findings, options.startGame.value_or(ReadBoolSetting("RunQuakeAfter")));
  }
  notices.Stopped();
}

}  // namespace kiln
