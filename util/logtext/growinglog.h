// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A stage log read while its tool still writes it, read as a terminal would
// show it, as a whole log is once loaded.
//
// Each line is decoded as a loaded log's is (see LogEncoding), whatever the
// reads' lengths: a line is decoded once its line feed has come; until then
// the line still being written shows as UTF-8 while it is valid UTF-8 so far,
// and as Latin-1 from the moment it is not.
#include <string>
#include <string_view>
#include <vector>

#include "util/logtext/logfollower.h"
#include "util/logtext/terminaltext.h"

namespace kiln {

class GrowingLogText : public LogReader {
 public:
  explicit GrowingLogText(Rgb background);

  void Read(std::string_view bytes) override;
  void Restart() override;

  struct Shown {
    bool restarted = false;  // the log started over: what was shown goes
    TerminalText lines;      // lines ended since the last take
    TerminalText openLine;   // the line still being written, as it is now
  };
  // What changed since the last take. A character the last read cut off is
  // not shown until its rest has been read.
  Shown Take();
  // The lines ended since the last take alone, for a reader of whole lines:
  // the open line is not copied at every read.
  TerminalText TakeLines();
  TerminalText OpenLine() const;

 private:
  void EndLine();

  Rgb background_;
  // Fed whole lines only, so the line still being written can be read anew
  // in its encoding of the moment.
  TerminalStream stream_;
  std::string openLine_;      // its bytes so far
  qsizetype linesEnded_ = 0;  // since the last take
  std::vector<qsizetype> latin1Lines_;
  bool restarted_ = false;
};

}  // namespace kiln
