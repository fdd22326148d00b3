// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The command line of kilnmark-batch.
#include <string>
#include <vector>

namespace kiln {

struct BatchOptions {
  bool verbose = false;         // copy each tool's output to standard output
  bool viewLeak = false;        // show a leak (the leak view, or the text viewer)
  bool stopWithoutPrt = false;  // answer No when QBSP left no portal file
  bool game = false;            // start the game after each run
  bool noWait = false;          // refuse instead of waiting for another run
  bool full = false;            // a full build even where only entities changed
  bool help = false;
  bool version = false;
  std::string logsDir;    // --logs: every map's stage logs kept in a folder of its own
  std::string junitFile;  // --junit: a JUnit XML report of the maps
  std::string profile;    // --profile: the profile to build with; empty: the keys as they are
  std::vector<std::string> maps;  // as given; ".map" is put on by the caller
};

struct ParsedOptions {
  BatchOptions options;
  std::string error;  // one line; empty when the command line is good
};

// args without the program name. "--" ends the options; a lone "-" is a map.
ParsedOptions ParseBatchOptions(const std::vector<std::string>& args);
std::string BatchUsage();

}  // namespace kiln
