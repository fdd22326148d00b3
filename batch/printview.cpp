// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/printview.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/run/resultchecks.h"
#include "app/run/stage.h"
#include "batch/mapresult.h"
#include "batch/stopsignals.h"

namespace kiln {

namespace {
constexpr const char* kAbortedStatus = "Compilation aborted...";

void Write(std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  std::fflush(stdout);
}
}  // namespace

PrintView::PrintView(bool verbose) : verbose_(verbose), terminal_(isatty(STDOUT_FILENO) == 1) {}

PrintView::~PrintView() = default;

void PrintView::BeginMap(const std::string& map) {
  map_ = map;
  status_.clear();
  failed_ = false;
  followed_.reset();
  follower_.reset();
  reports_.clear();
}

void PrintView::PrintLine(const std::string& text) {
  ClearPercentLine();
  Write(map_ + ": " + text + "\n");
}

void PrintView::ClearPercentLine() {
  if (!percentShown_) return;
  percentShown_ = false;
  Write("\r\x1b[K");
}

MapOutcome PrintView::Outcome() const {
  if (status_ == kAbortedStatus) return MapOutcome::Aborted;
  if (failed_) return MapOutcome::Failed;
  if (status_ == kVisedStatus) return MapOutcome::Complete;
  if (status_ == kNotVisedStatus) return MapOutcome::NotVised;
  // A failed tool, or an early end: its status names what went wrong.
  return MapOutcome::Failed;
}

void PrintView::SetStatus(const std::string& text) {
  status_ = text;
  PrintLine(text + OutcomeCountsSuffix(text, reports_));
}

void PrintView::StageReported(const StageReport& report) {
  reports_.push_back(report);
}

// With --verbose the tool's own output shows its marks already; into a file
// or a pipe a rewritten line would only be noise.
void PrintView::SetStageProgress(int, const std::string& text) {
  if (verbose_ || !terminal_) return;
  percentShown_ = true;
  Write("\r" + map_ + ": " + text + "\x1b[K");
}

bool PrintView::Ending() const {
  return StopSignal() != 0;
}

void PrintView::FollowTool(Stage stage) {
  if (!verbose_) return;
  if (followed_ != stage) {
    followed_ = stage;
    follower_ = std::make_unique<LogFollower>(StageOf(stage).log);
    follower_->Add(copy_, true);
  }
  follower_->Follow();
}

void PrintView::Copy::Read(std::string_view bytes) {
  Write(bytes);
}

// Comes after the stage's tool has ended and been followed to its end.
void PrintView::NewOutputWindow(Stage) {
  followed_.reset();
  follower_.reset();
}

// Nobody at a terminal can make an unreadable log readable, so instead of
// trying again until Abort, as the window does, the map counts as failed.
bool PrintView::LoadOutput(Stage, const std::string& logPath) {
  const int fd = open(logPath.c_str(), O_RDONLY | O_CLOEXEC);
  char probe[1];
  const bool readable = fd >= 0 && read(fd, probe, sizeof probe) >= 0;
  const int error = errno;
  if (fd >= 0) close(fd);
  if (!readable) {
    ClearPercentLine();
    std::fprintf(stderr, "%s: Can't read %s: %s\n", map_.c_str(), logPath.c_str(),
                 std::strerror(error));
    MarkFailed();
  }
  return true;
}

}  // namespace kiln
