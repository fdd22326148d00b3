// SPDX-License-Identifier: GPL-3.0-or-later
// What watching a running tool costs: Kilnmark's processor time while a
// stand-in tool writes about 1 MB a second for 10 s with the stage's live
// output window open, against the same run with the window never opened, and
// the delay from a line written to the live window painting it.
#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/mainunit.h"
#include "bench/standinbench.h"
#include "output/outform.h"

namespace {

using kiln::bench::CpuSeconds;
using kiln::bench::MonotonicNs;
using kiln::bench::QuietDialogs;
using kiln::bench::StandinFolder;

constexpr int kSeconds = 10;

kiln::Toutputform* LiveWindow() {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    auto* form = qobject_cast<kiln::Toutputform*>(top);
    if (form && form->isVisible() && form->windowTitle().endsWith("  (running)")) return form;
  }
  return nullptr;
}

// Notes, at each paint of the live view, the delay of every line it shows
// for the first time: each line begins with the moment the tool wrote it.
class PaintWatch final : public QObject {
 public:
  void Watch(QPlainTextEdit* view) {
    view_ = view;
    view->viewport()->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::Paint) return false;
    const long long now = MonotonicNs();
    QTextCursor cursor(view_->document());
    cursor.setPosition(done_);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    const QString fresh = cursor.selectedText();
    // Whole lines only: the last one may still be written.
    qsizetype start = 0;
    for (qsizetype i = 0; i < fresh.size(); ++i) {
      if (fresh[i] != QChar::LineSeparator && fresh[i] != QChar::ParagraphSeparator) continue;
      bool ok = false;
      const long long written = fresh.sliced(start, i - start).section(u' ', 0, 0).toLongLong(&ok);
      if (ok) delays.push_back(static_cast<double>(now - written) / 1e6);
      start = i + 1;
    }
    done_ += static_cast<int>(start);
    return false;
  }
  std::vector<double> delays;

 private:
  QPlainTextEdit* view_ = nullptr;
  int done_ = 0;
};

struct Figures {
  double cpuShare = 0;  // of one core, while the tool wrote
  double seconds = 0;
  double bytesPerSecond = 0;
};

// One QBSP run in the real main window while the stand-in streams; the live
// window opened as soon as View Output offers it when open is set. Processor
// time is taken over the tool's stream alone, from the first look at the
// log to the last one before the stream's end.
Figures Run(const StandinFolder& folder, bool open, PaintWatch* watch) {
  folder.Control({{"qbsp.stream_bytes", "1000000"},
                  {"qbsp.stream_s", std::to_string(kSeconds)},
                  {"qbsp.create", "bsp,prt"}});
  kiln::Tmain window;
  window.findChild<QLineEdit*>("mapname")->setText("castle.map");
  window.show();
  QCoreApplication::processEvents();
  auto* view = window.findChild<QPushButton*>("viewqbsp");
  double firstCpu = -1, lastCpu = 0;
  long long firstWall = 0, lastWall = 0;
  QTimer sampler;
  QObject::connect(&sampler, &QTimer::timeout, [&] {
    if (!view->isEnabled()) return;
    const long long now = MonotonicNs();
    if (firstCpu < 0) {
      if (open) {
        view->click();
        if (watch) watch->Watch(LiveWindow()->outbox());
      }
      firstCpu = CpuSeconds();
      firstWall = now;
      return;
    }
    // The stream ends kSeconds after the tool started; stop short of it.
    if (now - firstWall < (kSeconds - 0.5) * 1e9) {
      lastCpu = CpuSeconds();
      lastWall = now;
    }
  });
  sampler.start(100);
  window.startbtnClick();
  const double seconds = static_cast<double>(lastWall - firstWall) / 1e9;
  const auto bytes = std::filesystem::file_size(folder.Dir() + "QBSP.txt");
  return {(lastCpu - firstCpu) / seconds, seconds, static_cast<double>(bytes) / kSeconds};
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  QuietDialogs dialogs(/*tell=*/true);
  const StandinFolder folder("kilnmark-liveoutput-bench");
  if (!folder.Made()) return 1;

  const Figures closed = Run(folder, false, nullptr);
  const Figures live = Run(folder, true, nullptr);
  std::printf("stand-in writing %.2f MB/s for %d s\n", live.bytesPerSecond / 1e6, kSeconds);
  std::printf(
      "live window open: %.1f%% of a core over %.1f s (goal: under 10%%)\n"
      "never opened:     %.1f%% of a core over %.1f s\n",
      live.cpuShare * 100, live.seconds, closed.cpuShare * 100, closed.seconds);

  PaintWatch watch;
  Run(folder, true, &watch);
  std::vector<double>& delays = watch.delays;
  if (delays.empty()) {
    std::printf("no line reached the live window\n");
    return 1;
  }
  std::sort(delays.begin(), delays.end());
  std::printf(
      "delay from a line written to the live window painting it: median %.0f ms, "
      "90th percentile %.0f ms, worst %.0f ms, over %zu lines (goal: median under 300 ms)\n",
      delays[delays.size() / 2], delays[delays.size() * 9 / 10], delays.back(), delays.size());
  return 0;
}
