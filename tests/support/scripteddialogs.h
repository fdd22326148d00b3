// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Answers the program's message boxes and file choosers without a person and
// records what was shown. Installed for as long as it lives.
#include <deque>
#include <functional>
#include <iosfwd>
#include <optional>
#include <vector>

#include "util/face/dialogs.h"

namespace kiln::test {

class ScriptedDialogs final : public Dialogs {
 public:
  ScriptedDialogs();
  ~ScriptedDialogs() override;

  MsgResult Message(const MessageRequest& request) override;
  std::optional<ChooserResult> ChooseFile(const ChooserRequest& request) override;
  std::optional<std::string> AskText(const TextRequest& request) override;

  // Answers for the next message boxes, in order; once used up, an OK box is
  // answered Ok and a Yes/No box is answered by fallbackAnswer.
  void QueueAnswer(MsgResult answer) { answers_.push_back(answer); }
  MsgResult fallbackAnswer = MsgResult::Yes;
  // Answers for the next choosers (nullopt: cancelled); none queued cancels.
  void QueueChoice(std::optional<ChooserResult> choice) { choices_.push_back(choice); }
  // Answers for the next text questions (nullopt: cancelled); none queued cancels.
  void QueueText(std::optional<std::string> text) { texts_.push_back(std::move(text)); }
  // Runs while a message box is "open", e.g. to check state at that moment.
  std::function<void(const MessageRequest&)> onMessage;

  std::vector<MessageRequest> messages;
  std::vector<ChooserRequest> choosers;
  std::vector<TextRequest> textRequests;

 private:
  std::deque<MsgResult> answers_;
  std::deque<std::optional<ChooserResult>> choices_;
  std::deque<std::optional<std::string>> texts_;
};

// The error box of a failed copy, "Unable to copy file! ".
MessageRequest CopyErrorBox(const std::string& source, const std::string& destination);

}  // namespace kiln::test

namespace kiln {
// How a failed check shows a message box: its title, text, icon and buttons.
void PrintTo(const MessageRequest& request, std::ostream* out);
}  // namespace kiln
