// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/compileonsave.h"

#include <QTimer>

#include "app/run/buildrun.h"
#include "platform/handler.h"

namespace kiln {

CompileOnSave::CompileOnSave(std::function<void()> start,
                             std::function<void(const std::string&)> tell, QObject* parent,
                             int quietMs)
    : QObject(parent), watcher_(this, quietMs), start_(std::move(start)), tell_(std::move(tell)) {
  connect(&watcher_, &MapWatcher::Saved, this,
          [this] { RunHandler([this] { Act(runs_.Saved(path_, BuildRunning())); }); });
  connect(&watcher_, &MapWatcher::Gone, this,
          [this] { RunHandler([this] { Act(runs_.Gone(BuildRunning())); }); });
}

void CompileOnSave::Follow(const std::string& path, bool on) {
  const std::string wanted = on ? path : std::string();
  if (wanted == path_) return;
  path_ = wanted;
  runs_.Forget();
  watcher_.Watch(QString::fromStdString(path_));
}

void CompileOnSave::RunReturned() {
  if (path_.empty() || BuildRunning()) return;
  Act(runs_.RunEnded(path_));
}

void CompileOnSave::Act(const SaveStep& step) {
  if (!step.status.empty()) tell_(step.status);
  if (!step.startRun) return;
  // From the event loop, not from inside whatever told of the save (the end
  // of the run before it, among others).
  QTimer::singleShot(0, this, [this] {
    RunHandler([this] {
      // A run begun meanwhile takes this save as one it holds back.
      if (BuildRunning()) {
        runs_.Saved(path_, true);
        return;
      }
      start_();
    });
  });
}

}  // namespace kiln
