// SPDX-License-Identifier: GPL-3.0-or-later
// The command line of kilnmark-batch: its options anywhere among the maps,
// "--" to end them, and the one-line reasons for a bad line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/options.h"

namespace kiln {
namespace {

struct OptionsCase {
  const char* what;
  std::vector<std::string> args;
  std::string
      flags;  // the flags set, in the order verbose, view-leak, stop, game, no-wait, full, help,
              // version
  std::vector<std::string> maps;
  std::string error;
};

std::string Flags(const BatchOptions& o) {
  std::string flags;
  for (const auto& [on, name] :
       std::vector<std::pair<bool, const char*>>{{o.verbose, "verbose "},
                                                 {o.viewLeak, "view-leak "},
                                                 {o.stopWithoutPrt, "stop "},
                                                 {o.game, "game "},
                                                 {o.noWait, "no-wait "},
                                                 {o.full, "full "},
                                                 {o.help, "help "},
                                                 {o.version, "version "}}) {
    if (on) flags += name;
  }
  return flags;
}

TEST(BatchOptions, FlagsMapsAndReasons) {
  const std::vector<OptionsCase> cases = {
      {"maps only", {"castle", "e1m1.map"}, "", {"castle", "e1m1.map"}, ""},
      {"every flag, before and after maps",
       {"--verbose", "castle", "--view-leak", "--stop-without-prt", "--game", "--no-wait",
        "--full"},
       "verbose view-leak stop game no-wait full ",
       {"castle"},
       ""},
      {"-- ends the options",
       {"--game", "--", "--verbose", "-x"},
       "game ",
       {"--verbose", "-x"},
       ""},
      {"a lone - is a map", {"-"}, "", {"-"}, ""},
      {"help needs no map", {"--help"}, "help ", {}, ""},
      {"version needs no map", {"--version"}, "version ", {}, ""},
      {"no map", {"--verbose"}, "verbose ", {}, "no map given"},
      {"nothing at all", {}, "", {}, "no map given"},
      {"an unknown option, the first one named",
       {"-v", "castle", "--fast"},
       "",
       {"castle"},
       "unknown option '-v'"},
      {"an unknown option outweighs a missing map",
       {"--quiet"},
       "",
       {},
       "unknown option '--quiet'"},
      {"an option is matched whole",
       {"--verbose=1", "castle"},
       "",
       {"castle"},
       "unknown option '--verbose=1'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ParsedOptions parsed = ParseBatchOptions(c.args);
    EXPECT_EQ(Flags(parsed.options), c.flags);
    EXPECT_EQ(parsed.options.maps, c.maps);
    EXPECT_EQ(parsed.error, c.error);
  }
}

}  // namespace
}  // namespace kiln
