// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/keptlogs.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "app/run/stage.h"
#include "util/base/paths.h"

namespace kiln {

// Gives each map's logs a folder of its own under the folder named at construction. The names
// handed out are remembered as long as the object lives, so one batch never mixes two maps' logs.
KeptLogs::KeptLogs(std::string dir) : dir_(std::move(dir)) {
  if (!dir_.empty() && dir_.back() != '/') dir_ += '/';
}

std::string KeptLogs::Keep(const std::string& map, const std::vector<StageReport>& stages) {
  const std::string base = ExtractFileName(ChangeFileExt(map, ""));
  std::string name = base.empty() ? "map" : base;
  // insert refuses a name already taken, so the number climbs until one is free: castle, castle-2,
  // castle-3.
  for (int n = 2; !taken_.insert(name).second; ++n) name = base + "-" + std::to_string(n);
  last_ = dir_ + name + "/";
  std::error_code error;
  std::filesystem::create_directories(last_, error);
  if (error) return "Can't make " + last_ + ": " + error.message();
  for (const StageReport& stage : stages) {
    const std::string log = StageOf(stage.stage).log;
    // Replaces what an earlier batch left, since taken_ knows nothing of folders already on disk.
    std::filesystem::copy_file(log, last_ + log, std::filesystem::copy_options::overwrite_existing,
                               error);
    if (error) {
      std::string message = "Can't keep " + log;
      message.append(" as ").append(last_).append(log).append(": ").append(error.message());
      return message;
    }
  }
  return {};
}

}  // namespace kiln
