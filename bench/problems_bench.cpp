// SPDX-License-Identifier: GPL-3.0-or-later
// What the compile said, at the sizes of big logs: the warning and error
// reader on a 10 MB log (plain, and coloured with rewritten percent lines as
// today's tools write it), and find in an output window over a 50 MB log:
// the first match, every match counted, and the find bar doing both.
#include <stdlib.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/toollines.h"
#include "output/findbar.h"
#include "output/outform.h"
#include "output/textsearch.h"
#include "platform/application.h"
#include "util/logtext/problems.h"

namespace {

constexpr int kRounds = 5;

// The log: tool lines cycled to the size; coloured, each line in its colour
// and every eighth line a percent line rewritten over itself.
void WriteLog(const std::string& path, std::size_t bytes, bool coloured) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::size_t written = 0;
  for (std::size_t i = 0; written < bytes; ++i) {
    std::string line = kiln::bench::ToolLine(i);
    if (coloured) {
      line = (i % 8 == 3 ? "\x1b[90m[ 10%]\r[ 55%]\r" : "\x1b[33m") + line + "\x1b[0m";
    }
    line += "\n";
    out << line;
    written += line.size();
  }
}

// The best of a few rounds, in seconds.
double Best(const std::function<void()>& run) {
  double best = 1e9;
  for (int round = 0; round < kRounds; ++round) {
    QElapsedTimer timer;
    timer.start();
    run();
    best = std::min(best, static_cast<double>(timer.nsecsElapsed()) / 1e9);
  }
  return best;
}

void Reader(const std::string& dir) {
  std::printf("warning reader (goal: 10 MB in under 0.1 s)\n");
  for (const bool coloured : {false, true}) {
    const std::string log = dir + (coloured ? "coloured.txt" : "plain.txt");
    WriteLog(log, std::size_t{10} << 20, coloured);
    kiln::ProblemCounts counts;
    const double seconds = Best([&] { counts = kiln::CountProblems(*kiln::ReadLogProblems(log)); });
    std::printf("  10 MB %-9s %.3f s  (%d warnings, %d errors)\n", coloured ? "coloured" : "plain",
                seconds, counts.warnings, counts.errors);
  }
}

void Find(const std::string& dir) {
  std::printf("find over 50 MB (goals: first match under 50 ms, all counted under 0.3 s)\n");
  const std::string log = dir + "big.txt";
  WriteLog(log, std::size_t{50} << 20, false);
  // A needle found only at the very end: the first match of the worst kind.
  std::ofstream(log, std::ios::binary | std::ios::app) << "the needle at the end\n";
  kiln::Toutputform form;
  if (!form.LoadLog(log)) {
    std::printf("  the log did not load\n");
    return;
  }
  const QTextDocument& document = *form.outbox()->document();
  std::optional<int> first;
  std::printf("  first match near the start     %.4f s\n",
              Best([&] { first = kiln::FindFirst(document, u"leak found"); }));
  std::printf("  first match only at the end    %.4f s\n",
              Best([&] { first = kiln::FindFirst(document, u"needle at the end"); }));
  std::size_t count = 0;
  const double counting = Best([&] { count = kiln::FindAll(document.begin(), u"brushes").size(); });
  std::printf("  every match counted            %.4f s  (%zu matches of \"brushes\")\n", counting,
              count);
  kiln::FindBar& bar = *form.Find();
  form.show();
  bar.Open();
  // Typed: the first match selected in the view; then every match counted.
  double shown = 1e9;
  double counted = 1e9;
  for (int round = 0; round < kRounds; ++round) {
    bar.Field()->clear();
    QElapsedTimer timer;
    timer.start();
    bar.Field()->setText(QStringLiteral("brushes"));
    shown = std::min(shown, static_cast<double>(timer.nsecsElapsed()) / 1e9);
    while (bar.Counting()) QCoreApplication::processEvents();
    counted = std::min(counted, static_cast<double>(timer.nsecsElapsed()) / 1e9);
  }
  std::printf("  find bar: first match shown    %.4f s\n", shown);
  std::printf("  find bar: all counted          %.4f s  (%s)\n", counted,
              bar.CountText().toUtf8().constData());
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  kiln::KilnApplication app(argc, argv);
  std::string dir =
      (std::filesystem::temp_directory_path() / "kilnmark-problems-bench-XXXXXX").string();
  if (!mkdtemp(dir.data())) return 1;
  dir += "/";
  Reader(dir);
  Find(dir);
  std::filesystem::remove_all(dir);
  return 0;
}
