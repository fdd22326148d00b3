// What following a tool's progress costs: Kilnmark's processor time while a
// stand-in tool prints a percent mark every 10 ms for 10 s, against the same
// wait with no marks, and the delay from a mark written to the main window's
// bar painting it.
#include <time.h>

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QProgressBar>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/mainunit.h"
#include "util/dialogs.h"
#include "util/programpath.h"
#include "util/settings.h"

namespace fs = std::filesystem;

namespace {

long long MonotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000000000LL + now.tv_nsec;
}

double CpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

class QuietDialogs final : public kiln::Dialogs {
 public:
  kiln::MsgResult Message(const kiln::MessageRequest& request) override {
    std::printf("unexpected box: %s\n", request.text.c_str());
    return request.buttons == kiln::MsgButtons::YesNo ? kiln::MsgResult::Yes : kiln::MsgResult::Ok;
  }
  std::optional<kiln::ChooserResult> ChooseFile(const kiln::ChooserRequest&) override {
    return std::nullopt;
  }
};

void Control(const std::string& dir, const std::map<std::string, std::string>& keys) {
  std::ofstream out(dir + "standin.ctl", std::ios::trunc);
  for (const auto& [key, value] : keys) out << key << '=' << value << '\n';
}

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

void ProcessorTime(const std::string& dir) {
  constexpr int kMarks = 1000;  // one every 10 ms: 10 s
  Control(dir, {{"qbsp.percent_list", PercentList(kMarks, 100)},
                {"qbsp.percent_ms", "10"},
                {"qbsp.create", "bsp,prt"}});
  const auto [cpu, wall] = TimedRun();
  Control(dir, {{"qbsp.sleep_ms", "10000"}, {"qbsp.create", "bsp,prt"}});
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

void Delay(const std::string& dir) {
  constexpr int kMarks = 30;
  // Apart by more than the look at the log, and out of step with it.
  Control(dir, {{"qbsp.percent_list", PercentList(kMarks, 99)},
                {"qbsp.percent_ms", "310"},
                {"qbsp.percent_clock", "1"},
                {"qbsp.create", "bsp,prt"}});
  fs::remove(dir + "qbsp.percent-times");
  kiln::Tmain window;
  window.findChild<QLineEdit*>("mapname")->setText("castle.map");
  window.show();
  PaintWatch watch(window.findChild<QProgressBar*>("ProgressBar1"));
  window.startbtnClick();

  std::vector<double> delays;
  std::ifstream times(dir + "qbsp.percent-times");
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
  QuietDialogs dialogs;
  kiln::InstallDialogs(&dialogs);

  char pattern[] = "/tmp/kilnmark-progress-bench-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string dir = std::string(pattern) + "/";
  kiln::OverrideProgramPath(dir + "kilnmark");
  fs::copy_file(KILN_STANDIN_TOOL, dir + "qbsp");
  fs::create_directories(dir + "game/id1/maps");
  kiln::WriteSetting(kiln::kPreferences, "RunQBSP", "True");
  kiln::WriteSetting(kiln::kPreferences, "QuakePath", dir + "game/quakespasm");

  ProcessorTime(dir);
  Delay(dir);

  kiln::InstallDialogs(nullptr);
  fs::current_path("/");
  fs::remove_all(dir);
  return 0;
}
