// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The run's boxes without a user: each goes to standard error in the run's
// own words, and is closed at once.
#include "batch/printview.h"
#include "util/face/dialogs.h"

namespace kiln {

class FixedAnswers final : public Dialogs {
 public:
  explicit FixedAnswers(PrintView& view) : view_(view) {}

  MsgResult Message(const MessageRequest& request) override;
  // Nothing is ever chosen at a terminal.
  std::optional<ChooserResult> ChooseFile(const ChooserRequest&) override { return std::nullopt; }

 private:
  PrintView& view_;
};

}  // namespace kiln
