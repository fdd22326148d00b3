// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// --logs: each map's stage logs kept in a folder of its own, since the next
// map's run writes the same three logs anew.
#include <set>
#include <string>
#include <vector>

#include "app/run/stagereport.h"

namespace kiln {

class KeptLogs {
 public:
  explicit KeptLogs(std::string dir);
  // Copies the logs of the stages that ran into <dir>/<map's name>/ (a map
  // name given twice, or two maps of one name from different folders, get
  // "<name>-2" and on). Returns the reason a copy failed; empty when all went.
  std::string Keep(const std::string& map, const std::vector<StageReport>& stages);
  // The folder the logs of the map given last went to.
  const std::string& LastFolder() const { return last_; }

 private:
  std::string dir_;
  std::set<std::string> taken_;
  std::string last_;
};

}  // namespace kiln
