// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Compile on save: tells when the map file has been saved and then left
// alone for a moment, however the editor saves it (in place, or a new file
// renamed over the old one).
#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <optional>

namespace kiln {

// How long a saved map must stay unchanged before it counts as saved: an
// editor may write it in several steps.
inline constexpr int kMapQuietMs = 500;

class MapWatcher : public QObject {
  Q_OBJECT

 public:
  explicit MapWatcher(QObject* parent = nullptr, int quietMs = kMapQuietMs);

  // Watches this file from now on (an empty path: none). What it holds now
  // is the starting point: only a later change counts as a save.
  void Watch(const QString& path);
  QString Watched() const { return path_; }

 Q_SIGNALS:
  // The file changed and has been quiet since for the quiet time.
  void Saved();
  // The file was there and is gone, and stayed gone for the quiet time.
  void Gone();

 private:
  // What tells one writing of the file from another.
  struct Signature {
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::uint64_t inode = 0;
    bool operator==(const Signature&) const = default;
  };
  static std::optional<Signature> Read(const QString& path);

  void Touched();
  void Settled();
  void Rewatch();

  QString path_;
  QFileSystemWatcher watcher_;
  QTimer quiet_;
  // The file as it was when last told about (or when watching began).
  std::optional<Signature> known_;
};

}  // namespace kiln
