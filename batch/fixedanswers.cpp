// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/fixedanswers.h"

namespace kiln {

MsgResult FixedAnswers::Message(const MessageRequest& request) {
  // The run asks its questions of the face; any other that comes is
  // declined.
  const bool asks = request.buttons == MsgButtons::YesNo;
  view_.PrintBox(request.title, request.text + (asks ? " No" : ""));
  return asks ? MsgResult::No : MsgResult::Ok;
}

}  // namespace kiln
