// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The run's questions answered without a user: notices and errors go to
// standard error in the run's own words, each question gets its fixed answer.
#include "batch/printview.h"
#include "util/face/dialogs.h"

namespace kiln {

struct FixedAnswerChoices {
  bool viewLeak = false;        // Yes to the leak question (opens the viewer)
  bool stopWithoutPrt = false;  // No to going on without a portal file
};

class FixedAnswers final : public Dialogs {
 public:
  FixedAnswers(PrintView& view, FixedAnswerChoices choices) : view_(view), choices_(choices) {}

  MsgResult Message(const MessageRequest& request) override;
  // Nothing is ever chosen at a terminal.
  std::optional<ChooserResult> ChooseFile(const ChooserRequest&) override { return std::nullopt; }

 private:
  PrintView& view_;
  FixedAnswerChoices choices_;
};

}  // namespace kiln
