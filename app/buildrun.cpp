#include "app/buildrun.h"

#include "app/resultchecks.h"
#include "app/stage.h"
#include "util/dialogs.h"
#include "util/eventpump.h"
#include "util/files.h"
#include "util/logtext.h"
#include "util/paths.h"
#include "util/process.h"
#include "util/programpath.h"
#include "util/settings.h"
#include "util/tooloutput.h"

namespace kiln {

namespace {
// Between two failed loads the run waits this long for events, so a log that
// cannot be read does not keep a core busy.
constexpr int kLoadRetryWaitMs = 30;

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
    if (AbortRequested()) return;
  }
}

StageEnd RunStage(BuildView& view, const StageInfo& info, RunFindings& findings) {
  if (!ReadBoolSetting(info.enablingKey)) return StageEnd::Continue;
  if (info.stage != Stage::QBSP) {
    if (AbortRequested()) return StageEnd::Continue;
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
               "), API error code: " + std::to_string(log.Error() & 0xFFFF));
    return StageEnd::EndRun;
  }

  // A VISLevel that is not a number throws here; the log closes behind it.
  const std::string commandLine = StageCommandLine(info.stage, view.MapName());
  log.Designate();
  if (info.stage == Stage::QBSP) view.RepaintNow();
  ToolEnd end;
  if (info.stage == Stage::VIS && ReadBoolSetting("ExitForVis")) {
    // The handed-off VIS goes on writing the log through its own descriptor.
    if (VisHandOff(view, commandLine) == HandOffOutcome::Closing) return StageEnd::EndRun;
  } else {
    end = RunAndWait(commandLine);
  }
  // A tool that ended once Abort was pressed is not held against it.
  const bool failed = end.Failed() && !AbortRequested();
  if (failed && !findings.failure) findings.failure = RunFindings::FailedTool{info.stage, end};
  view.SetStatus(info.finishedStatus);
  log.Close();

  view.NewOutputWindow(info.stage);
  view.SetProgress(info.progress);
  view.SetOutputTitle(info.stage, info.titlePrefix + view.MapName() + "  File: " + info.log);
  view.SetMark(info.stage, failed ? MarkKind::Failed : MarkKind::Done);
  if (AbortRequested()) return StageEnd::Continue;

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

void RunBuild(BuildView& view) {
  // Browse enables Start again, so Start can be pressed at a pumping point;
  // a run inside a run would share the logs and the standard output.
  if (Running()) return;
  RunningMark mark;

  Prepare(view);
  RunFindings findings;
  for (Stage stage : kStageOrder) {
    if (RunStage(view, StageOf(stage), findings) == StageEnd::EndRun) return;
  }

  view.SetStartEnabled(true);
  view.SetAbortEnabled(false);
  view.SetProgress(0);
  if (AbortRequested()) {
    view.SetStatus("Compilation aborted...");
    return;
  }
  Deploy(view, findings);
}

}  // namespace kiln
