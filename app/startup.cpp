// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/startup.h"

#include <QApplication>
#include <QDialog>
#include <QWidget>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/mainunit.h"
#include "app/signals.h"
#include "platform/application.h"
#include "platform/qtdialogs.h"
#include "prefs/prefsio.h"
#include "prefs/prefsunit.h"
#include "util/base/errors.h"
#include "util/base/files.h"
#include "util/base/paths.h"
#include "util/base/programpath.h"
#include "util/base/workingdirectory.h"
#include "util/face/dialogs.h"
#include "util/settings/keys.h"
#include "util/settings/settings.h"

namespace kiln {

namespace {

// The first run: the options are asked for before anything else. True when
// the user confirmed them (and so created the settings file).
bool RunFirstRunDialog(QWidget* owner) {
  auto dialog = std::make_unique<Tprefs>(owner);
  // What can be found needs no typing; nothing found leaves the designed values.
  FindAndFill(*dialog);
  if (dialog->exec() != QDialog::Accepted) return false;
  SavePreferences(*dialog);
  return true;
}

// Fills the map field and starts a build at once when the user asked for it.
void PrepareOrdinaryStart(Tmain& main, const std::vector<std::string>& args) {
  const std::string map =
      args.size() > 1 ? MapNameFromArgument(args[1]) : ReadKey(keys::kCurrentMap);
  main.SetMapName(map);
  if (!ReadFlag(keys::kProgStartComp)) return;
  const std::string current = main.MapName();
  if (FileExists(current)) {
    main.startbtnClick();
  } else {
    ShowNotice("Can't find MAP: " + current);
  }
}

// The main window's shutdown step; a settings file that cannot be written
// is told to the user, and the program ends all the same. Ending on a
// signal (the session logging out, a kill), nobody may be there to answer
// a box: standard error alone tells it.
void StoreOnShutdown(Tmain& main, bool endingOnSignal) {
  try {
    main.FormDestroy();
  } catch (const std::exception& error) {
    const std::string message = ErrorMessage(error);
    const std::string line = "Kilnmark: " + message + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    if (!endingOnSignal) ShowDefaultReport(message);
  }
}

void Call(const std::function<void()>& hook) {
  if (hook) hook();
}

}  // namespace

int RunKilnmark(int argc, char** argv, const StartupHooks& hooks) {
  // Before anything else: the binary's file may be replaced while it runs.
  ResolveProgramPath();
  // Taken before Qt removes its own options, so a map named like one stays the map.
  const std::vector<std::string> args(argv, argv + argc);
  KilnApplication app(argc, argv);
  QtDialogs qtDialogs;
  InstallDialogs(&qtDialogs);
  Call(hooks.applicationMade);

  try {
    SetWorkingDirectory(ProgramFolder());
  } catch (const std::exception& error) {
    ShowApplicationError(ErrorMessage(error));
    return 1;
  }
  // Closing the main window ends the program even while output windows are open.
  QApplication::setQuitOnLastWindowClosed(false);

  int exitCode = 0;
  std::unique_ptr<Tmain> main;
  bool endingOnSignal = false;
  try {
    main = std::make_unique<Tmain>();
    WatchTerminationSignals(main.get(), [&main, &endingOnSignal] {
      endingOnSignal = true;
      CloseForSignal(*main);
    });
    main->show();
    Call(hooks.mainShown);
    bool goOn = true;
    if (!SettingsFileExists()) {
      goOn = RunFirstRunDialog(main.get());
    } else {
      PrepareOrdinaryStart(*main, args);
    }
    if (goOn && !main->WasClosed()) {
      Call(hooks.eventLoop);
      QApplication::exec();
    }
  } catch (const std::exception& error) {
    ShowApplicationError(ErrorMessage(error));
    exitCode = 1;
  }
  if (main) StoreOnShutdown(*main, endingOnSignal);
  main.reset();
  InstallDialogs(nullptr);
  return exitCode;
}

}  // namespace kiln
