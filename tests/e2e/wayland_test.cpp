// Kilnmark as a native Wayland client of a real compositor: Weston's headless
// back end, run by the test with a runtime folder and a socket of its own.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/kilnmarkprocess.h"
#include "support/programfolder.h"
#include "support/scopedenv.h"
#include "support/spawn.h"
#include "support/waituntil.h"

namespace kiln::test {
namespace {

class Weston {
 public:
  static constexpr const char* kSocket = "wayland-kilnmark";

  Weston() : dir_(MakeTempDir("kilnmark-weston-")) {
    std::filesystem::create_directory(RuntimeDir());
    std::filesystem::permissions(RuntimeDir(), std::filesystem::perms::owner_all);
  }
  ~Weston() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      if (!WaitUntil([this] { return waitpid(pid_, nullptr, WNOHANG) == pid_; }, 5000)) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
      }
    }
    RemoveTree(dir_);
  }
  Weston(const Weston&) = delete;
  Weston& operator=(const Weston&) = delete;

  std::string RuntimeDir() const { return dir_ + "runtime"; }

  // Starts the compositor and waits for its socket; the reason why not when it cannot.
  std::optional<std::string> Start() {
    const std::string log = dir_ + "weston.log";
    int error = 0;
    pid_ = Spawn({"weston", "--backend=headless-backend.so", std::string("--socket=") + kSocket,
                  "--idle-time=0", "--no-config"},
                 EnvironmentWith({"WAYLAND_DISPLAY", "DISPLAY", "XDG_RUNTIME_DIR=" + RuntimeDir()}),
                 {log, log}, &error);
    if (pid_ < 0) {
      return "weston cannot be started (" + std::string(strerror(error)) +
             "); Debian's package weston provides it";
    }
    bool ended = false;
    const bool up = WaitUntil([&] {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) ended = true;
      return ended || Exists(RuntimeDir() + "/" + kSocket);
    });
    if (ended) {
      pid_ = -1;
      return "weston ended before it opened its socket:\n" + ReadFile(log);
    }
    if (!up) return "weston did not open its socket within 10 s:\n" + ReadFile(log);
    return std::nullopt;
  }

 private:
  std::string dir_;
  pid_t pid_ = -1;
};

// What WAYLAND_DEBUG=1 shows of the client's top-level windows: requests are
// the lines with " -> ", events the others.
struct Toplevel {
  std::string title;
  std::string appId;
  bool configured = false;     // the compositor has configured the window
  bool bufferAfterIt = false;  // and the client has given it a picture since
};

std::vector<Toplevel> Toplevels(const std::string& trace) {
  const std::regex xdgSurface(
      R"(-> xdg_wm_base@\d+\.get_xdg_surface\(new id xdg_surface@(\d+), wl_surface@(\d+)\))");
  const std::regex toplevel(
      R"re(-> xdg_surface@(\d+)\.get_toplevel\(new id xdg_toplevel@(\d+)\))re");
  const std::regex title(R"re(-> xdg_toplevel@(\d+)\.set_title\("(.*)"\))re");
  const std::regex appId(R"re(-> xdg_toplevel@(\d+)\.set_app_id\("(.*)"\))re");
  const std::regex configure(R"re(\] xdg_surface@(\d+)\.configure\()re");
  const std::regex attach(R"re(-> wl_surface@(\d+)\.attach\(wl_buffer@)re");
  std::map<std::string, std::string> surfaceOf;  // xdg_surface -> wl_surface
  std::map<std::string, std::string> xdgOf;      // xdg_toplevel -> xdg_surface
  std::map<std::string, Toplevel> byToplevel;
  std::vector<std::string> order;
  const auto toplevelOfXdg = [&](const std::string& xdg) -> Toplevel* {
    for (auto& [id, xdgId] : xdgOf) {
      if (xdgId == xdg) return &byToplevel[id];
    }
    return nullptr;
  };
  std::istringstream lines(trace);
  std::smatch m;
  for (std::string line; std::getline(lines, line);) {
    if (std::regex_search(line, m, xdgSurface)) {
      surfaceOf[m[1]] = m[2];
    } else if (std::regex_search(line, m, toplevel)) {
      xdgOf[m[2]] = m[1];
      order.push_back(m[2]);
    } else if (std::regex_search(line, m, title)) {
      byToplevel[m[1]].title = m[2];
    } else if (std::regex_search(line, m, appId)) {
      byToplevel[m[1]].appId = m[2];
    } else if (std::regex_search(line, m, configure)) {
      if (Toplevel* t = toplevelOfXdg(m[1])) t->configured = true;
    } else if (std::regex_search(line, m, attach)) {
      for (auto& [xdg, surface] : surfaceOf) {
        Toplevel* t = surface == m[1].str() ? toplevelOfXdg(xdg) : nullptr;
        if (t && t->configured) t->bufferAfterIt = true;
      }
    }
  }
  std::vector<Toplevel> found;
  for (const auto& id : order) found.push_back(byToplevel[id]);
  return found;
}

TEST(WaylandTest, MainWindowComesUpOnARealCompositor) {
  Weston weston;
  if (const auto why = weston.Start()) GTEST_SKIP() << *why;

  const ScopedTempDir folder;
  const std::string& dir = folder.Path();
  // Under another file name, so the application id can only come from the
  // desktop file name Kilnmark gives.
  const std::string program = "kilnmark-wayland";
  WriteFile(dir + program + ".INI", "[Preferences]\r\nCurrentMap=castle.map\r\n");
  KilnmarkProcess kilnmark(dir, KilnmarkProcess::Binary::CopyBuilt, program);
  kilnmark.SetEnv("QT_QPA_PLATFORM", "wayland");
  kilnmark.SetEnv("WAYLAND_DISPLAY", Weston::kSocket);
  kilnmark.SetEnv("XDG_RUNTIME_DIR", weston.RuntimeDir());
  kilnmark.SetEnv("WAYLAND_DEBUG", "1");
  kilnmark.CaptureStderr();
  kilnmark.Start();
  ASSERT_TRUE(kilnmark.WaitForLog("note\tevent-loop")) << kilnmark.Stderr();

  // The compositor configures the main window and Kilnmark draws into it.
  const auto mainShown = [&] {
    const auto windows = Toplevels(kilnmark.Stderr());
    return !windows.empty() && windows.front().bufferAfterIt;
  };
  EXPECT_TRUE(WaitUntil(mainShown)) << kilnmark.Stderr();
  const auto windows = Toplevels(kilnmark.Stderr());
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(windows[0].title, "Kilnmark");
  EXPECT_EQ(windows[0].appId, "kilnmark");

  kilnmark.Signal(SIGTERM);
  const Exit exit = kilnmark.Wait();
  ASSERT_TRUE(exit.exited);
  EXPECT_EQ(exit.code, 0);
  EXPECT_TRUE(Contains(kilnmark.SettingsText(), "CurrentMap=castle.map\r\n"));
}

}  // namespace
}  // namespace kiln::test
