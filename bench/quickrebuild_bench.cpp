// SPDX-License-Identifier: GPL-3.0-or-later
// A full build against a quick rebuild after one light's edit, with the real
// compile tools (ericw-tools' qbsp, light and vis on PATH, or in the folder
// KILN_TOOLS names) on a real level (KILN_BENCH_MAP, or the largest .map in
// KILN_MAPS). Without them it says what is missing and measures nothing.
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/run/buildrun.h"
#include "bench/benchsupport.h"
#include "util/process/programlookup.h"
#include "util/settings/keys.h"

namespace fs = std::filesystem;

namespace {

// Plays the window's part for two builds in a row: every question gets Yes, so no build waits for
// an answer. Each status line is added to statuses, while status keeps only the end of the latest
// run.
class BenchView final : public kiln::BuildView {
 public:
  std::string MapName() const override { return "level.map"; }
  kiln::StopToken& Stop() override { return stop; }
  void StatusChanged(const std::string& text) override { statuses += text + "\n"; }
  kiln::Answer Ask(const kiln::Question&) override { return kiln::Answer::Yes; }
  void RunEnded(const kiln::RunEnd& end) override { status = end.status; }
  kiln::StopToken stop;
  std::string status;
  std::string statuses;
};

// The empty string means not found. A tool absent from KILN_TOOLS is still looked up by name, so
// the three tools may come from different places.
std::string Tool(const char* name) {
  if (const char* folder = std::getenv("KILN_TOOLS")) {
    const fs::path path = fs::path(folder) / name;
    if (fs::exists(path)) return path.string();
  }
  const std::string found = kiln::ResolveProgram(name);
  // A result without a slash is no path to a file, so it counts as not found.
  return found.find('/') == std::string::npos ? std::string() : found;
}

// KILN_BENCH_MAP wins and is returned without a look at the disk. In the folder search, equal
// sizes keep the first level met, and an empty file is never chosen because size starts at 0.
std::string Level() {
  if (const char* map = std::getenv("KILN_BENCH_MAP")) return map;
  std::string largest;
  std::uintmax_t size = 0;
  if (const char* folder = std::getenv("KILN_MAPS")) {
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(folder, error)) {
      if (entry.path().extension() == ".map" && entry.file_size() > size) {
        size = entry.file_size();
        largest = entry.path().string();
      }
    }
  }
  return largest;
}

// Binary, so line endings survive when the edited text is written back.
std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The first light's brightness changed, as a designer would nudge it.
bool NudgeOneLight(const std::string& path) {
  std::string map = Read(path);
  const std::string key = "\"light\"";
  for (std::size_t at = map.find(key); at != std::string::npos; at = map.find(key, at + 1)) {
    std::size_t value = at + key.size();
    while (value < map.size() && (map[value] == ' ' || map[value] == '\t')) ++value;
    // Skips "light" where it is itself a value, as in "classname" "light" at the end of a line: no
    // opening quote follows it.
    if (value >= map.size() || map[value] != '"') continue;
    std::size_t end = ++value;
    while (end < map.size() && map[end] >= '0' && map[end] <= '9') ++end;
    // Only a plain whole number will do; "300 255 128" stops at the blank and the search goes on.
    if (end == value || end >= map.size() || map[end] != '"') continue;
    // "300" becomes "350"; the rest of the text stays as it was.
    map.replace(value, end - value, std::to_string(std::stoi(map.substr(value, end - value)) + 50));
    // The temporary stream closes at the end of this statement, so the edit is on disk before the
    // next build reads it.
    std::ofstream(path, std::ios::binary) << map;
    return true;
  }
  return false;
}

// Wall time in seconds, including the time spent waiting for the tools.
double Build(BenchView& view) {
  const long long start = kiln::bench::MonotonicNs();
  kiln::RunBuild(view);
  return static_cast<double>(kiln::bench::MonotonicNs() - start) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const std::string qbsp = Tool("qbsp");
  const std::string light = Tool("light");
  const std::string vis = Tool("vis");
  const std::string level = Level();
  if (qbsp.empty() || light.empty() || vis.empty() || level.empty()) {
    std::printf(
        "quick rebuild bench skipped: needs ericw-tools' qbsp, light and vis on PATH or in "
        "KILN_TOOLS (found:%s%s%s) and a level in KILN_BENCH_MAP or KILN_MAPS (%s)\n",
        qbsp.empty() ? "" : " qbsp", light.empty() ? "" : " light", vis.empty() ? "" : " vis",
        level.empty() ? "none" : level.c_str());
    // Missing tools or level count as a skip, not a failure.
    return 0;
  }
  kiln::bench::QuietDialogs dialogs(true);
  kiln::bench::BenchFolder folder("kilnmark-quickrebuild-bench");
  if (!folder.Made()) return 1;
  const std::string dir = folder.Dir();
  fs::create_directories(dir + "game/id1/maps");
  // The edit below is made to this copy, under the name MapName gives, and the designer's level
  // stays untouched.
  fs::copy_file(level, dir + "level.map");
  for (const auto& [key, value] : {std::pair{&kiln::keys::kRunQBSP, "True"},
                                   {&kiln::keys::kLightRun, "True"},
                                   {&kiln::keys::kRunVis, "True"}}) {
    kiln::WriteKey(*key, value);
  }
  // Beside Kilnmark, where a bare tool name is looked for first.
  for (const auto& [name, path] : {std::pair{"qbsp", qbsp}, {"light", light}, {"vis", vis}}) {
    fs::create_symlink(path, dir + name);
  }
  // Nothing creates game/quake itself; what exists is id1/maps beside it.
  kiln::WriteKey(kiln::keys::kQuakePath, dir + "game/quake");

  BenchView view;
  // The full build has to come first: the second one runs in the same folder, with its results in
  // place.
  const double full = Build(view);
  // Copied, since the second build overwrites status.
  const std::string fullStatus = view.status;
  if (!NudgeOneLight(dir + "level.map")) {
    std::printf("quick rebuild bench: %s has no light with a \"light\" value to edit\n",
                level.c_str());
    return 1;
  }
  // Otherwise the search below would also look through the full build's messages.
  view.statuses.clear();
  const double quick = Build(view);
  // Must match the build's status text letter for letter, or the result is printed as NOT a quick
  // rebuild.
  const bool wasQuick =
      view.statuses.find("Entities changed - quick rebuild...") != std::string::npos;
  std::printf("level: %s (%.1f MB of map text)\n", level.c_str(),
              static_cast<double>(fs::file_size(level)) / (1 << 20));
  std::printf("full build:    %7.2f s  (%s)\n", full, fullStatus.c_str());
  std::printf("quick rebuild: %7.2f s  (%s%s)\n", quick, view.status.c_str(),
              wasQuick ? "" : "; NOT a quick rebuild");
  // 40 s full and 5 s quick print 12.5 %. A missed goal doesn't change the exit code.
  std::printf("quick / full:  %6.1f %%  (goal: at most 15 %%)\n", 100.0 * quick / full);
  return 0;
}
