// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/scripteddialogs.h"

#include <ostream>

namespace kiln::test {

// Takes the place of the program's dialogs while a test runs. The constructor installs the object
// and the destructor installs null rather than an earlier one, so it has to outlive the code that
// opens dialogs through it. Each request is recorded first and then answered from the front of the
// queue for its kind; an empty queue gives a fixed reply or a cancel.
ScriptedDialogs::ScriptedDialogs() {
  InstallDialogs(this);
}
ScriptedDialogs::~ScriptedDialogs() {
  InstallDialogs(nullptr);
}

MsgResult ScriptedDialogs::Message(const MessageRequest& request) {
  messages.push_back(request);
  if (onMessage) onMessage(request);
  // The queue is looked at after onMessage has run, so an answer queued by that callback can
  // already serve this box.
  if (!answers_.empty()) {
    const MsgResult answer = answers_.front();
    answers_.pop_front();
    return answer;
  }
  return request.buttons == MsgButtons::YesNo ? fallbackAnswer : MsgResult::Ok;
}

std::optional<ChooserResult> ScriptedDialogs::ChooseFile(const ChooserRequest& request) {
  choosers.push_back(request);
  if (choices_.empty()) return std::nullopt;
  auto choice = choices_.front();
  // A queued nullopt is used up like a file, so a cancel can stand between two picks.
  choices_.pop_front();
  return choice;
}

std::optional<std::string> ScriptedDialogs::AskText(const TextRequest& request) {
  textRequests.push_back(request);
  if (texts_.empty()) return std::nullopt;
  auto text = texts_.front();
  texts_.pop_front();
  return text;
}

MessageRequest CopyErrorBox(const std::string& source, const std::string& destination) {
  return {"Error", "Unable to copy file! \"\r\nFrom: " + source + "\r\nTo:   " + destination,
          MsgIcon::Error, MsgButtons::Ok};
}

}  // namespace kiln::test

namespace kiln {

void PrintTo(const MessageRequest& request, std::ostream* out) {
  // Indexed by the number of the icon, so the order must follow MsgIcon.
  static const char* const icons[] = {"None", "Error", "Question", "Stop"};
  *out << "{\"" << request.title << "\", \"" << request.text << "\", "
       << icons[static_cast<int>(request.icon)] << ", "
       << (request.buttons == MsgButtons::Ok ? "Ok" : "YesNo") << "}";
}

}  // namespace kiln
