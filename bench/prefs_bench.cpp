// SPDX-License-Identifier: GPL-3.0-or-later
// The preferences dialog's background: the cost of one tick (the offsets and
// the paint of the back buffer) and of one resize step at the designed size,
// and the number of allocations a tick makes.
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "platform/application.h"
#include "prefs/background.h"
#include "prefs/prefsunit.h"
#include "tests/support/prefsprobe.h"

// Every allocation of the process is counted: operator new, and (outside the
// sanitizer build, whose allocator must stay in charge) malloc itself.
namespace {
std::atomic<long> allocations{0};
}

void* operator new(std::size_t size) {
  ++allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  return operator new(size);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}

#if !defined(__SANITIZE_ADDRESS__)
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* malloc(std::size_t size) {
  ++allocations;
  return __libc_malloc(size);
}
void* calloc(std::size_t n, std::size_t size) {
  ++allocations;
  return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t size) {
  ++allocations;
  return __libc_realloc(p, size);
}
}
#endif

namespace {

using Clock = std::chrono::steady_clock;

template <typename Step>
void Measure(const char* what, int rounds, Step&& step) {
  for (int i = 0; i < rounds / 10; ++i) step();  // warm up
  const long before = allocations.load();
  const auto start = Clock::now();
  for (int i = 0; i < rounds; ++i) step();
  const auto elapsed = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
  const long made = allocations.load() - before;
  std::printf("%-52s %9.2f us  %7.2f allocations per step  (%d steps)\n", what, elapsed / rounds,
              static_cast<double>(made) / rounds, rounds);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  kiln::KilnApplication app(argc, argv);
  kiln::Tprefs dialog;
  dialog.findChild<QTimer*>("backtimer")->stop();  // ticks are driven here, not by the clock
  dialog.show();
  QCoreApplication::processEvents();
  const QRect frame = dialog.frameGeometry();
  std::printf("dialog outer size %dx%d, back buffer %dx%d, tile %dx%d\n", frame.width(),
              frame.height(), kiln::Background(dialog).Buffer().width(),
              kiln::Background(dialog).Buffer().height(), kiln::Background(dialog).Tile().width(),
              kiln::Background(dialog).Tile().height());

  int x = 0;
  int y = 0;
  Measure("offsets only (AdvanceScroll)", 1000000, [&] { kiln::AdvanceScroll(x, y, 64, 64); });

  // The paint alone, onto a target the size of the client area.
  QImage target(dialog.size(), QImage::Format_RGB32);
  QPainter painter(&target);
  const QRegion all(target.rect());
  Measure("FormPaint onto an open painter", 5000, [&] { dialog.FormPaint(painter, all); });
  painter.end();

  // The whole tick as the timer runs it: offsets, then repaint() of the dialog
  // (Qt's paint event, its painter and the backing store included).
  Measure("tick (backtimerTimer, repaint of the dialog)", 2000, [&] { kiln::Tick(dialog); });

  Measure("resize step at the designed size (FormResize)", 500, [&] { dialog.FormResize(); });
  return 0;
}
