// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/commandcases.h"

#include <filesystem>

#include "util/base/paths.h"

namespace kiln::test {

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::size_t start = 0;
  while ((start = line.find_first_not_of(' ', start)) != std::string::npos) {
    const std::size_t end = line.find(' ', start);
    words.push_back(line.substr(start, end - start));
    start = end;
  }
  return words;
}

const std::vector<CommandCase>& CommandCases() {
  // Built on the first call and kept until the program ends, so references into it stay valid. The
  // two blanks in "qbsp  castle.map" are deliberate: the options slot between them is empty, and
  // with "-x" set it reads "qbsp -x castle.map". Switches follow the options in a fixed order,
  // whatever the order of the settings.
  static const std::vector<CommandCase> cases = {
      {"defaults", {}, "castle.map", {"qbsp  castle.map", "light  castle.map", "vis  castle.map"}},
      {"options",
       {{"QBSPComLine", "-wadpath /q"}, {"LightOptions", "-soft"}, {"VISOptions", "-v"}},
       "castle.map",
       {"qbsp -wadpath /q castle.map", "light -soft castle.map", "vis -v castle.map"}},
      {"entities only",
       {{"QBSPEntOnly", "True"}},
       "castle",
       {"qbsp  -onlyents castle", "light  castle", "vis  castle"}},
      {"verbose",
       {{"QBSPVerbose", "True"}},
       "castle",
       {"qbsp  -verbose castle", "light  castle", "vis  castle"}},
      {"QBSP switches with options",
       {{"QBSPEntOnly", "True"}, {"QBSPVerbose", "True"}, {"QBSPComLine", "-x"}},
       "castle",
       {"qbsp -x -onlyents -verbose castle", "light  castle", "vis  castle"}},
      {"a flag that is not exactly True",
       {{"QBSPVerbose", "true"}, {"LightExtra", "1"}},
       "castle",
       {"qbsp  castle", "light  castle", "vis  castle"}},
      {"extra light",
       {{"LightExtra", "True"}},
       "castle",
       {"qbsp  castle", "light  -extra castle", "vis  castle"}},
      {"fast VIS",
       {{"FastVIS", "True"}},
       "castle",
       {"qbsp  castle", "light  castle", "vis  -fast castle"}},
      {"level 0", {{"VISLevel", "0"}}, "castle", {"qbsp  castle", "light  castle", "vis  castle"}},
      {"level -1",
       {{"VISLevel", "-1"}},
       "castle",
       {"qbsp  castle", "light  castle", "vis  castle"}},
      {"level 3 after fast",
       {{"VISLevel", "3"}, {"FastVIS", "True"}, {"VISOptions", "-v"}},
       "castle",
       {"qbsp  castle", "light  castle", "vis -v -fast -level 3 castle"}},
      {"level 4",
       {{"VISLevel", "4"}},
       "castle",
       {"qbsp  castle", "light  castle", "vis  -level 4 castle"}},
      {"an empty map: QBSP only, its checks find no level", {}, "", {"qbsp  "}},
      {"a QBSP of its own name, found in the program folder",
       {{"QBSPExecutable", "myqbsp"}, {"QBSPVerbose", "True"}},
       "castle.map",
       {"myqbsp  -verbose castle.map", "light  castle.map", "vis  castle.map"},
       "myqbsp"},
      {"a QBSP by full path, options and all",
       {{"QBSPExecutable", "%DIR%tools/qbsp-2"}, {"QBSPComLine", "-x"}},
       "castle.map",
       {"%DIR%tools/qbsp-2 -x castle.map", "light  castle.map", "vis  castle.map"},
       "tools/qbsp-2"},
  };
  return cases;
}

void InstallCaseTools(const CommandCase& c, const std::string& dir) {
  std::map<std::string, std::string> control = {{"qbsp.create", "bsp,prt"}};
  if (!c.extraTool.empty()) {
    const std::string toolDir = dir + ExtractFilePath(c.extraTool);
    const std::string toolName = ExtractFileName(c.extraTool);
    // Added before either control file is written, so both folders get the same entries, the
    // further tool's included.
    control[toolName + ".create"] = "bsp,prt";
    std::filesystem::create_directories(toolDir);
    InstallStandin(toolDir, {toolName});
    WriteStandinControl(toolDir, control);
  }
  WriteStandinControl(dir, control);
}

std::vector<StandinCall> CaseToolCalls(const CommandCase& c, const std::string& dir) {
  // A tool in another folder records its calls there; QBSP runs first.
  std::vector<StandinCall> calls;
  // A bare name such as "myqbsp" has no folder part, so its calls are already in dir; reading them
  // here as well would list them twice.
  if (!ExtractFilePath(c.extraTool).empty()) {
    calls = ReadStandinCalls(dir + ExtractFilePath(c.extraTool));
  }
  for (const auto& call : ReadStandinCalls(dir)) calls.push_back(call);
  return calls;
}

std::string WithFolder(std::string text, const std::string& folder, const std::string& mark) {
  // Each pass searches from the start again, so folder must not contain mark and mark must not be
  // empty, or the loop would not end. With folder "/t/", "%DIR%tools/qbsp-2 -x" becomes
  // "/t/tools/qbsp-2 -x".
  for (std::size_t at; (at = text.find(mark)) != std::string::npos;) {
    text.replace(at, mark.size(), folder);
  }
  return text;
}

}  // namespace kiln::test
