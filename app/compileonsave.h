// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window's compile on save: the current map watched while the
// option is on, a run started when it has been saved, one more queued when
// it is saved during a run, and a word in the status line when it is gone or
// no longer reads as a map.
#include <QObject>
#include <functional>
#include <string>

#include "app/loop/mapwatcher.h"
#include "app/loop/saverun.h"

namespace kiln {

class CompileOnSave final : public QObject {
  Q_OBJECT
 public:
  // start: starts a run as F5 does. tell: shows a text in the status line.
  CompileOnSave(std::function<void()> start, std::function<void(const std::string&)> tell,
                QObject* parent = nullptr, int quietMs = kMapQuietMs);

  // Watches the map at path while on; off, or an empty path, watches none.
  // The same map still on goes on as it was.
  void Follow(const std::string& path, bool on);
  // A run has returned: once none is under way, a save it held back starts
  // the next one.
  void RunReturned();

 private:
  void Act(const SaveStep& step);

  MapWatcher watcher_;
  SaveRuns runs_;
  std::function<void()> start_;
  std::function<void(const std::string&)> tell_;
  std::string path_;  // empty: nothing watched
};

}  // namespace kiln
