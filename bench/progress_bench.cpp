// SPDX-License-Identifier: GPL-3.0-or-later
// What following a tool's progress costs: Kilnmark's processor time while a
// stand-in tool prints a percent mark every 10 ms for 10 s, against the same
// wait with no marks, and the delay from a mark written to the main window's
// bar painting it.
#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QProgressBar>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/mainunit.h"
#include "bench/standinbench.h"

namespace fs = std::filesystem;

namespace {

using kiln::bench::CpuSeconds;
using kiln::bench::MonotonicNs;
using kiln::bench::QuietDialogs;
using kiln::bench::StandinFolder;

std::string PercentList(int count, int scale) {
  std::string list;
  for (int k = 1; k <= count; ++k) list += (k > 1 ? "," : "") + std::to_string(k * scale / count);
  return list;
}

// One run of QBSP in the real main window; the processor time and the wall
// time it took, in seconds.
std::pair<double, double> TimedRun() {
  kiln::Tmain window;
  window.findChild<QLineEdit*>("mapname")->setText("castle.map");
  window.show();
  QCoreApplication::processEvents();
  const double cpu = CpuSeconds();
  const long long wall = MonotonicNs();
  window.startbtnClick();
  return {CpuSeconds() - cpu, static_cast<double>(MonotonicNs() - wall) / 1e9};
}

void ProcessorTime(const StandinFolder& folder) {
  constexpr int kMarks = 1000;  // one every 10 ms: 10 s
  folder.Control({{"qbsp.percent_list", PercentList(kMarks, 100)},
                  {"qbsp.percent_ms", "10"},
                  {"qbsp.create", "bsp,prt"}});
  const auto [cpu, wall] = TimedRun();
  folder.Control({{"qbsp.sleep_ms", "10000"}, {"qbsp.create", "bsp,prt"}});
  const auto [quietCpu, quietWall] = TimedRun();
  std::printf(
      "a mark every 10 ms for %.1f s: %.1f ms processor time = %.2f%% of a core "
      "(goal: under 2%%)\n",
      wall, cpu * 1000, cpu / wall * 100);
  std::printf("the same wait without marks (%.1f s): %.1f ms = %.2f%% of a core\n", quietWall,
              quietCpu * 1000, quietCpu / quietWall * 100);
}

// Notes when the bar first paints each new value.
class PaintWatch final : public QObject {
 public:
  explicit PaintWatch(QProgressBar* bar) : bar_(bar) { bar->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint && bar_->isTextVisible() && bar_->value() != last_) {
      last_ = bar_->value();
      painted[bar_->format().toStdString()] = MonotonicNs();
    }
    return false;
  }
  std::map<std::string, long long> painted;  // "QBSP 45%" → when

 private:
  QProgressBar* bar_;
  int last_ = -1;
};

void Delay(const StandinFolder& folder) {
  constexpr int kMarks = 30;
  // Apart by more than the look at the log, and out of step with it.
  folder.Control({{"qbsp.percent_list", PercentList(kMarks, 99)},
                  {"qbsp.percent_ms", "310"},
                  {"qbsp.percent_clock", "1"},
                  {"qbsp.create", "bsp,prt"}});
  fs::remove(folder.Dir() + "qbsp.percent-times");
  kiln::Tmain window;
  window.findChild<QLineEdit*>("mapname")->setText("castle.map");
  window.show();
  PaintWatch watch(window.findChild<QProgressBar*>("ProgressBar1"));
  window.startbtnClick();

  std::vector<double> delays;
  std::ifstream times(folder.Dir() + "qbsp.percent-times");
  int percent = 0;
  long long written = 0;
  int marks = 0;
  while (times >> percent >> written) {
    ++marks;
    const auto shown = watch.painted.find("QBSP " + std::to_string(percent) + "%");
    if (shown != watch.painted.end()) delays.push_back((shown->second - written) / 1e6);
  }
  if (delays.empty()) {
    std::printf("no mark reached the bar\n");
    return;
  }
  std::sort(delays.begin(), delays.end());
  std::printf(
      "delay from a mark written to the bar painting it: median %.0f ms, worst %.0f ms, "
      "%zu of %d marks shown (goal: median under 300 ms)\n",
      delays[delays.size() / 2], delays.back(), delays.size(), marks);
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  QuietDialogs dialogs(/*tell=*/true);
  const StandinFolder folder("kilnmark-progress-bench");
  if (!folder.Made()) return 1;

  ProcessorTime(folder);
  Delay(folder);
  return 0;
}
