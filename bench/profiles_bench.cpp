// SPDX-License-Identifier: GPL-3.0-or-later
// What a click on the profile chooser, naming a map and the check before a
// run cost: a switch between two profiles (one replace of the settings file),
// listing the profiles, looking up a map's last profile, and looking for the
// tools and the game folder, with a settings file of ten profiles and two
// hundred remembered maps.
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/run/toolcheck.h"
#include "bench/benchsupport.h"
#include "util/finder/setupfinder.h"
#include "util/settings/profiles.h"
#include "util/settings/settings.h"

namespace {

template <class F>
double MicrosecondsEach(int rounds, F&& work) {
  const long long start = kiln::bench::MonotonicNs();
  for (int i = 0; i < rounds; ++i) work(i);
  return static_cast<double>(kiln::bench::MonotonicNs() - start) / 1000.0 / rounds;
}

}  // namespace

int main() {
  kiln::bench::BenchFolder folder("kilnmark-profiles-bench");
  if (!folder.Made()) return 1;
  const std::string dir = folder.Dir();
  std::filesystem::create_directories(dir + "game/id1/maps");
  for (const char* tool : {"qbsp", "light", "vis"}) {
    std::FILE* file = std::fopen((dir + tool).c_str(), "w");
    if (file) std::fclose(file);
    std::filesystem::permissions(dir + tool, std::filesystem::perms::owner_all);
  }
  kiln::WriteSetting(kiln::kPreferences, "QuakePath", dir + "game/quakespasm");
  kiln::WriteSetting(kiln::kPreferences, "RunQBSP", "True");
  kiln::WriteSetting(kiln::kPreferences, "LightRun", "True");
  kiln::WriteSetting(kiln::kPreferences, "RunVis", "True");
  kiln::ProfileBook book = kiln::ProfileBook::Load();
  for (int i = 0; i < 7; ++i) book.Clone("Final", "Variant " + std::to_string(i));
  book.Store();
  for (int i = 0; i < 200; ++i) {
    kiln::RememberProfileForMap("maps/level" + std::to_string(i) + ".map");
  }
  const auto bytes = std::filesystem::file_size(kiln::SettingsFilePath());

  const double switchUs =
      MicrosecondsEach(200, [](int i) { kiln::SwitchProfile(i % 2 ? "Fast" : "Final"); });
  const double listUs = MicrosecondsEach(200, [](int) { kiln::ProfileNames(); });
  const double mapUs = MicrosecondsEach(
      200, [](int i) { kiln::ProfileForMap("maps/level" + std::to_string(i) + ".map"); });
  const double checkUs = MicrosecondsEach(2000, [](int) { kiln::MissingPieces(true); });
  const double findUs = MicrosecondsEach(200, [](int) { kiln::FindSetup(kiln::ThisSystem()); });

  std::printf("settings file: %ju bytes, 10 profiles, 200 maps remembered\n",
              static_cast<std::uintmax_t>(bytes));
  std::printf("switch profile:        %8.1f us\n", switchUs);
  std::printf("list profiles:         %8.1f us\n", listUs);
  std::printf("a map's last profile:  %8.1f us\n", mapUs);
  std::printf("check before a run:    %8.1f us\n", checkUs);
  std::printf("find tools and game:   %8.1f us\n", findUs);
  return 0;
}
