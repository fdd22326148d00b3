// SPDX-License-Identifier: GPL-3.0-or-later
// Kilnmark as a native Wayland client of a real compositor: Weston's headless
// back end, run by the test with a runtime folder and a socket of its own.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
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

  // Under /tmp itself, not the test's TMPDIR: a socket's whole path must
  // fit in 108 bytes, which a deep fixture folder does not.
  Weston() : dir_(ShortTempDir()) {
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

  static std::string ShortTempDir() {
    std::string pattern = "/tmp/kilnmark wl \xC3\xA9-XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern + "/";
  }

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

// The object number written right after marker in the line; empty when the marker is missing.
std::string IdAfter(const std::string& line, const std::string& marker) {
  const auto at = line.find(marker);
  if (at == std::string::npos) return "";
  const auto from = at + marker.size();
  return line.substr(from, line.find_first_not_of("0123456789", from) - from);
}

// The quoted text given to a request, as in set_title("Kilnmark").
std::string QuotedAfter(const std::string& line, const std::string& marker) {
  const auto at = line.find(marker + "(\"");
  const auto end = line.rfind("\")");
  if (at == std::string::npos || end == std::string::npos) return "";
  const auto from = at + marker.size() + 2;
  return end > from ? line.substr(from, end - from) : "";
}

std::vector<Toplevel> Toplevels(const std::string& trace) {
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
  for (std::string line; std::getline(lines, line);) {
    const bool request = Contains(line, " -> ");
    if (request && Contains(line, ".get_xdg_surface(")) {
      surfaceOf[IdAfter(line, "new id xdg_surface@")] = IdAfter(line, ", wl_surface@");
    } else if (request && Contains(line, ".get_toplevel(")) {
      const std::string id = IdAfter(line, "new id xdg_toplevel@");
      xdgOf[id] = IdAfter(line, "-> xdg_surface@");
      order.push_back(id);
    } else if (request && Contains(line, ".set_title(")) {
      byToplevel[IdAfter(line, "-> xdg_toplevel@")].title = QuotedAfter(line, ".set_title");
    } else if (request && Contains(line, ".set_app_id(")) {
      byToplevel[IdAfter(line, "-> xdg_toplevel@")].appId = QuotedAfter(line, ".set_app_id");
    } else if (!request && Contains(line, ".configure(")) {
      if (Toplevel* t = toplevelOfXdg(IdAfter(line, "] xdg_surface@"))) t->configured = true;
    } else if (request && Contains(line, ".attach(wl_buffer@")) {
      const std::string surface = IdAfter(line, "-> wl_surface@");
      for (auto& [xdg, wl] : surfaceOf) {
        Toplevel* t = wl == surface ? toplevelOfXdg(xdg) : nullptr;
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
  // In the sanitizer build: libwayland-client and Mesa's EGL keep memory to
  // the end that is not Kilnmark's to free; Kilnmark's own is still checked.
  // This file takes the place of the suite's own, so fontconfig's is kept.
  WriteFile(dir + "leaks.supp",
            "leak:libwayland-client.so\nleak:libEGL_mesa.so\n" +
                ReadFile(std::string(KILN_SOURCE_DIR) + "/tests/support/lsan.supp"));
  // Quoted: the folder's name holds a blank.
  kilnmark.SetEnv("LSAN_OPTIONS", "suppressions='" + dir + "leaks.supp':fast_unwind_on_malloc=0");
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
  const std::string stderrText = kilnmark.Stderr();
  EXPECT_EQ(exit.code, 0) << stderrText.substr(stderrText.size() > 4000 ? stderrText.size() - 4000
                                                                        : 0);
  EXPECT_TRUE(Contains(kilnmark.SettingsText(), "CurrentMap=castle.map\r\n"));
}

}  // namespace
}  // namespace kiln::test
