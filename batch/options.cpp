// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/options.h"

#include <array>

namespace kiln {

namespace {
// Reads the command line in one pass, led by two tables that tie an option's name to the member it
// fills: one for plain switches, one for options with a value. A mistake does not end the pass;
// the first error is kept and later arguments are still read, so the options can be partly filled
// beside an error. The usage text is written by hand and has to follow the tables.
struct Flag {
  const char* name;
  bool BatchOptions::*member;
};
// The size has to match the rows: with one row too few, the last entry would have a null name,
// which the comparison in the parser cannot take.
constexpr std::array<Flag, 8> kFlags = {{
    {"--verbose", &BatchOptions::verbose},
    {"--view-leak", &BatchOptions::viewLeak},
    {"--stop-without-prt", &BatchOptions::stopWithoutPrt},
    {"--game", &BatchOptions::game},
    {"--no-wait", &BatchOptions::noWait},
    {"--full", &BatchOptions::full},
    {"--help", &BatchOptions::help},
    {"--version", &BatchOptions::version},
}};

// The options that take a value, as "--logs DIR" or "--logs=DIR".
struct Valued {
  const char* name;
  std::string BatchOptions::*member;
  const char* what;  // named when the value is missing
};
constexpr std::array<Valued, 3> kValued = {{
    {"--logs", &BatchOptions::logsDir, "a folder"},
    {"--junit", &BatchOptions::junitFile, "a file"},
    {"--profile", &BatchOptions::profile, "a profile's name"},
}};
}  // namespace

ParsedOptions ParseBatchOptions(const std::vector<std::string>& args) {
  ParsedOptions parsed;
  bool optionsEnded = false;
  const Valued* waiting = nullptr;  // the option whose value comes next
  for (const std::string& arg : args) {
    // A waiting option takes the next argument whatever it looks like, before any other test:
    // "--logs --full" keeps the logs in a folder called "--full" and does not ask for a full
    // build.
    if (waiting) {
      parsed.options.*waiting->member = arg;
      if (arg.empty() && parsed.error.empty()) {
        parsed.error = std::string(waiting->name) + " needs " + waiting->what;
      }
      waiting = nullptr;
      continue;
    }
    // Maps and options may be mixed until "--"; after it even "--full" is a map.
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      parsed.options.maps.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    bool known = false;
    for (const Valued& option : kValued) {
      const std::string name = option.name;
      if (arg == name) {
        waiting = &option;
        known = true;
      } else if (arg.compare(0, name.size() + 1, name + "=") == 0) {
        // For "--logs=out" the name is 6 long, so 7 characters are compared and the value starts
        // at 7: "out". Only the first "=" divides, so a value may hold others. An option given
        // twice keeps its last value.
        parsed.options.*option.member = arg.substr(name.size() + 1);
        known = true;
        if (arg.size() == name.size() + 1 && parsed.error.empty()) {
          parsed.error = name + " needs " + option.what;
        }
      }
    }
    // A switch has to match whole, so "--full=1" is reported as unknown.
    for (const Flag& flag : kFlags) {
      if (arg == flag.name) {
        parsed.options.*flag.member = true;
        known = true;
      }
    }
    if (!known && parsed.error.empty()) parsed.error = "unknown option '" + arg + "'";
  }
  // The arguments ran out while an option still waited, as with "--junit" at the very end.
  if (waiting && parsed.error.empty()) {
    parsed.error = std::string(waiting->name) + " needs " + waiting->what;
  }
  // Asking for the help or the version needs no map.
  const bool asksOnly = parsed.options.help || parsed.options.version;
  if (parsed.error.empty() && !asksOnly && parsed.options.maps.empty()) {
    parsed.error = "no map given";
  }
  return parsed;
}

std::string BatchUsage() {
  return "Usage: kilnmark-batch [options] MAP...\n"
         "Compiles each MAP in turn as Start does in Kilnmark, with the options of the\n"
         "kilnmark.INI in this program's folder. A MAP without a folder lies in that\n"
         "folder; \"castle\" stands for \"castle.map\".\n"
         "\n"
         "  --verbose           copy each tool's output to standard output as it comes\n"
         "  --view-leak         show a leak in the leak view, or without a display the\n"
         "                      trace in the text viewer\n"
         "  --stop-without-prt  stop a map when QBSP left no portal file\n"
         "  --game              start the game after each map, as RunQuakeAfter does\n"
         "  --no-wait           exit at once when another run compiles in this folder\n"
         "  --full              rebuild everything, even where only entities changed\n"
         "  --logs DIR          keep each map's stage logs as DIR/<map>/QBSP.txt,\n"
         "                      Light.txt and VIS.txt (<map>: its name without .map)\n"
         "  --junit FILE        write a JUnit XML report of the maps to FILE, a test\n"
         "                      case per map, for CI systems to show\n"
         "  --profile NAME      build with the options of the profile NAME (Fast, Normal,\n"
         "                      Final or one of your own); the settings file stays as it is\n"
         "  --help              show this help and exit\n"
         "  --version           show the version and exit\n"
         "\n"
         "At the end a table gives each map's outcome, seconds, warnings and errors.\n"
         "\n"
         "Exit status: 0 every map complete, 3 complete but some not VISed, 1 a map\n"
         "failed, 2 a usage or settings error, 4 the folder was busy (--no-wait),\n"
         "128 + N ended by signal N (130 SIGINT, 143 SIGTERM, 129 SIGHUP, 141 SIGPIPE).\n";
}

}  // namespace kiln
