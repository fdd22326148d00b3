// SPDX-License-Identifier: GPL-3.0-or-later
// The leak view on a big level: how long it takes from the files to the
// first frame on screen, and how many frames a second it draws while the
// camera flies, at 1280x800, with the renderer named.
//
// leakview_bench [MAP PTS]: the given map and trace, or else a generated
// level of several thousand brushes with a trail across it. Without a
// DISPLAY it starts an Xvfb of its own with Mesa's software renderer.
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "bench/benchsupport.h"
#include "fixtures/map_fixture.h"
#include "output/leakview/leakmesh.h"
#include "output/leakview/leakview.h"
#include "output/leakview/leakwindow.h"
#include "support/ownxvfb.h"
#include "util/map/leakscene.h"

namespace {

using kiln::Vec3;

constexpr int kCells = 50;         // a grid of kCells x kCells rooms
constexpr double kCell = 256;      // units across each
constexpr double kFlySeconds = 4;  // of flying, for the frame rate

// Each cell: a floor tile, a ceiling tile and a pillar, so about 7500
// brushes and 3 MB of map text, as a big Quake level has.
std::string BigMap() {
  std::string text = "{\n\"classname\" \"worldspawn\"\n";
  for (int i = 0; i < kCells; ++i) {
    for (int j = 0; j < kCells; ++j) {
      const double x = i * kCell;
      const double y = j * kCell;
      text += kiln::test::BoxBrush({x, y, -16}, {x + kCell, y + kCell, 0}, (i + j) % 2 == 0);
      text += kiln::test::BoxBrush({x, y, 256}, {x + kCell, y + kCell, 272});
      text += kiln::test::BoxBrush({x + 96, y + 96, 0}, {x + 160, y + 160, 256});
    }
  }
  return text + "}\n{\n\"classname\" \"info_player_start\"\n\"origin\" \"32 32 24\"\n}\n";
}

// A trail that wanders diagonally across the level and out at its far corner.
std::string Trail() {
  std::string text;
  for (int k = 0; k <= kCells; ++k) {
    const double at = k * kCell + 32;
    text += std::to_string(at) + " " + std::to_string(at + (k % 2) * 64) + " 64\n";
  }
  return text;
}

bool WaitForFrame(kiln::LeakView& view, int timeoutMs) {
  bool swapped = false;
  const auto connection =
      QObject::connect(&view, &QOpenGLWidget::frameSwapped, [&] { swapped = true; });
  QElapsedTimer clock;
  clock.start();
  while (!swapped && clock.elapsed() < timeoutMs)
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  QObject::disconnect(connection);
  return swapped;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<kiln::test::OwnXvfb> display;
  if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) {
    display.emplace(1600, 1000);
    if (display->Display().empty()) {
      std::printf("no display: %s\n", display->Problem().c_str());
      return 1;
    }
    display->UseForThisProcess();
  }
  QApplication app(argc, argv);
  kiln::bench::BenchFolder folder("kilnmark-leakview-bench");
  std::string map = folder.Dir() + "big.map";
  std::string pts = folder.Dir() + "big.pts";
  if (argc == 3) {
    map = argv[1];
    pts = argv[2];
  } else {
    std::ofstream(map, std::ios::binary) << BigMap();
    std::ofstream(pts, std::ios::binary) << Trail();
  }
  const double mapMb = static_cast<double>(QFileInfo(QString::fromStdString(map)).size()) / 1e6;

  // The parts of opening, measured apart.
  long long t0 = kiln::bench::MonotonicNs();
  const kiln::LeakScene scene = kiln::ReadLeakScene(map, pts, "big.map");
  long long t1 = kiln::bench::MonotonicNs();
  const kiln::LeakMesh mesh = kiln::BuildLeakMesh(scene);
  long long t2 = kiln::bench::MonotonicNs();
  std::printf("map: %s, %.2f MB, %zu brushes built, %zu left out, %zu trail points\n", map.c_str(),
              mapMb, scene.level.brushes.size(), scene.level.notices.size(),
              scene.trail.points.size());
  std::printf("read and build the level: %.1f ms; triangles for it: %.1f ms (%d vertices)\n",
              static_cast<double>(t1 - t0) / 1e6, static_cast<double>(t2 - t1) / 1e6,
              kiln::LeakMesh::Vertices(mesh.solids));

  // The whole opening as the window does it: read, build, show, first frame.
  t0 = kiln::bench::MonotonicNs();
  auto window = std::make_unique<kiln::LeakWindow>();
  kiln::LeakView& view = *window->View();
  view.setFixedSize(1280, 800);
  window->Load("big.map", map, pts);
  window->show();
  if (!WaitForFrame(view, 30000)) {
    std::printf("no frame came within 30 s\n");
    return 1;
  }
  t1 = kiln::bench::MonotonicNs();
  std::printf("renderer: %s\n", view.Renderer().toUtf8().constData());
  std::printf("open to first frame: %.1f ms (%d triangles)\n", static_cast<double>(t1 - t0) / 1e6,
              view.Triangles());

  // Flying: every frame the camera moves on and turns a little.
  for (const bool framed : {false, true}) {
    if (framed) view.Camera().Frame(1280.0f / 800.0f);
    int frames = 0;
    const auto connection = QObject::connect(&view, &QOpenGLWidget::frameSwapped, [&] {
      ++frames;
      view.Camera().Fly(8, 0, 0);
      view.Camera().Look(2, 0);
      view.update();
    });
    view.update();
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < kFlySeconds * 1000)
      QApplication::processEvents(QEventLoop::AllEvents, 5);
    QObject::disconnect(connection);
    std::printf("flying %s at 1280x800: %.1f frames a second\n",
                framed ? "with the whole level in view" : "from the trail's start",
                frames / (static_cast<double>(clock.elapsed()) / 1000.0));
  }
  return 0;
}
