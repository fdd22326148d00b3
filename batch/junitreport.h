// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The batch's maps as a JUnit XML report, the form CI systems show: one test
// case per map, a failure for a map that failed (its status as the message),
// a skip for one that was aborted, and the warnings and errors of its logs as
// its output.
#include <string>
#include <vector>

#include "batch/mapresult.h"

namespace kiln {

std::string JunitReport(const std::vector<MapResult>& maps);
// Writes the report whole or not at all (an older file stays as it was).
// Returns the reason it could not be written; empty when it was.
std::string WriteJunitReport(const std::string& path, const std::vector<MapResult>& maps);

}  // namespace kiln
