// SPDX-License-Identifier: GPL-3.0-or-later
// The command line of kilnmark-batch: its options anywhere among the maps,
// "--" to end them, and the one-line reasons for a bad line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/options.h"

namespace kiln {
namespace {

// Runs rows of argument lists through ParseBatchOptions and compares the parsed options, the maps
// and the error text with what each row expects. The first table covers the plain switches, which
// Flags folds into one string so that a single comparison sees all eight. The other two tables
// cover options that carry a value. The parser throws nothing here: a bad line comes back as a
// non-empty error beside whatever else was collected, so rows with an error state their maps too.
struct OptionsCase {
  const char* what;
  std::vector<std::string> args;
  std::string flags;  // the flags set, in the order verbose, view-leak, stop, game, no-wait, full,
                      // help, version
  std::vector<std::string> maps;
  std::string error;
};

// Writes the set flags in this list's order, whatever their order on the command line, and ends
// each name with a blank. A row with --game and --full therefore expects "game full ", last blank
// included, and a flag set by mistake fails the comparison just as a missing one does.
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

// Parsing goes on after a bad option: "-v castle --fast" still collects castle, and the error
// keeps naming -v, the first one met. The missing map is reported only when no option was unknown,
// and --help or --version lifts the need for a map.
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
    // The rows share the same assertions, so only this trace tells which row failed.
    SCOPED_TRACE(c.what);
    const ParsedOptions parsed = ParseBatchOptions(c.args);
    EXPECT_EQ(Flags(parsed.options), c.flags);
    EXPECT_EQ(parsed.options.maps, c.maps);
    EXPECT_EQ(parsed.error, c.error);
  }
}

// A value option takes the next argument unseen, even one that starts with dashes. In "--junit
// castle" the word castle is therefore used up as the file, which leaves no map and gives "no map
// given". An empty value is refused in both spellings, but it is still consumed: after --logs and
// "" the maps hold castle alone.
TEST(BatchOptions, TheReportsTakeAFolderAndAFile) {
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::string logs;
    std::string junit;
    std::vector<std::string> maps;
    std::string error;
  } cases[] = {
      {"each in the next argument",
       {"--logs", "out/logs", "castle", "--junit", "report.xml"},
       "out/logs",
       "report.xml",
       {"castle"},
       ""},
      {"each after =", {"--logs=L", "--junit=r.xml", "castle"}, "L", "r.xml", {"castle"}, ""},
      {"a value that looks like an option is still the value",
       {"--logs", "--verbose", "castle"},
       "--verbose",
       "",
       {"castle"},
       ""},
      {"the value is not a map", {"--junit", "castle"}, "", "castle", {}, "no map given"},
      {"missing at the end", {"castle", "--logs"}, "", "", {"castle"}, "--logs needs a folder"},
      {"empty after =", {"--junit=", "castle"}, "", "", {"castle"}, "--junit needs a file"},
      {"empty as the next argument",
       {"--logs", "", "castle"},
       "",
       "",
       {"castle"},
       "--logs needs a folder"},
      {"after -- it is a map", {"--", "--logs", "x"}, "", "", {"--logs", "x"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ParsedOptions parsed = ParseBatchOptions(c.args);
    // Both values are checked in each row, so one that lands in the other option's field is
    // noticed.
    EXPECT_EQ(parsed.options.logsDir, c.logs);
    EXPECT_EQ(parsed.options.junitFile, c.junit);
    EXPECT_EQ(parsed.options.maps, c.maps);
    EXPECT_EQ(parsed.error, c.error);
  }
}

// A repeated --profile is no error; the later value replaces the earlier. Everything after =
// belongs to the name, so a blank inside the argument stays in it.
TEST(BatchOptions, ProfileTakesTheNextWordOrItsOwnValue) {
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::string profile;
    std::vector<std::string> maps;
    std::string error;
  } cases[] = {
      {"none", {"castle"}, "", {"castle"}, ""},
      {"the next word", {"--profile", "Final", "castle"}, "Final", {"castle"}, ""},
      {"after the maps", {"castle", "--profile", "Fast"}, "Fast", {"castle"}, ""},
      {"with =, blanks and all", {"--profile=My Final", "castle"}, "My Final", {"castle"}, ""},
      {"a name that looks like an option",
       {"--profile", "--game", "castle"},
       "--game",
       {"castle"},
       ""},
      {"the last one counts",
       {"--profile", "Fast", "--profile=Final", "e1m1"},
       "Final",
       {"e1m1"},
       ""},
      {"no name after it",
       {"castle", "--profile"},
       "",
       {"castle"},
       "--profile needs a profile's name"},
      {"an empty name",
       {"--profile=", "castle"},
       "",
       {"castle"},
       "--profile needs a profile's name"},
      {"after -- it is a map", {"--", "--profile", "Final"}, "", {"--profile", "Final"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ParsedOptions parsed = ParseBatchOptions(c.args);
    EXPECT_EQ(parsed.options.profile, c.profile);
    EXPECT_EQ(parsed.options.maps, c.maps);
    // The rows "none" and "an empty name" both expect an empty profile; only the error tells them
    // apart.
    EXPECT_EQ(parsed.error, c.error);
  }
}

}  // namespace
}  // namespace kiln
