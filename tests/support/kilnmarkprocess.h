// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs the real kilnmark binary from a temporary program folder on Qt's
// offscreen platform, answering its boxes and dialogs through the autopilot.
#include <sys/types.h>

#include <string>
#include <vector>

namespace kiln::test {

struct Exit {
  bool exited = false;  // false: killed by a signal, or still running at the time-out
  int code = -1;
};

// Waits until the child pid has ended, killing it at the time-out; pid is
// -1 afterwards.
Exit WaitForExit(pid_t& pid, int timeoutMs);

class KilnmarkProcess {
 public:
  // Which program runs: a copy of the built binary put into dir under the
  // program's name, or the program that is there already (an unpacked package).
  enum class Binary { CopyBuilt, InFolder };
  // Prepares a fixture HOME and XDG folders outside dir (with its final "/").
  explicit KilnmarkProcess(const std::string& dir, Binary binary = Binary::CopyBuilt,
                           const std::string& program = "kilnmark");
  ~KilnmarkProcess();
  KilnmarkProcess(const KilnmarkProcess&) = delete;
  KilnmarkProcess& operator=(const KilnmarkProcess&) = delete;

  // Answers for message boxes ("Ok", "Yes", "No"), modal dialogs ("Accept",
  // "Reject", "Accept progstartcomp=1 quakepath=/x", "Stay" to leave one
  // open) and the real file chooser ("Choose /x/castle.map", "Cancel"), in order.
  void SetAnswers(const std::vector<std::string>& answers);
  // Hands the running program a command ("click browsebtn"); false when it
  // cannot be handed over.
  bool Command(const std::string& command);

  // Sets one variable of the environment Kilnmark starts with, in place of
  // the fixture's own (QT_QPA_PLATFORM, XDG_RUNTIME_DIR...).
  void SetEnv(const std::string& name, const std::string& value);
  // From the next start on, Kilnmark's standard error goes to a file; its text.
  void CaptureStderr();
  std::string Stderr() const;

  void Start(const std::vector<std::string>& args = {});
  // Waits for the autopilot to record a line that contains the text.
  bool WaitForLog(const std::string& text, int timeoutMs = 20000);
  void Signal(int signo);
  Exit Wait(int timeoutMs = 30000);
  // Start, wait for the event loop, SIGTERM, wait.
  Exit RunToEventLoopAndClose(const std::vector<std::string>& args = {});

  // Every line the autopilot wrote: "message\tTITLE\tICON\tTEXT\tANSWER",
  // "dialog\tTITLE\tANSWER", "chooser\tTITLE", "note\tWHAT".
  std::vector<std::string> Log() const;
  std::vector<std::string> Messages() const;  // the message lines only
  const std::string& Home() const { return home_; }
  // The folders of the fixture Kilnmark is given: HOME, the XDG folders and TMPDIR.
  std::vector<std::string> FixtureFolders() const;
  pid_t Pid() const { return pid_; }
  std::string SettingsText() const;

 private:
  std::string dir_;
  std::string program_;
  std::string fixture_;
  std::string home_;
  std::string script_;
  std::string commands_;          // the named pipe the autopilot reads commands from
  std::vector<std::string> env_;  // "NAME=value", over the fixture's own
  bool captureStderr_ = false;
  pid_t pid_ = -1;
};

}  // namespace kiln::test
