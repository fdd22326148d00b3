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

class KilnmarkProcess {
 public:
  // Copies the binary into dir (with its final "/") and prepares a fixture
  // HOME and XDG folders outside it.
  explicit KilnmarkProcess(const std::string& dir);
  ~KilnmarkProcess();
  KilnmarkProcess(const KilnmarkProcess&) = delete;
  KilnmarkProcess& operator=(const KilnmarkProcess&) = delete;

  // Answers for message boxes ("Ok", "Yes", "No") and modal dialogs
  // ("Accept", "Reject", "Accept progstartcomp=1 quakepath=/x"), in order.
  void SetAnswers(const std::vector<std::string>& answers);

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
  std::string SettingsText() const;

 private:
  std::string dir_;
  std::string fixture_;
  std::string home_;
  std::string script_;
  pid_t pid_ = -1;
};

}  // namespace kiln::test
