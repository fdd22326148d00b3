// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/recordingview.h"

#include <fcntl.h>
#include <unistd.h>
#include <QCoreApplication>

#include "util/face/eventpump.h"
#include "util/logtext/logtext.h"

namespace kiln::test {

namespace {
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

RecordingView::RecordingView() {
  SetEventPump([this](int waitMs) {
    Record(waitMs > 0 ? "pump " + std::to_string(waitMs) + "ms" : "pump");
    if (onPump) onPump(waitMs);
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
  });
}

RecordingView::~RecordingView() {
  SetEventPump({});
}

void RecordingView::Record(const std::string& entry) {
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

void RecordingView::SetStatus(const std::string& text) {
  status = text;
  Record("status " + text);
}

void RecordingView::SetProgress(int position) {
  progress = position;
  progressText.clear();
  Record("progress " + std::to_string(position));
}

void RecordingView::SetStageProgress(int position, const std::string& text) {
  progress = position;
  progressText = text;
  Record("stage progress " + std::to_string(position) + " " + text);
}

void RecordingView::SetMark(Stage stage, MarkKind kind) {
  marks[Index(stage)] = kind != MarkKind::Hidden;
  crosses[Index(stage)] = kind == MarkKind::Failed;
  Record(std::string("mark ") + StageName(stage) + " " +
         (kind == MarkKind::Failed ? "failed" : OnOff(kind == MarkKind::Done)));
}

void RecordingView::SetStartEnabled(bool enabled) {
  startEnabled = enabled;
  Record(std::string("start ") + OnOff(enabled));
}

void RecordingView::SetAbortEnabled(bool enabled) {
  abortEnabled = enabled;
  Record(std::string("abort ") + OnOff(enabled));
}

void RecordingView::SetViewEnabled(Stage stage, bool enabled) {
  views[Index(stage)] = enabled;
  Record(std::string("view ") + StageName(stage) + " " + OnOff(enabled));
}

void RecordingView::RepaintNow() {
  Record("repaint");
}

void RecordingView::NewOutputWindow(Stage stage) {
  ++windows[Index(stage)];
  titles[Index(stage)].clear();
  loaded[Index(stage)].clear();
  Record(std::string("window ") + StageName(stage));
}

void RecordingView::SetOutputTitle(Stage stage, const std::string& title) {
  titles[Index(stage)] = title;
  Record(std::string("title ") + StageName(stage) + " " + title);
}

bool RecordingView::LoadOutput(Stage stage, const std::string& logPath) {
  // The window's own limit: such a log is never read.
  const bool ok = !OversizedLog(logPath) && ReadWholeFile(logPath, loaded[Index(stage)]);
  Record(std::string("load ") + StageName(stage) + " " + logPath + (ok ? " ok" : " failed"));
  return ok;
}

bool RecordingView::OpenLeakView(const std::string& mapPath, const std::string& tracePath) {
  Record("leak view " + mapPath + " " + tracePath);
  return hasLeakView;
}

void RecordingView::RunStopped() {
  Record("stopped");
}

void RecordingView::CloseMainWindow() {
  closed = true;
  Record("close");
}

void RecordingView::OfferLiveOutput(Stage stage, const std::string& title, LogFollower& follower) {
  liveFollower = &follower;
  Record(std::string("live ") + StageName(stage) + " " + title);
}

void RecordingView::EndLiveOutput(Stage stage, const std::string& title, bool logLoads) {
  liveFollower = nullptr;
  Record(std::string(logLoads ? "live end " : "live kept ") + StageName(stage) + " " + title);
}

}  // namespace kiln::test
