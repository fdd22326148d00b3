// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The command line of kilnmark-batch.
#include <string>
#include <vector>

namespace kiln {

struct BatchOptions {
  bool verbose = false;         // copy each tool's output to standard output
  bool viewLeak = false;        // open a leak trace in the text viewer
  bool stopWithoutPrt = false;  // answer No when QBSP left no portal file
  bool game = false;            // start the game after each run
  bool noWait = false;          // refuse instead of waiting for another run
  bool full = false;            // a full build even where only entities changed
  bool help = false;
  bool version = false;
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
