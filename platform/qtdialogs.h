// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Message boxes and file choosers for a person, on Qt widgets.
#include <QString>
#include <string>

#include "util/face/dialogs.h"

namespace kiln {

class QtDialogs final : public Dialogs {
 public:
  MsgResult Message(const MessageRequest& request) override;
  std::optional<ChooserResult> ChooseFile(const ChooserRequest& request) override;
  std::optional<std::string> AskText(const TextRequest& request) override;
};

// A message's text as a box shows it: a NUL byte, which a label would swallow
// with nothing to see, becomes the symbol for it (U+2400), and the text goes on.
QString ShownText(const std::string& text);

// The Qt name filter for one entry: "3D MAPs (*.map)"; "*.*" means every file.
QString QtNameFilter(const FileFilter& filter);

}  // namespace kiln
