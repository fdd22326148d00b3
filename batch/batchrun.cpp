// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/batchrun.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "app/run/buildrun.h"
#include "app/run/folderlock.h"
#include "batch/fixedanswers.h"
#include "batch/junitreport.h"
#include "batch/keptlogs.h"
#include "batch/mapresult.h"
#include "batch/options.h"
#include "batch/printview.h"
#include "batch/stopsignals.h"
#include "util/base/errors.h"
#include "util/base/intparse.h"
#include "util/base/paths.h"
#include "util/base/programpath.h"
#include "util/settings/keys.h"
#include "util/settings/profiles.h"

namespace kiln {

namespace {
// Written whole: a message may carry a NUL from a hand-damaged setting.
void SayLine(const std::string& text) {
  const std::string line = text + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

void SayError(const std::string& text) {
  SayLine("kilnmark-batch: " + text);
}

int UsageError(const std::string& reason) {
  SayError(reason);
  std::fputs(BatchUsage().c_str(), stderr);
  return kExitUsage;
}

// The settings that would stop every run, found before the first map.
std::string SettingsProblem() {
  // With VIS switched off its level is not examined, so an unreadable one does not stop the batch.
  if (!ReadFlag(keys::kRunVis)) return {};
  try {
    // The number is discarded; the call is made only to see whether the text converts.
    StrToInt(ReadKey(keys::kVISLevel));
  } catch (const ConvertError& error) {
    return "VISLevel: " + error.Message();
  }
  return {};
}

// The reports of the maps compiled so far, at every end once maps have run.
void Report(const BatchOptions& options, const std::vector<MapResult>& maps) {
  if (maps.empty()) return;
  std::fputs(("\n" + SummaryTable(maps)).c_str(), stdout);
  // Flushed so that the table is out before a possible error line on standard error.
  std::fflush(stdout);
  if (options.junitFile.empty()) return;
  if (const std::string error = WriteJunitReport(options.junitFile, maps); !error.empty()) {
    SayError("Can't write " + options.junitFile + ": " + error);
  }
}

// Folds one map's outcome into the exit status. A failure overrides everything and NotVised
// replaces only 0, so NotVised, Failed, NotVised gives 3, 1, 1. Taking the larger number would be
// wrong, as kExitNotVised is above kExitFailed.
int Worse(int status, MapOutcome outcome) {
  if (outcome == MapOutcome::Failed) return kExitFailed;
  if (outcome == MapOutcome::NotVised && status == 0) return kExitNotVised;
  return status;
}
}  // namespace

// Goes from options to settings, folder lock, maps and reports, in that order. Bad options, an
// unknown profile or an unreadable VIS level end it before the lock is taken, and a busy folder
// ends it before any map is built.
int RunBatch(int argc, char** argv) {
  const ParsedOptions parsed = ParseBatchOptions(std::vector<std::string>(argv + 1, argv + argc));
  const BatchOptions& options = parsed.options;
  if (!parsed.error.empty()) return UsageError(parsed.error);
  if (options.help) {
    std::fputs(BatchUsage().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::puts("kilnmark-batch " KILN_VERSION);
    return 0;
  }
  PrintView view(options.verbose, {options.viewLeak, options.stopWithoutPrt});
  // The handlers work with the view's stop object, so the view has to exist first.
  CatchStopSignals(view.Stop());

  // The settings, the logs and the tools are those of the kilnmark beside us.
  OverrideProgramPath(ProgramFolder() + "kilnmark");
  // The profile comes after the program path is set and before SettingsProblem(), so the check
  // reads the values the maps will be built with.
  if (!options.profile.empty()) {
    try {
      UseProfileWithoutStoring(options.profile);
    } catch (const ProfileError& error) {
      SayError(error.Message());
      return kExitUsage;
    }
  }
  if (const std::string problem = SettingsProblem(); !problem.empty()) return UsageError(problem);

  FixedAnswers answers(view);
  InstallDialogs(&answers);
  // Declared after answers and therefore destroyed before it: on every return the dialogs are
  // uninstalled while the object they point to still exists.
  struct Uninstall {
    ~Uninstall() { InstallDialogs(nullptr); }
  } uninstall;

  // One hold for all the maps, so no other run slips in between two of them.
  std::unique_ptr<FolderLock> lock;
  if (options.noWait) {
    lock = FolderLock::TryTake();
    if (!lock) {
      SayError("Another Kilnmark run is compiling in this folder.");
      return kExitBusy;
    }
  } else {
    lock = FolderLock::Take(
        [] {
          SayError("Another Kilnmark run is compiling in this folder; waiting until it ends.");
        },
        [] { return StopSignal() != 0; });
    // No lock here means the wait was given up because of a stop signal, so the status is made
    // from that signal's number.
    if (!lock) return ExitStatusForSignal(StopSignal());
  }

  RunOptions runOptions;
  runOptions.mayHandOffVis = false;
  runOptions.startGame = options.game;
  runOptions.fullBuild = options.full;
  int status = 0;
  std::vector<MapResult> results;
  KeptLogs kept(options.logsDir);
  for (const std::string& arg : options.maps) {
    if (StopSignal() != 0) break;
    view.BeginMap(MapNameFromArgument(arg));
    // A steady clock keeps the duration right when the system time is changed during a build.
    const auto started = std::chrono::steady_clock::now();
    try {
      RunBuild(view, runOptions);
    } catch (const ConvertError& error) {
      // A setting changed to something unreadable while we ran.
      return UsageError(error.Message());
    } catch (const std::exception& error) {
      // Such an error does not end the batch: the map is still recorded with the view's outcome,
      // and the loop goes on unless that outcome is Aborted.
      SayLine(view.MapName() + ": " + ErrorMessage(error));
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    results.push_back(
        {view.MapName(), view.Outcome(), view.Status(), took.count(), view.Reports()});
    if (!options.logsDir.empty()) {
      // Logs that could not be kept are told to the user but leave the exit status as it is.
      if (const std::string error = kept.Keep(view.MapName(), view.Reports()); !error.empty()) {
        SayLine(view.MapName() + ": " + error);
      }
    }
    // The aborted map is already in results, so the reports list it, but it does not change status
    // and no further map is started.
    if (view.Outcome() == MapOutcome::Aborted) break;
    status = Worse(status, view.Outcome());
  }
  Report(options, results);
  // Checked after the reports are written, so a stopped batch still reports its maps; the signal's
  // status then takes precedence over theirs.
  if (StopSignal() != 0) return ExitStatusForSignal(StopSignal());
  return status;
}

}  // namespace kiln
