// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/run/buildrun.h"

#include <chrono>

#include "app/run/deployment.h"
#include "app/run/folderlock.h"
#include "app/run/qbspchecks.h"
#include "app/run/quickrebuild.h"
#include "app/run/runend.h"
#include "app/run/stage.h"
#include "app/run/stagereport.h"
#include "app/run/toolcheck.h"
#include "app/run/vishandoff.h"
#include "util/base/errors.h"
#include "util/base/files.h"
#include "util/base/paths.h"
#include "util/base/programpath.h"
#include "util/base/workingdirectory.h"
#include "util/face/dialogs.h"
#include "util/face/eventpump.h"
#include "util/logtext/logfollower.h"
#include "util/logtext/logtext.h"
#include "util/logtext/percentpace.h"
#include "util/logtext/percentreader.h"
#include "util/process/process.h"
#include "util/process/tooloutput.h"
#include "util/settings/keys.h"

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

// "256.1 MB": rounded up, so a log just past the limit does not read as the limit.
std::string Megabytes(std::int64_t bytes) {
  constexpr std::int64_t kTenth = (std::int64_t{1} << 20) / 10;
  const std::int64_t tenths = (bytes + kTenth - 1) / kTenth;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " MB";
}

// Abort pressed, or the program ending: either way no tool runs on and no
// later one starts.
bool StopRequested(BuildView& view) {
  return view.Stop().Requested();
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
  std::optional<std::string> AskText(const TextRequest& request) override {
    return inner_.AskText(request);
  }
  void ToolRan() { told_ = false; }
  void Stopped() {
    // A run stopped because the program is ending is nobody's news.
    if (told_ || view_.Stop().Ending()) return;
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
    if (view.LoadLog(info.stage, info.log)) {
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

// A stage's tool under way: the face learns of its start and of its end on
// every way out, so it never keeps the follower past the stage.
class StageUnderWay {
 public:
  StageUnderWay(BuildView& view, const StageInfo& info, LogFollower* follower,
                const std::string& commandLine)
      : view_(view), info_(info) {
    view.StageStarted({info.stage, OutputTitle(view, info) + "  (running)", follower, commandLine});
  }
  ~StageUnderWay() {
    if (ended_) return;
    // Only an error leaves a stage without its end.
    StageEnd end;
    end.stage = info_.stage;
    end.interrupted = true;
    end.title = OutputTitle(view_, info_);
    view_.StageEnded(end);
  }
  StageUnderWay(const StageUnderWay&) = delete;
  StageUnderWay& operator=(const StageUnderWay&) = delete;

  void Abandon() { ended_ = true; }
  // The tool has ended (failed: its stage failed).
  void End(bool failed) {
    ended_ = true;
    // The stage's window loads the log unless the run stops or the log is
    // too big for any window.
    const bool logLoads = !StopRequested(view_) && !OversizedLog(info_.log);
    view_.StageEnded({.stage = info_.stage,
                      .interrupted = false,
                      .mark = failed ? MarkKind::Failed : MarkKind::Done,
                      .status = info_.finishedStatus,
                      .progress = info_.progress,
                      .title = OutputTitle(view_, info_),
                      .logLoads = logLoads});
  }

 private:
  BuildView& view_;
  const StageInfo& info_;
  bool ended_ = false;
};

// Runs the stage's tool and waits for it: the bar follows the percent marks
// the tool writes to its log, the face may follow the whole log, and Abort
// (or the program ending) ends it.
ToolEnd RunTool(BuildView& view, const StageInfo& info, const std::string& commandLine,
                LogFollower& follower) {
  PercentReader percent;
  follower.Add(percent, false);
  struct Leave {
    LogFollower& follower;
    PercentReader& reader;
    ~Leave() { follower.Remove(reader); }
  } leave{follower, percent};
  PercentPace pace;
  std::string shown;
  WaitHooks hooks;
  hooks.tickMs = kFollowLogMs;
  hooks.onTick = [&] {
    const auto now = PercentPace::Clock::now();
    if (follower.Follow() && percent.Latest()) pace.Mark(*percent.Latest(), now);
    if (!percent.Latest()) return;
    const std::string text = StageProgressText(info.stage, *percent.Latest(), pace.Left(now));
    if (text == shown) return;
    shown = text;
    view.ProgressChanged(ProgressInStage(info.stage, *percent.Latest()), text);
  };
  hooks.stop = &view.Stop();
  return RunAndWait(commandLine, hooks);
}

// A quick rebuild's VIS: the level keeps the visibility of its last full
// build, which -onlyents left in it; the log says so.
Verdict KeepVisibility(BuildView& view, const StageInfo& info, ToolOutputFile& log) {
  StageUnderWay stage(view, info, nullptr, std::string());
  log.Write(kVisibilityKeptLine);
  stage.End(false);
  log.Close();
  if (StopRequested(view)) return std::nullopt;
  LoadLog(view, info);
  return std::nullopt;
}

// Skips the stage, runs it, or ends the run (the verdict).
Verdict RunStage(BuildView& view, const StageInfo& info, const RunOptions& options, bool quick,
                 RunFindings& findings, StopNotices& notices) {
  if (!ReadFlag(*info.enablingKey)) return std::nullopt;
  if (info.stage != Stage::QBSP) {
    if (StopRequested(view)) return std::nullopt;
    view.StatusChanged(quick && info.stage == Stage::VIS ? kVisibilityKeptStatus
                                                         : info.runningStatus);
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
    return RunEnd{RunOutcome::LogNotCreated, info.runningStatus};
  }

  if (quick && info.stage == Stage::VIS) return KeepVisibility(view, info, log);
  // A VISLevel that is not a number throws here; the log closes behind it.
  const std::string commandLine = StageCommandLine(info.stage, view.MapName(), quick);
  log.Designate();
  if (info.stage == Stage::VIS && options.mayHandOffVis && ReadFlag(keys::kExitForVis)) {
    StageUnderWay stage(view, info, nullptr, commandLine);
    // The handed-off VIS goes on writing the log through its own descriptor.
    if (Verdict handedOff = VisHandOff(commandLine)) {
      // The program closes: nothing of the stage follows.
      stage.Abandon();
      return handedOff;
    }
    stage.End(false);
  } else {
    LogFollower follower(info.log);
    StageUnderWay stage(view, info, &follower, commandLine);
    const auto started = std::chrono::steady_clock::now();
    const ToolEnd end = RunTool(view, info, commandLine, follower);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    notices.ToolRan();
    // A tool that could not be started failed too (a missing Light would
    // leave the level unlit under a "No errors"). One ended because Abort
    // was pressed (or the program is ending) is not held against it.
    const bool failed = (end.Failed() || !end.Started()) && !StopRequested(view);
    if (failed && !findings.failure) findings.failure = RunFindings::FailedTool{info.stage, end};
    stage.End(failed);
    // A quick rebuild's QBSP that failed is done again in full, in this run:
    // the stage's report, log and checks are that build's.
    if (quick && info.stage == Stage::QBSP && failed) return std::nullopt;
    view.StageReported(MakeStageReport(info.stage, commandLine, end, took.count()));
  }
  log.Close();
  if (StopRequested(view)) return std::nullopt;

  LoadLog(view, info);
  if (info.stage == Stage::QBSP) return QbspResultChecks(view, findings);
  return std::nullopt;
}

void DeleteArtefacts(const BuildView& view, bool keepLevel) {
  // QBSP's -onlyents rewrites the entities of the level there and keeps its
  // portal file and light valid: those stay for it. A leak trace is always
  // an older build's.
  for (auto artefact : {&BspName, &PrtName, &PtsName, &LitName}) {
    if (keepLevel && artefact != &PtsName) continue;
    const std::string name = artefact(view.MapName());
    if (FileExists(name)) DeleteFile(name);
  }
}

void Prepare(BuildView& view, bool quick) {
  view.Stop().ClearAbort();
  view.RunStarted();
  view.StatusChanged(kCleaningUpStatus);
  DeleteArtefacts(view, quick || ReadFlag(keys::kQBSPEntOnly));
  view.StatusChanged(quick ? kQuickRebuildStatus : StageOf(Stage::QBSP).runningStatus);
}

// QBSP, first of the stages. A quick rebuild whose QBSP refused -onlyents
// (an older QBSP, a level it cannot read) becomes a full build in the same
// run: what it kept goes, and QBSP runs again in full.
Verdict RunQbsp(BuildView& view, const RunOptions& options, bool& quick, RunFindings& findings,
                StopNotices& notices) {
  const StageInfo& info = StageOf(Stage::QBSP);
  Verdict end = RunStage(view, info, options, quick, findings, notices);
  const bool refused = findings.failure && findings.failure->stage == Stage::QBSP;
  if (!quick || !refused || StopRequested(view)) return end;
  quick = false;
  findings = {};
  view.StatusChanged(kQuickRebuildFailedStatus);
  DeleteArtefacts(view, ReadFlag(keys::kQBSPEntOnly));
  view.StatusChanged(info.runningStatus);
  return RunStage(view, info, options, quick, findings, notices);
}

// A full build of all three stages, or a quick rebuild, that ended well:
// the level can be rebuilt quickly next time.
bool LeavesAFingerprint(RunOutcome outcome) {
  return outcome == RunOutcome::Complete && ReadFlag(keys::kRunQBSP) && ReadFlag(keys::kLightRun) &&
         ReadFlag(keys::kRunVis) && !ReadFlag(keys::kQBSPEntOnly);
}
}  // namespace

bool BuildRunning() {
  return Running();
}

void RunBuild(BuildView& view, const RunOptions& options) {
  // Browse enables Start again, so Start can be pressed at a pumping point;
  // a run inside a run would share the logs and the standard output.
  if (Running()) return;
  // Names relative to it (a tool's path among them) are looked at before the run.
  SetWorkingDirectory(ProgramFolder());
  // A handed-off VIS ends the program before any deployment.
  const bool handsOff =
      options.mayHandOffVis && ReadFlag(keys::kRunVis) && ReadFlag(keys::kExitForVis);
  if (!ReadyToRun(!handsOff, options.openPreferences)) return;
  // Held from the preparation to every end of the run, early ones and
  // escaping errors included.
  const auto lock = FolderLock::TryTake();
  if (!lock) {
    ShowNotice(kFolderBusyNotice);
    return;
  }
  RunningMark mark;
  StopNotices notices(view);

  // Decided before anything is deleted, against the level the last build
  // left; the fingerprint then goes, so a run that does not end well leaves
  // the next one a full build.
  bool quick = !options.fullBuild && QuickRebuildFits(view.MapName());
  ForgetBuild(view.MapName());
  Prepare(view, quick);
  RunFindings findings;
  for (Stage stage : kStageOrder) {
    const Verdict end = stage == Stage::QBSP
                            ? RunQbsp(view, options, quick, findings, notices)
                            : RunStage(view, StageOf(stage), options, quick, findings, notices);
    if (end) {
      EndRun(view, *end);
      return;
    }
  }

  view.StagesEnded();
  if (StopRequested(view)) {
    EndRun(view, {RunOutcome::Aborted, kAbortedStatus});
  } else {
    const RunOutcome outcome =
        Deploy(view, findings,
               options.play ? GameStart::AfterSuccess
               : options.startGame.value_or(ReadFlag(keys::kRunQuakeAfter)) ? GameStart::AfterCopy
                                                                            : GameStart::No);
    if (LeavesAFingerprint(outcome)) RememberBuild(view.MapName());
  }
  notices.Stopped();
}

}  // namespace kiln
