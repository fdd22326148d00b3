// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/face/dialogs.h"

#include <cstdio>
#include <string>

namespace kiln {

namespace {
// Stands in when nothing is installed. AskText is inherited, so it too answers as if cancelled.
class StderrDialogs final : public Dialogs {
 public:
  MsgResult Message(const MessageRequest& request) override {
    // Written whole: printf's %s would stop at a NUL byte in the text.
    const std::string line = request.title + ": " + request.text + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    // A question gets No, so a run without a user never agrees to anything.
    return request.buttons == MsgButtons::YesNo ? MsgResult::No : MsgResult::Ok;
  }
  std::optional<ChooserResult> ChooseFile(const ChooserRequest&) override { return std::nullopt; }
};

// Returns a reference to the pointer itself, so InstallDialogs can assign through it. The object
// is not owned: whoever installs it must keep it alive until another one or nullptr replaces it.
Dialogs*& Installed() {
  static Dialogs* dialogs = nullptr;
  return dialogs;
}
}  // namespace

void InstallDialogs(Dialogs* dialogs) {
  Installed() = dialogs;
}

Dialogs& CurrentDialogs() {
  static StderrDialogs fallback;
  // Looked up anew for each box, so an installation takes effect from the next call.
  return Installed() ? *Installed() : fallback;
}

void ShowNotice(const std::string& text) {
  CurrentDialogs().Message({kApplicationTitle, text, MsgIcon::None, MsgButtons::Ok});
}

MsgResult ShowErrorBox(const std::string& text, MsgButtons buttons) {
  return CurrentDialogs().Message({"Error", text, MsgIcon::Error, buttons});
}

MsgResult ShowConfirm(const std::string& text) {
  return CurrentDialogs().Message({"Confirm", text, MsgIcon::Question, MsgButtons::YesNo});
}

void ShowDefaultReport(const std::string& message) {
  // The period is added here: "Disk full" is shown as "Disk full."
  CurrentDialogs().Message({kApplicationTitle, message + ".", MsgIcon::Stop, MsgButtons::Ok});
}

void ShowApplicationError(const std::string& message) {
  CurrentDialogs().Message({"Application Error", message, MsgIcon::Stop, MsgButtons::Ok});
}

std::optional<ChooserResult> ChooseFile(const ChooserRequest& request) {
  return CurrentDialogs().ChooseFile(request);
}

std::optional<std::string> AskText(const TextRequest& request) {
  return CurrentDialogs().AskText(request);
}

}  // namespace kiln
