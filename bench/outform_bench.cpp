// SPDX-License-Identifier: GPL-3.0-or-later
// How long the output window takes to load and show a big stage log, the
// memory it holds then, and how fast Save As writes compared with cp; the
// same for a log in which every line is coloured, against that log without
// its colours; and for two hostile logs (one 200 MB line, one line of a
// million colour changes) the load, the memory and the processor time the
// window takes while it stands shown, doing nothing. Each log whose memory
// counts is shown in a fresh process, so the figures are its own.
#include <sys/resource.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTimer>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>

#include "bench/benchsupport.h"
#include "bench/toollines.h"
#include "output/outform.h"
#include "platform/application.h"
#include "util/face/dialogs.h"
#include "util/logtext/logtext.h"
#include "util/logtext/terminaltext.h"

namespace {

// A log of tool lines, cycled to the wanted size.
void WriteLog(const std::string& path, std::size_t bytes) {
  // Binary mode keeps each newline a single byte, so the sizes added up below match the file.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::size_t written = 0;
  // Stops at the first line end at or past the wanted size, so the log overshoots by less than one
  // line and never ends in a partial one.
  for (std::size_t i = 0; written < bytes; ++i) {
    const std::string line = kiln::bench::ToolLine(i) + "\n";
    out << line;
    written += line.size();
  }
}

// The lines of WriteLog as today's tools colour them: each in its colour, the
// percent lines rewritten with lone carriage returns. Also writes the same
// log without its escape sequences to plainPath.
void WriteColouredLog(const std::string& path, const std::string& plainPath, std::size_t bytes) {
  // Mixes the forms a colour can take: basic codes (33, 31, 36), a bright one (90), a 256-colour
  // index (38;5;208) and a full RGB value (38;2;255;0;0). This table is indexed together with
  // kLines, so the two must keep the same number of entries.
  static const char* const kColours[] = {"\x1b[33m", "\x1b[31m", "\x1b[38;2;255;0;0m",
                                         "\x1b[36m", "\x1b[90m", "\x1b[38;5;208m"};
  static const char* const kLines[] = {
      "WARNING: Brush with duplicate plane at line 18342",
      "ERROR: no entities in map",
      "Leak found at ( -1024 512 64 ), see castle.pts",
      "     41876 brushes",
      "[  0%]  ...\r[ 33%]  est: 00:00:00\r[ 66%]  est: 00:00:00\r[100%] time elapsed: 00:00:01",
      "leaf 4021 : 3 portals, 0.52 % visible, cluster 77 of 3301",
  };
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::ofstream plain(plainPath, std::ios::binary | std::ios::trunc);
  std::size_t written = 0;
  for (std::size_t i = 0; written < bytes; ++i) {
    const std::size_t kind = i % std::size(kLines);
    std::string text = kLines[kind];
    // The number makes each line distinct. On the percent line it lands after the last carriage
    // return, so it is still there in the plain log.
    text += " #" + std::to_string(i);
    std::string line = kColours[kind] + text + "\x1b[0m\n";
    out << line;
    // Keeps what a terminal would leave visible after the rewrites: for i = 4 the plain log gets
    // "[100%] time elapsed: 00:00:01 #4", without the three earlier states. Lines with no carriage
    // return go over whole.
    const std::size_t cr = text.rfind('\r');
    plain << (cr == std::string::npos ? text : text.substr(cr + 1)) << "\n";
    // Only the coloured bytes count towards the size, so the plain log has as many lines but comes
    // out smaller.
    written += line.size();
  }
}

// Linux gives ru_maxrss in kilobytes. It is a high-water mark that never falls, so in one process
// a later figure includes whatever an earlier step needed.
long PeakRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Answers the Save As chooser with a fixed name.
class FixedChoice final : public kiln::Dialogs {
 public:
  // Must be set before the save is triggered, since ChooseFile hands back whatever it holds at
  // that moment.
  std::string path;
  kiln::MsgResult Message(const kiln::MessageRequest& request) override {
    // Goes to stderr, so stdout keeps only the figures; answering Ok lets the run go on without a
    // user.
    std::fprintf(stderr, "unexpected box: %s\n", request.text.c_str());
    return kiln::MsgResult::Ok;
  }
  std::optional<kiln::ChooserResult> ChooseFile(const kiln::ChooserRequest&) override {
    return kiln::ChooserResult{path, 0};
  }
};

// Notes the first paint of the text view's viewport.
class PaintSeen final : public QObject {
 public:
  bool painted = false;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) painted = true;
    // The event is passed on, so the view still paints. The flag is set just before that painting,
    // which is done by the time processEvents returns to the waiting loop.
    return false;
  }
};

double MbPerSecond(std::uintmax_t bytes, qint64 ns) {
  // A zero time gives a rate of 0 instead of a division by zero.
  return ns > 0 ? static_cast<double>(bytes) / (1024.0 * 1024.0) / (static_cast<double>(ns) / 1e9)
                : 0.0;
}

void Measure(const std::string& dir, std::size_t megabytes, FixedChoice& dialogs) {
  const std::string log = dir + "log" + std::to_string(megabytes) + ".txt";
  WriteLog(log, megabytes << 20);

  auto form = std::make_unique<kiln::Toutputform>();
  form->setWindowTitle("Output from QBSP for MAP castle.map  File: QBSP.txt");
  PaintSeen paint;
  form->outbox()->viewport()->installEventFilter(&paint);

  QElapsedTimer timer;
  timer.start();
  const bool loaded = form->LoadLog(log);
  const qint64 loadNs = timer.nsecsElapsed();
  form->show();
  while (!paint.painted) QApplication::processEvents(QEventLoop::AllEvents, 10);
  const qint64 shownNs = timer.nsecsElapsed();

  std::printf("%3zu MB log (%d lines): %s, loaded in %.3f s, shown and painted after %.3f s\n",
              megabytes, form->outbox()->document()->lineCount(), loaded ? "ok" : "LOAD FAILED",
              static_cast<double>(loadNs) / 1e9, static_cast<double>(shownNs) / 1e9);
  std::printf("        memory then: peak %.1f MB, resident %.1f MB\n", PeakRssKb() / 1024.0,
              kiln::bench::ResidentMb());

  // Best of three for each, writing into the same folder.
  const std::string saved = dir + "saved.txt";
  const std::string copied = dir + "copied.txt";
  dialogs.path = saved;
  qint64 saveNs = 0;
  qint64 cpNs = 0;
  for (int round = 0; round < 3; ++round) {
    std::filesystem::remove(saved);
    timer.restart();
    form->BitBtn2Click();
    const qint64 s = timer.nsecsElapsed();
    if (round == 0 || s < saveNs) saveNs = s;

    std::filesystem::remove(copied);
    const std::string cp = "cp '" + log + "' '" + copied + "'";
    timer.restart();
    if (std::system(cp.c_str()) != 0) std::fprintf(stderr, "cp failed\n");
    const qint64 c = timer.nsecsElapsed();
    if (round == 0 || c < cpNs) cpNs = c;
  }
  const auto savedBytes = std::filesystem::file_size(saved);
  const auto copiedBytes = std::filesystem::file_size(copied);
  const double saveRate = MbPerSecond(savedBytes, saveNs);
  const double cpRate = MbPerSecond(copiedBytes, cpNs);
  std::printf(
      "        Save As: %.1f MB in %.3f s = %.0f MB/s; cp: %.1f MB in %.3f s = %.0f MB/s;"
      " Save As at %.0f %% of cp\n",
      static_cast<double>(savedBytes) / 1048576.0, static_cast<double>(saveNs) / 1e9, saveRate,
      static_cast<double>(copiedBytes) / 1048576.0, static_cast<double>(cpNs) / 1e9, cpRate,
      cpRate > 0 ? 100.0 * saveRate / cpRate : 0);
  form.reset();
  std::filesystem::remove(log);
  std::filesystem::remove(saved);
  std::filesystem::remove(copied);
}

// Loads the log into the form and shows it, the text view focused if asked,
// as a user reading it has it. The nanoseconds until its first paint, or -1.
qint64 LoadAndShow(kiln::Toutputform& form, const std::string& log, bool focusText) {
  PaintSeen paint;
  form.outbox()->viewport()->installEventFilter(&paint);
  QElapsedTimer timer;
  timer.start();
  if (!form.LoadLog(log)) return -1;
  form.show();
  if (focusText) {
    form.activateWindow();
    form.outbox()->setFocus();
  }
  while (!paint.painted) QApplication::processEvents(QEventLoop::AllEvents, 10);
  return timer.nsecsElapsed();
}

// In a fresh process: loads and shows the log, prints "seconds resident-growth-MB peak-MB".
int ShowOnce(const std::string& log) {
  const double before = kiln::bench::ResidentMb();
  auto form = std::make_unique<kiln::Toutputform>();
  const qint64 shownNs = LoadAndShow(*form, log, false);
  if (shownNs < 0) return 1;
  std::printf("%.3f %.1f %.1f\n", static_cast<double>(shownNs) / 1e9,
              kiln::bench::ResidentMb() - before, PeakRssKb() / 1024.0);
  return 0;
}

// In a fresh process: loads and shows the log, then lets the window stand
// for a few seconds. Prints "load-seconds peak-MB idle-cpu-share".
int IdleOnce(const std::string& log) {
  auto form = std::make_unique<kiln::Toutputform>();
  const qint64 shownNs = LoadAndShow(*form, log, true);
  if (shownNs < 0) return 1;
  // What the first showing left to do is not idling yet.
  QApplication::processEvents(QEventLoop::AllEvents, 100);
  constexpr double kIdleSeconds = 4;
  const double cpuBefore = kiln::bench::CpuSeconds();
  QElapsedTimer timer;
  timer.start();
  // An event loop of its own: one that polls would be the busy one.
  QEventLoop idle;
  QTimer::singleShot(static_cast<int>(kIdleSeconds * 1000), &idle, &QEventLoop::quit);
  idle.exec();
  const double cpu = kiln::bench::CpuSeconds() - cpuBefore;
  std::printf("%.3f %.1f %.3f\n", static_cast<double>(shownNs) / 1e9, PeakRssKb() / 1024.0,
              cpu / (static_cast<double>(timer.nsecsElapsed()) / 1e9));
  return 0;
}

// One line of 200 MB of tool text; one line of a million colour changes.
void WriteHostileLogs(const std::string& longLine, const std::string& colours) {
  {
    std::ofstream out(longLine, std::ios::binary | std::ios::trunc);
    const std::string piece = "brush 41876 plane (0 0 1) 64 texture sky1 ";
    std::size_t written = 0;
    while (written < (std::size_t{200} << 20)) {
      out << piece;
      written += piece.size();
    }
    out << "\n";
  }
  std::ofstream out(colours, std::ios::binary | std::ios::trunc);
  for (int i = 0; i < 1000000; ++i) out << "\x1b[3" << (1 + i % 7) << "m" << (i % 10);
  out << "\x1b[0m\n";
}

void MeasureHostile(const char* self, const std::string& dir) {
  const std::string longLine = dir + "longline.txt";
  const std::string colours = dir + "colours.txt";
  WriteHostileLogs(longLine, colours);
  std::printf(
      "hostile logs (goals: idle at 0 %% of a core, peak memory a few times the file's size)\n");
  for (const auto& [name, log] :
       {std::pair{"one 200 MB line", longLine}, std::pair{"10^6 colour changes", colours}}) {
    const std::string command = std::string("'") + self + "' --idle '" + log + "'";
    FILE* child = popen(command.c_str(), "r");
    double seconds = 0;
    double peak = 0;
    double share = 0;
    const bool read = child && std::fscanf(child, "%lf %lf %lf", &seconds, &peak, &share) == 3;
    if (child) pclose(child);
    const double size = static_cast<double>(std::filesystem::file_size(log)) / 1048576.0;
    if (!read) {
      std::printf("  %s (%.1f MB): THE CHILD RUN FAILED\n", name, size);
      continue;
    }
    std::printf(
        "  %s (%.1f MB): shown after %.3f s, peak %.1f MB (%.1f x the file), processor while "
        "shown %.1f %% of a core\n",
        name, size, seconds, peak, size > 0 ? peak / size : 0, 100.0 * share);
  }
  std::filesystem::remove(longLine);
  std::filesystem::remove(colours);
}

struct Shown {
  double seconds = 0;
  double growthMb = 0;
  double peakMb = 0;
};

// Best of three fresh processes.
Shown ShowInChild(const char* self, const std::string& log) {
  Shown best;
  for (int round = 0; round < 3; ++round) {
    // Starts this same program again in its --show mode, which main passes to ShowOnce. Single
    // quotes keep paths with spaces in one piece for the shell.
    const std::string command = std::string("'") + self + "' --show '" + log + "'";
    FILE* child = popen(command.c_str(), "r");
    Shown one;
    if (!child ||
        std::fscanf(child, "%lf %lf %lf", &one.seconds, &one.growthMb, &one.peakMb) != 3) {
      std::fprintf(stderr, "the child run failed\n");
    }
    // Waits for the child to end, so the rounds never overlap.
    if (child) pclose(child);
    // The fastest round is kept whole: its memory figures belong to that same run and are not the
    // lowest of the three.
    if (round == 0 || one.seconds < best.seconds) best = one;
  }
  return best;
}

void CompareColoured(const char* self, const std::string& dir) {
  const std::string coloured = dir + "coloured.txt";
  const std::string plain = dir + "plain.txt";
  WriteColouredLog(coloured, plain, std::size_t{10} << 20);
  const Shown c = ShowInChild(self, coloured);
  const Shown p = ShowInChild(self, plain);
  std::printf(
      "coloured log (every line coloured, goals: shown in under 0.5 s, at most 1.5 x the memory "
      "without colours)\n");
  std::printf("  coloured %.1f MB: shown after %.3f s, memory grew %.1f MB (peak %.1f MB)\n",
              static_cast<double>(std::filesystem::file_size(coloured)) / 1048576.0, c.seconds,
              c.growthMb, c.peakMb);
  std::printf(
      "  same log without colours %.1f MB: shown after %.3f s, memory grew %.1f MB (peak "
      "%.1f MB)\n",
      static_cast<double>(std::filesystem::file_size(plain)) / 1048576.0, p.seconds, p.growthMb,
      p.peakMb);
  std::printf("  coloured / uncoloured: time %.2f x, memory %.2f x, peak %.2f x\n",
              p.seconds > 0 ? c.seconds / p.seconds : 0,
              p.growthMb > 0 ? c.growthMb / p.growthMb : 0, p.peakMb > 0 ? c.peakMb / p.peakMb : 0);
  // The terminal reading alone, best of three: the share of the time above
  // that the colours' escape sequences and their colours cost.
  if (const auto bytes = kiln::ReadLogBytes(coloured)) {
    // Reading and decoding happen once, outside the timer, so only RenderTerminal is measured.
    const QString text = kiln::DecodeLogKeepingBreaks(*bytes).text;
    qint64 best = 0;
    std::size_t runs = 0;
    for (int round = 0; round < 3; ++round) {
      QElapsedTimer timer;
      timer.start();
      runs = kiln::RenderTerminal(text, 0xFFFFFF).runs.size();
      const qint64 ns = timer.nsecsElapsed();
      if (round == 0 || ns < best) best = ns;
    }
    std::printf("  terminal reading of the coloured log alone: %.3f s (%zu colour runs)\n",
                static_cast<double>(best) / 1e9, runs);
  }
  std::filesystem::remove(coloured);
  std::filesystem::remove(plain);
}

// Every other line in Latin-1, the others UTF-8: each line is decoded, marked
// and saved in its own encoding. Against the same log all in UTF-8.
void CompareMixed(const char* self, const std::string& dir, FixedChoice& dialogs) {
  const std::string mixed = dir + "mixed.txt";
  const std::string utf8 = dir + "utf8.txt";
  {
    std::ofstream m(mixed, std::ios::binary | std::ios::trunc);
    std::ofstream u(utf8, std::ios::binary | std::ios::trunc);
    for (std::size_t i = 0; std::filesystem::file_size(mixed) < (std::size_t{10} << 20); ++i) {
      const std::string line = kiln::bench::ToolLine(i) + "\n";
      m << (i % 2 ? "caf\xE9 " : "caf\xC3\xA9 ") << line;
      u << "caf\xC3\xA9 " << line;
      if (i % 4096 == 0) m.flush();
    }
  }
  const Shown m = ShowInChild(self, mixed);
  const Shown u = ShowInChild(self, utf8);
  std::printf("mixed encodings (every other line Latin-1)\n");
  std::printf(
      "  mixed %.1f MB: shown after %.3f s (peak %.1f MB); all UTF-8: %.3f s (peak %.1f MB)\n",
      static_cast<double>(std::filesystem::file_size(mixed)) / 1048576.0, m.seconds, m.peakMb,
      u.seconds, u.peakMb);
  kiln::Toutputform form;
  if (form.LoadLog(mixed)) {
    dialogs.path = dir + "saved.txt";
    qint64 best = 0;
    for (int round = 0; round < 3; ++round) {
      QElapsedTimer timer;
      timer.start();
      form.BitBtn2Click();
      const qint64 ns = timer.nsecsElapsed();
      if (round == 0 || ns < best) best = ns;
    }
    std::printf("  Save As of the mixed log: %.3f s = %.0f MB/s\n", static_cast<double>(best) / 1e9,
                MbPerSecond(std::filesystem::file_size(dialogs.path), best));
    std::filesystem::remove(dialogs.path);
  }
  std::filesystem::remove(mixed);
  std::filesystem::remove(utf8);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  kiln::KilnApplication app(argc, argv);
  if (argc == 3 && std::string(argv[1]) == "--show") return ShowOnce(argv[2]);
  if (argc == 3 && std::string(argv[1]) == "--idle") return IdleOnce(argv[2]);
  FixedChoice dialogs;
  kiln::InstallDialogs(&dialogs);

  std::string dir =
      (std::filesystem::temp_directory_path() / "kilnmark-outform-bench-XXXXXX").string();
  if (!mkdtemp(dir.data())) return 1;
  dir += "/";
  // --hostile: only the hostile logs.
  if (argc == 2 && std::string(argv[1]) == "--hostile") {
    MeasureHostile(argv[0], dir);
    std::filesystem::remove_all(dir);
    return 0;
  }
  std::printf("output window (goals: 10 MB shown in under 0.5 s; Save As at least half of cp)\n");
  std::printf("start: peak %.1f MB\n", PeakRssKb() / 1024.0);
  for (std::size_t mb : {10u, 50u}) Measure(dir, mb, dialogs);
  CompareColoured(argv[0], dir);
  CompareMixed(argv[0], dir, dialogs);
  MeasureHostile(argv[0], dir);
  kiln::InstallDialogs(nullptr);
  std::filesystem::remove_all(dir);
  return 0;
}
