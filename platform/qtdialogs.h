#pragma once
// Message boxes and file choosers for a person, on Qt widgets.
#include <QString>

#include "util/dialogs.h"

namespace kiln {

class QtDialogs final : public Dialogs {
 public:
  MsgResult Message(const MessageRequest& request) override;
  std::optional<ChooserResult> ChooseFile(const ChooserRequest& request) override;
};

// The Qt name filter for one entry: "3D MAPs (*.map)"; "*.*" means every file.
QString QtNameFilter(const FileFilter& filter);

}  // namespace kiln
