#include "batch/printview.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/buildrun.h"
#include "app/resultchecks.h"
#include "app/stage.h"
#include "batch/stopsignals.h"

namespace kiln {

namespace {
constexpr const char* kAbortedStatus = "Compilation aborted...";

// A stop signal counts as Abort from the run's next step on; the view is
// called at every step, and every few milliseconds while a tool runs.
void NoteStopSignal() {
  if (StopSignal() != 0) AbortRequested() = true;
}
}  // namespace

void PrintView::BeginMap(const std::string& map) {
  map_ = map;
  status_.clear();
  failed_ = false;
  followed_.reset();
}

void PrintView::PrintLine(const std::string& text) {
  const std::string line = map_ + ": " + text + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

MapOutcome PrintView::Outcome() const {
  if (status_ == kAbortedStatus) return MapOutcome::Aborted;
  if (failed_) return MapOutcome::Failed;
  if (status_ == kVisedStatus) return MapOutcome::Complete;
  if (status_ == kNotVisedStatus) return MapOutcome::NotVised;
  // An early end: its status names what went wrong.
  return MapOutcome::Failed;
}

void PrintView::SetStatus(const std::string& text) {
  NoteStopSignal();
  status_ = text;
  PrintLine(text);
}

void PrintView::SetProgress(int) {
  NoteStopSignal();
}
void PrintView::SetStageProgress(int, const std::string&) {
  NoteStopSignal();
}
void PrintView::SetMark(Stage, MarkKind) {
  NoteStopSignal();
}
void PrintView::SetStartEnabled(bool) {
  NoteStopSignal();
}
void PrintView::SetAbortEnabled(bool) {
  NoteStopSignal();
}
void PrintView::SetViewEnabled(Stage, bool) {
  NoteStopSignal();
}
void PrintView::RepaintNow() {
  NoteStopSignal();
}
void PrintView::SetOutputTitle(Stage, const std::string&) {
  NoteStopSignal();
}
// There is no window to close: the terminal run never hands VIS off.
void PrintView::CloseMainWindow() {}

void PrintView::FollowTool(Stage stage) {
  NoteStopSignal();
  FollowLog(stage);
}

// Comes after the stage's tool has ended and been followed to its end.
void PrintView::NewOutputWindow(Stage) {
  NoteStopSignal();
  followed_.reset();
}

// Nobody at a terminal can make an unreadable log readable, so instead of
// trying again until Abort, as the window does, the map counts as failed.
bool PrintView::LoadOutput(Stage, const std::string& logPath) {
  NoteStopSignal();
  const int fd = open(logPath.c_str(), O_RDONLY | O_CLOEXEC);
  char probe[1];
  const bool readable = fd >= 0 && read(fd, probe, sizeof probe) >= 0;
  const int error = errno;
  if (fd >= 0) close(fd);
  if (!readable) {
    std::fprintf(stderr, "%s: Can't read %s: %s\n", map_.c_str(), logPath.c_str(),
                 std::strerror(error));
    MarkFailed();
  }
  return true;
}

void PrintView::FollowLog(Stage stage) {
  if (!verbose_) return;
  if (followed_ != stage) {
    followed_ = stage;
    followedUpTo_ = 0;
  }
  const int fd = open(StageOf(stage).log, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  char buffer[65536];
  for (;;) {
    const ssize_t got = pread(fd, buffer, sizeof buffer, followedUpTo_);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    std::fwrite(buffer, 1, static_cast<std::size_t>(got), stdout);
    followedUpTo_ += got;
  }
  close(fd);
  std::fflush(stdout);
}

}  // namespace kiln
