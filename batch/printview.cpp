// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/printview.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "app/run/leakshow.h"
#include "app/run/qbspchecks.h"
#include "batch/mapresult.h"
#include "util/base/files.h"
#include "util/base/programpath.h"
#include "util/face/dialogs.h"
#include "util/process/process.h"

namespace kiln {

namespace {
// After its tool has ended a log is read to its end, a look at a time; a
// writer that escaped the tool's group cannot keep the batch here for ever.
constexpr int kMostLooksAtTheEnd = 1024;

void Write(std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  std::fflush(stdout);
}

// The title of the box the window asks the question in.
const char* BoxTitle(QuestionKind kind) {
  return kind == QuestionKind::Leak || kind == QuestionKind::LeakWithLevel ? "Error" : "Confirm";
}
}  // namespace

PrintView::PrintView(bool verbose, FixedAnswerChoices choices)
    : verbose_(verbose), terminal_(isatty(STDOUT_FILENO) == 1), choices_(choices) {}

void PrintView::BeginMap(const std::string& map) {
  map_ = map;
  status_.clear();
  outcome_.reset();
  reports_.clear();
}

void PrintView::PrintLine(const std::string& text) {
  ClearPercentLine();
  Write(map_ + ": " + text + "\n");
}

void PrintView::PrintBox(const std::string& title, const std::string& text) {
  // Written whole: a message may carry a NUL from a hand-damaged setting.
  std::string line = map_.empty() ? "kilnmark-batch: " : map_ + ": ";
  if (title != kApplicationTitle) line += title + ": ";
  line += text + "\n";
  ClearPercentLine();
  std::fwrite(line.data(), 1, line.size(), stderr);
}

void PrintView::ClearPercentLine() {
  if (!percentShown_) return;
  percentShown_ = false;
  Write("\r\x1b[K");
}

MapOutcome PrintView::Outcome() const {
  if (!outcome_) return MapOutcome::Failed;
  switch (*outcome_) {
    case RunOutcome::Complete:
      return MapOutcome::Complete;
    case RunOutcome::NotVised:
      return MapOutcome::NotVised;
    case RunOutcome::Aborted:
      return MapOutcome::Aborted;
    default:
      break;
  }
  return MapOutcome::Failed;
}

void PrintView::StatusChanged(const std::string& text) {
  status_ = text;
  PrintLine(text + OutcomeCountsSuffix(text, reports_));
}

void PrintView::StageReported(const StageReport& report) {
  reports_.push_back(report);
}

// With --verbose the tool's own output shows its marks already; into a file
// or a pipe a rewritten line would only be noise.
void PrintView::ProgressChanged(int, const std::string& text) {
  if (text.empty() || verbose_ || !terminal_) return;
  percentShown_ = true;
  Write("\r" + map_ + ": " + text + "\x1b[K");
}

bool PrintView::OpenLeakView(const std::string& mapPath, const std::string& tracePath) {
  const auto set = [](const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
  };
  if (!set("DISPLAY") && !set("WAYLAND_DISPLAY")) return false;
  const std::string program = ProgramFolder() + kLeakViewProgram;
  if (!FileExists(program)) return false;
  return LaunchProgram(
             CommandWord(program) + " " + CommandWord(mapPath) + " " + CommandWord(tracePath),
             SW_SHOWNORMAL) >= 32;
}

void PrintView::StageStarted(const StageStart& start) {
  if (!verbose_ || !start.follower) return;
  follower_ = start.follower;
  follower_->Add(copy_, true);
}

void PrintView::StageEnded(const StageEnd& end) {
  if (follower_) {
    // The tool has ended: its log to the last byte, then its status.
    for (int look = 0; look < kMostLooksAtTheEnd && follower_->Follow(); ++look) {
    }
    follower_->Remove(copy_);
    follower_ = nullptr;
  }
  if (!end.interrupted) StatusChanged(end.status);
}

Answer PrintView::Ask(const Question& question) {
  const bool leak =
      question.kind == QuestionKind::Leak || question.kind == QuestionKind::LeakWithLevel;
  // The mod was chosen in the options; there is nobody to ask again.
  const bool yes = leak                                      ? choices_.viewLeak
                   : question.kind == QuestionKind::NoPortal ? !choices_.stopWithoutPrt
                                                             : true;
  PrintBox(BoxTitle(question.kind), question.text + (yes ? " Yes" : " No"));
  if (leak) PrintLine("Leak trace: " + LeakTracePath(map_));
  return yes ? Answer::Yes : Answer::No;
}

void PrintView::RunEnded(const RunEnd& end) {
  outcome_ = end.outcome;
  // An early end leaves the status its last step printed.
  if (end.status != status_) StatusChanged(end.status);
}

void PrintView::Copy::Read(std::string_view bytes) {
  Write(bytes);
}

}  // namespace kiln
