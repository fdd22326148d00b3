// SPDX-License-Identifier: GPL-3.0-or-later
// How fast a stage log's text turns back into bytes for Save As: the encoder
// alone in memory, and the writer into a file, on a 50 MB log of the lines
// the compile tools print (plain ASCII, with Latin-1 accents, with UTF-8).
#include <QElapsedTimer>
#include <QString>

#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/toollines.h"
#include "util/logtext/logtext.h"

namespace {

constexpr qsizetype kTextUnits = qsizetype{50} << 20;

QString MakeLog(const QString& accent) {
  QString text;
  text.reserve(kTextUnits + 128);
  for (std::size_t i = 0; text.size() < kTextUnits; ++i) {
    text += QString::fromStdString(kiln::bench::ToolLine(i));
    if (i % 16 == 0) text += accent;
    text += QChar('\n');
  }
  return text;
}

double Seconds(qint64 ns) {
  return static_cast<double>(ns) / 1e9;
}

// Best of five: the machine is shared, the best run is the encoder's own speed.
template <typename F>
qint64 Best(F&& run) {
  qint64 best = -1;
  for (int round = 0; round < 5; ++round) {
    QElapsedTimer timer;
    timer.start();
    run();
    const qint64 ns = timer.nsecsElapsed();
    if (best < 0 || ns < best) best = ns;
  }
  return best;
}

}  // namespace

int main() {
  std::string dir =
      (std::filesystem::temp_directory_path() / "kilnmark-logencode-bench-XXXXXX").string();
  if (!mkdtemp(dir.data())) return 1;
  const std::string path = dir + "/saved.txt";
  struct Kind {
    const char* name;
    QString accent;
    kiln::LogEncoding encoding;
  };
  const Kind kinds[] = {
      {"ASCII log, UTF-8", {}, kiln::LogEncoding::Utf8},
      {"Latin-1 log", QString::fromLatin1(" ch\xE2teau"), kiln::LogEncoding::Latin1},
      {"UTF-8 log", QString::fromUtf8(" ch\xC3\xA2teau \xE2\x82\xAC"), kiln::LogEncoding::Utf8},
  };
  std::printf("log text to bytes, %lld MB of text (best of 5)\n",
              static_cast<long long>(kTextUnits >> 20));
  for (const auto& kind : kinds) {
    const QString text = MakeLog(kind.accent);
    qsizetype bytes = 0;
    const qint64 encodeNs = Best([&] { bytes = kiln::EncodeLog(text, kind.encoding).size(); });
    // As Save As feeds it: one piece per block of 32 lines.
    const qint64 writeNs = Best([&] {
      kiln::LogFileWriter writer(path, kind.encoding);
      qsizetype from = 0;
      int lines = 0;
      for (qsizetype at = 0; at < text.size(); ++at) {
        if (text[at] != u'\n' || ++lines % 32 != 0) continue;
        writer.Append(QStringView(text).sliced(from, at + 1 - from));
        from = at + 1;
      }
      writer.Append(QStringView(text).sliced(from));
      writer.Finish();
    });
    const double mb = static_cast<double>(bytes) / 1048576.0;
    std::printf("  %-18s %6.1f MB out: EncodeLog %.3f s (%4.0f MB/s), written to a file %.3f s\n",
                kind.name, mb, Seconds(encodeNs), mb / Seconds(encodeNs), Seconds(writeNs));
  }
  std::filesystem::remove_all(dir);
  return 0;
}
