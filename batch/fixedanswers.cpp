// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/fixedanswers.h"

#include <cstdio>
#include <string>

#include "app/run/gamedata.h"
#include "app/run/resultchecks.h"

namespace kiln {

namespace {
bool IsLeakQuestion(const std::string& text) {
  return text == kLeakQuestion || text == kLeakWithLevelQuestion;
}

MsgResult Answer(const MessageRequest& request, const FixedAnswerChoices& choices) {
  if (request.buttons != MsgButtons::YesNo) return MsgResult::Ok;
  if (IsLeakQuestion(request.text)) return choices.viewLeak ? MsgResult::Yes : MsgResult::No;
  if (request.text == kNoPortalQuestion) {
    return choices.stopWithoutPrt ? MsgResult::No : MsgResult::Yes;
  }
  // The mod was chosen in the options; there is nobody to ask again.
  if (IsModFolderQuestion(request.text)) return MsgResult::Yes;
  return MsgResult::No;
}
}  // namespace

MsgResult FixedAnswers::Message(const MessageRequest& request) {
  const MsgResult answer = Answer(request, choices_);
  // The notice box's title is the program's name, which says nothing here.
  std::string line = view_.MapName().empty() ? "kilnmark-batch: " : view_.MapName() + ": ";
  if (request.title != kApplicationTitle) line += request.title + ": ";
  line += request.text;
  if (request.buttons == MsgButtons::YesNo) line += answer == MsgResult::Yes ? " Yes" : " No";
  line += "\n";
  view_.ClearPercentLine();
  std::fputs(line.c_str(), stderr);

  if (request.icon == MsgIcon::Error || request.icon == MsgIcon::Stop) view_.MarkFailed();
  if (IsLeakQuestion(request.text)) {
    view_.PrintLine("Leak trace: " + LeakTracePath(view_.MapName()));
  }
  return answer;
}

}  // namespace kiln
