// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/recordingview.h"
#include "seams/eventpumpseam.h"

#include <fcntl.h>
#include <unistd.h>
#include <QCoreApplication>

#include "app/run/questionbox.h"
#include "util/face/eventpump.h"
#include "util/logtext/logtext.h"

namespace kiln::test {

namespace {
// Turns the calls of a build run into text entries and into plain fields that a test can compare
// afterwards. Most overrides go through small setters, which update their field first and then
// call Record, so an onCall hook already sees the new state. Event pumps take a path of their own,
// through the handler the constructor installs. Stage values index the per-stage arrays, which
// hold three elements, so each must stay below 3.
std::size_t Index(Stage stage) {
  return static_cast<std::size_t>(stage);
}
const char* OnOff(bool flag) {
  return flag ? "on" : "off";
}

// The whole file, or false when it cannot be opened or read (a folder).
bool ReadWholeFile(const std::string& path, std::string& text) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::string bytes;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<size_t>(n));
  close(fd);
  // Opening a folder read-only succeeds and only the read fails, so this check is what turns
  // folders away. The caller's text is untouched until the whole file has been read.
  if (n < 0) return false;
  text = bytes;
  return true;
}
}  // namespace

const char* StageName(Stage stage) {
  switch (stage) {
    case Stage::QBSP:
      return "QBSP";
    case Stage::Light:
      return "Light";
    case Stage::VIS:
      return "VIS";
  }
  return "?";
}

const char* OutcomeName(RunOutcome outcome) {
  switch (outcome) {
    case RunOutcome::Complete:
      return "Complete";
    case RunOutcome::NotVised:
      return "NotVised";
    case RunOutcome::ToolFailed:
      return "ToolFailed";
    case RunOutcome::CopyFailed:
      return "CopyFailed";
    case RunOutcome::Aborted:
      return "Aborted";
    case RunOutcome::LogNotCreated:
      return "LogNotCreated";
    case RunOutcome::Leak:
      return "Leak";
    case RunOutcome::LeakViewed:
      return "LeakViewed";
    case RunOutcome::NoLevel:
      return "NoLevel";
    case RunOutcome::NoPortal:
      return "NoPortal";
    case RunOutcome::HandedOff:
      return "HandedOff";
  }
  return "?";
}

RecordingView::RecordingView() {
  // The handler captures this, so the destructor has to uninstall it before the object goes away;
  // the deleted copy operations keep that pointer unique.
  UseEventPump([this](int waitMs) {
    pumps.push_back(waitMs > 0 ? "pump " + std::to_string(waitMs) + "ms" : "pump");
    if (onPump) onPump(waitMs);
    // Without a Qt application the pump is still recorded, but there are no events to process.
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
  });
}

RecordingView::~RecordingView() {
  UseEventPump({});
}

void RecordingView::Record(const std::string& entry) {
  // Stored before the hook runs, so the hook finds its entry last in calls. A hook that calls Note
  // comes back through here and needs a condition to stop the recursion.
  calls.push_back(entry);
  if (onCall) onCall(entry);
}

void RecordingView::Note(const std::string& entry) {
  Record(entry);
}

std::vector<std::string> RecordingView::CallsStartingWith(const std::string& prefix) const {
  std::vector<std::string> found;
  for (const auto& call : calls) {
    if (call.compare(0, prefix.size(), prefix) == 0) found.push_back(call);
  }
  return found;
}

void RecordingView::SetStart(bool enabled) {
  startEnabled = enabled;
  Record(std::string("start ") + OnOff(enabled));
}

void RecordingView::SetAbort(bool enabled) {
  abortEnabled = enabled;
  Record(std::string("abort ") + OnOff(enabled));
}

void RecordingView::SetView(Stage stage, bool enabled) {
  views[Index(stage)] = enabled;
  Record(std::string("view ") + StageName(stage) + " " + OnOff(enabled));
}

void RecordingView::SetMark(Stage stage, MarkKind kind) {
  // A failed stage sets both marks and crosses; a done one sets marks alone, and Hidden clears
  // both.
  marks[Index(stage)] = kind != MarkKind::Hidden;
  crosses[Index(stage)] = kind == MarkKind::Failed;
  Record(std::string("mark ") + StageName(stage) + " " +
         (kind == MarkKind::Failed ? "failed" : OnOff(kind == MarkKind::Done)));
}

void RecordingView::SetProgress(int position, const std::string& text) {
  progress = position;
  progressText = text;
  Record(text.empty() ? "progress " + std::to_string(position)
                      : "stage progress " + std::to_string(position) + " " + text);
}

void RecordingView::RunStarted() {
  // Each control is set and recorded even if it already has that value, unlike in RunEnded, which
  // compares first.
  for (Stage stage : kStageOrder) SetView(stage, false);
  SetStart(false);
  SetAbort(true);
  for (Stage stage : kStageOrder) SetMark(stage, MarkKind::Hidden);
  SetProgress(0, "");
}

void RecordingView::StatusChanged(const std::string& text) {
  status = text;
  Record("status " + text);
}

void RecordingView::ProgressChanged(int position, const std::string& text) {
  SetProgress(position, text);
}

void RecordingView::StageStarted(const StageStart& start) {
  // A stage without a follower leaves no entry, and its end then leaves no live entry either.
  if (!start.follower) return;
  liveFollower = start.follower;
  Record(std::string("live ") + StageName(start.stage) + " " + start.title);
}

void RecordingView::StageEnded(const StageEnd& end) {
  if (liveFollower) {
    // Cleared before recording, so a hook on the live entry no longer sees a follower on offer.
    liveFollower = nullptr;
    Record(std::string(end.logLoads ? "live end " : "live kept ") + StageName(end.stage) + " " +
           end.title);
  }
  // An interrupted stage still closes its live output above, but gets no new status, window, title
  // or mark.
  if (end.interrupted) return;
  StatusChanged(end.status);
  const std::size_t i = Index(end.stage);
  ++windows[i];
  titles[i] = end.title;
  // The new window starts empty; a later successful LoadLog fills it.
  loaded[i].clear();
  Record(std::string("window ") + StageName(end.stage));
  SetProgress(end.progress, "");
  Record(std::string("title ") + StageName(end.stage) + " " + end.title);
  SetMark(end.stage, end.mark);
}

void RecordingView::StageFailed(Stage stage) {
  SetMark(stage, MarkKind::Failed);
}

bool RecordingView::LoadLog(Stage stage, const std::string& logPath) {
  // The window's own limit: such a log is never read.
  const bool ok = !OversizedLog(logPath) && ReadWholeFile(logPath, loaded[Index(stage)]);
  Record(std::string("load ") + StageName(stage) + " " + logPath + (ok ? " ok" : " failed"));
  // A failed load leaves the stage's view control as it was, and the load entry comes before the
  // view entry.
  if (ok) SetView(stage, true);
  return ok;
}

bool RecordingView::OpenLeakView(const std::string& mapPath, const std::string& tracePath) {
  Record("leak view " + mapPath + " " + tracePath);
  return hasLeakView;
}

Answer RecordingView::Ask(const Question& question) {
  // Asking records nothing by itself; a test that wants the box in the sequence adds it with Note.
  return AskInBox(question);
}

void RecordingView::StagesEnded() {
  SetStart(true);
  SetAbort(false);
  SetProgress(0, "");
}

void RecordingView::RunEnded(const RunEnd& end) {
  // After StagesEnded, start is already on and abort off, so a run ending with start enabled adds
  // no second entry for either.
  if (startEnabled != end.startEnabled) SetStart(end.startEnabled);
  if (abortEnabled) SetAbort(false);
  if (status != end.status) StatusChanged(end.status);
  outcomes.push_back(end.outcome);
  Record(std::string("end ") + OutcomeName(end.outcome));
  if (end.outcome == RunOutcome::HandedOff) {
    // Both closed and the stop token are set before "close" is recorded, so a hook on that entry
    // sees the window as gone.
    closed = true;
    stop.End();
    Record("close");
  }
}

void RecordingView::RunStopped() {
  Record("stopped");
}

}  // namespace kiln::test
