// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/run/questionbox.h"

#include "util/face/dialogs.h"

namespace kiln {

// Sends the two leak questions to an error box with Yes and No and the other two to a
// confirmation. The answer starts as No, so a kind outside the switch is declined.
Answer AskInBox(const Question& question) {
  MsgResult answer = MsgResult::No;
  switch (question.kind) {
    case QuestionKind::Leak:
    case QuestionKind::LeakWithLevel:
      answer = ShowErrorBox(question.text, MsgButtons::YesNo);
      break;
    case QuestionKind::NoPortal:
    case QuestionKind::MakeModFolder:
      answer = ShowConfirm(question.text);
      break;
  }
  return answer == MsgResult::No ? Answer::No : Answer::Yes;
}

}  // namespace kiln
