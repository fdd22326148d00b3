// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/run/quickrebuild.h"

#include <sys/stat.h>

#include <QCryptographicHash>
#include <QFile>
#include <QSaveFile>
#include <cstdio>
#include <exception>
#include <string_view>

#include "app/run/stage.h"
#include "util/base/files.h"
#include "util/base/paths.h"
#include "util/map/mapfile.h"
#include "util/settings/keys.h"

namespace kiln {

namespace {

// The brush's words with single blanks between them: comments and layout
// do not change what QBSP builds.
void AppendWords(std::string_view text, std::string& out) {
  // Starting as if a blank had just been written drops leading white space; after that the flag
  // lets a run of blanks, tabs and line ends add a single blank. "( 1\t\t2 )" with a line end
  // after it becomes "( 1 2 ) ".
  bool blank = true;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // The skip stops on the character before the line end, so the line end itself is still read
    // and parts the words around the comment: "a//x", a line end and "b" give "a b ", not "ab".
    if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
      while (i + 1 < text.size() && text[i + 1] != '\n') ++i;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      if (!blank) out += ' ';
      blank = true;
      continue;
    }
    out += c;
    blank = false;
  }
  // The closing blank keeps the last word of this brush apart from whatever the caller appends
  // next to the same string.
  if (!blank) out += ' ';
}

// A name that is itself a regular file is taken as it stands; otherwise its extension is changed
// to ".map", which also covers a map given without one.
std::string MapFileName(const std::string& map) {
  return IsRegularFile(map) ? map : ChangeFileExt(map, ".map");
}

// Executable, options and switches, as the stage's tool gets them.
std::string ToolLine(Stage stage) {
  return StageExecutable(stage) + " " + ReadKey(*StageOf(stage).optionsKey) + " " +
         StageSwitches(stage);
}

std::string StampText(const FileStamp& stamp) {
  return std::to_string(stamp.size) + " " + std::to_string(stamp.modifiedNs);
}

std::optional<FileStamp> StampFromText(const std::string& text) {
  long long size = 0;
  long long modified = 0;
  char rest = 0;
  // The trailing %c has to find nothing: "12 34" converts two values and passes, "12 34x" converts
  // three and "12" only one, and both are refused.
  if (std::sscanf(text.c_str(), "%lld %lld%c", &size, &modified, &rest) != 2) return std::nullopt;
  return FileStamp{size, modified};
}

// One "Name=value" a line. Values are single lines: the option texts come
// from single-line settings, the digest is hex.
constexpr const char* kBrushesKey = "Brushes=";
constexpr const char* kQbspKey = "QBSP=";
constexpr const char* kVisKey = "VIS=";
constexpr const char* kBspKey = "BSP=";
constexpr const char* kPrtKey = "PRT=";

}  // namespace

std::string BrushDigest(const MapFile& map) {
  std::string words;
  int brushEntity = 0;
  for (const MapEntity& entity : map.entities) {
    // Entities without brushes are passed over before a number is taken, so adding or removing a
    // point entity leaves the numbers of the brush entities, and with them the digest, as they
    // were.
    if (entity.brushes.empty()) continue;
    words += "entity " + std::to_string(brushEntity++) + " " + entity.ClassName() + " :";
    for (const MapBrush& brush : entity.brushes) AppendWords(brush.text, words);
  }
  return QCryptographicHash::hash(
             QByteArrayView(words.data(), static_cast<qsizetype>(words.size())),
             QCryptographicHash::Sha256)
      .toHex()
      .toStdString();
}

std::optional<FileStamp> StampOf(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  // Seconds and nanoseconds become one number: 5 s and 20 ns give 5000000020. Where the file
  // system keeps such fine times, a file rewritten within the same second still gets another
  // stamp.
  return FileStamp{
      static_cast<std::int64_t>(info.st_size),
      static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

std::string FingerprintPath(const std::string& map) {
  return ChangeFileExt(map, ".fingerprint");
}

std::optional<BuildFingerprint> FingerprintNow(const std::string& map) {
  const auto bsp = StampOf(BspName(map));
  const auto prt = StampOf(PrtName(map));
  // Without both a level and a portal file there is nothing a quick rebuild could keep, so the map
  // is not even read and hashed.
  if (!bsp || !prt) return std::nullopt;
  const MapFile parsed = ReadMapFile(MapFileName(map));
  if (!parsed.error.empty() || parsed.entities.empty()) return std::nullopt;
  BuildFingerprint print;
  print.brushes = BrushDigest(parsed);
  // StageSwitches reads VISLevel as a number when the VIS line is built, and that may throw.
  // Caught here, it turns into "no fingerprint", which QuickRebuildFits takes as a no and
  // RememberBuild as a reason to forget.
  try {
    print.qbsp = ToolLine(Stage::QBSP);
    print.vis = ToolLine(Stage::VIS);
  } catch (const std::exception&) {
    // A VISLevel that is no number: the full run says so.
    return std::nullopt;
  }
  print.bsp = *bsp;
  print.prt = *prt;
  return print;
}

std::optional<BuildFingerprint> StoredFingerprint(const std::string& map) {
  QFile file(QFile::decodeName(QByteArray::fromStdString(FingerprintPath(map))));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  BuildFingerprint print;
  int found = 0;
  std::optional<FileStamp> bsp;
  std::optional<FileStamp> prt;
  while (!file.atEnd()) {
    std::string line = file.readLine().toStdString();
    if (!line.empty() && line.back() == '\n') line.pop_back();
    // Matches the key at the very start of the line, its "=" included, and takes the rest as the
    // value, so a value may hold further "=" signs. Each hit is counted for the check after the
    // loop.
    const auto take = [&](const char* key, std::string& into) {
      const std::string_view name(key);
      if (line.compare(0, name.size(), name) != 0) return false;
      into = line.substr(name.size());
      ++found;
      return true;
    };
    std::string stamp;
    if (take(kBrushesKey, print.brushes) || take(kQbspKey, print.qbsp) ||
        take(kVisKey, print.vis)) {
      continue;
    }
    if (take(kBspKey, stamp)) bsp = StampFromText(stamp);
    if (take(kPrtKey, stamp)) prt = StampFromText(stamp);
  }
  // A file short of one line counts 4 and a whole one with a line repeated counts 6; both are
  // refused. Lines with unknown keys are not counted. A stamp that does not parse is counted but
  // stays empty, hence the two extra tests.
  if (found != 5 || !bsp || !prt) return std::nullopt;
  print.bsp = *bsp;
  print.prt = *prt;
  return print;
}

bool QuickRebuildFits(const std::string& map) {
  // The settings are asked first, so with the quick rebuild switched off neither the fingerprint
  // nor the map is read.
  if (!ReadFlag(keys::kQuickRebuild) || ReadFlag(keys::kQBSPEntOnly)) return false;
  if (!ReadFlag(keys::kRunQBSP) || !ReadFlag(keys::kLightRun) || !ReadFlag(keys::kRunVis)) {
    return false;
  }
  const auto stored = StoredFingerprint(map);
  if (!stored) return false;
  const auto now = FingerprintNow(map);
  // The comparison covers all five parts: an edited brush, a changed QBSP or VIS option, or a
  // level or portal file rewritten since the build each makes this false.
  return now && *now == *stored;
}

void RememberBuild(const std::string& map) {
  const auto print = FingerprintNow(map);
  // Returning alone would leave the fingerprint of an earlier build in place, so it is deleted
  // when no new one can be made.
  if (!print) {
    ForgetBuild(map);
    return;
  }
  // StoredFingerprint finds each line by its key, so the order is free, but the keys and the line
  // end after each value must agree with what it reads.
  const std::string text = std::string(kBrushesKey) + print->brushes + "\n" + kQbspKey +
                           print->qbsp + "\n" + kVisKey + print->vis + "\n" + kBspKey +
                           StampText(print->bsp) + "\n" + kPrtKey + StampText(print->prt) + "\n";
  // Written whole or not at all: a torn fingerprint must never pass for one.
  QSaveFile file(QFile::decodeName(QByteArray::fromStdString(FingerprintPath(map))));
  // QSaveFile puts the new content in place only on commit. A failed open, short write or failed
  // commit therefore leaves an older fingerprint standing, and that one has to be deleted.
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(text.data(), static_cast<qint64>(text.size())) !=
          static_cast<qint64>(text.size()) ||
      !file.commit()) {
    ForgetBuild(map);
  }
}

void ForgetBuild(const std::string& map) {
  DeleteFile(FingerprintPath(map));
}

}  // namespace kiln
