// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/process/tooloutput.h"

#include "util/base/files.h"
#include "util/process/process.h"

namespace kiln {

ToolOutputFile::ToolOutputFile(const std::string& path) : fd_(CreateNewFile(path, &error_)) {}

ToolOutputFile::~ToolOutputFile() {
  Close();
}

void ToolOutputFile::Designate() {
  // After a failed open the earlier designation stays in place.
  if (IsOpen()) SetStdOutput(fd_.Get());
}

bool ToolOutputFile::Write(const std::string& text) {
  return IsOpen() && WriteFully(fd_.Get(), text.data(), text.size());
}

void ToolOutputFile::Close() {
  // Release gives up ownership first, so the descriptor is closed once, here, and not again when
  // fd_ is destroyed.
  CloseStdOutputFile(fd_.Release());
}

}  // namespace kiln
