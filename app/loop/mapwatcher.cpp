// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/loop/mapwatcher.h"

#include <sys/stat.h>

#include <QFileInfo>

namespace kiln {

MapWatcher::MapWatcher(QObject* parent, int quietMs) : QObject(parent) {
  quiet_.setSingleShot(true);
  quiet_.setInterval(quietMs);
  connect(&quiet_, &QTimer::timeout, this, &MapWatcher::Settled);
  connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &MapWatcher::Touched);
  // A file renamed over the map drops the map's own watch: the folder's
  // change is what tells of it.
  connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &MapWatcher::Touched);
}

std::optional<MapWatcher::Signature> MapWatcher::Read(const QString& path) {
  struct stat info {};
  if (stat(QFile::encodeName(path).constData(), &info) != 0 || S_ISDIR(info.st_mode)) {
    return std::nullopt;
  }
  return Signature{
      static_cast<std::int64_t>(info.st_size),
      static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec,
      static_cast<std::uint64_t>(info.st_ino)};
}

void MapWatcher::Watch(const QString& path) {
  quiet_.stop();
  if (!watcher_.files().isEmpty()) watcher_.removePaths(watcher_.files());
  if (!watcher_.directories().isEmpty()) watcher_.removePaths(watcher_.directories());
  path_ = path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
  known_.reset();
  if (path_.isEmpty()) return;
  watcher_.addPath(QFileInfo(path_).absolutePath());
  Rewatch();
  known_ = Read(path_);
}

void MapWatcher::Rewatch() {
  if (!watcher_.files().contains(path_) && QFileInfo::exists(path_)) watcher_.addPath(path_);
}

void MapWatcher::Touched() {
  if (path_.isEmpty()) return;
  Rewatch();
  // Any change in the folder restarts the wait, but only one that changed
  // the map itself is told once the wait is over.
  if (Read(path_) != known_) quiet_.start();
}

void MapWatcher::Settled() {
  Rewatch();
  const std::optional<Signature> now = Read(path_);
  if (now == known_) return;
  const bool wasThere = known_.has_value();
  known_ = now;
  if (now) {
    Q_EMIT Saved();
  } else if (wasThere) {
    Q_EMIT Gone();
  }
}

}  // namespace kiln
