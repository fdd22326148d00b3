// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A stage log read while its tool still writes it, read as a terminal would
// show it, as a whole log is once loaded.
//
// The decoding is the same whatever the reads' lengths: UTF-8 up to the first
// byte no UTF-8 text holds, Latin-1 from that byte on. A whole loaded log
// decides its encoding for the whole file instead, so a log with such a byte
// late in it shows its earlier non-ASCII characters differently here until
// the loaded window takes over; a log that is UTF-8 throughout, or plain
// ASCII, shows alike.
#include <QStringDecoder>
#include <string>
#include <string_view>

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
  TerminalText TakeLines() { return stream_.TakeLines(); }
  TerminalText OpenLine() const { return stream_.OpenLine(); }

 private:
  Rgb background_;
  // Handed whole characters only: the bytes of one that the end of a read
  // cut off are held until the next read.
  QStringDecoder utf8_;
  std::string held_;
  bool latin1_ = false;
  TerminalStream stream_;
  bool restarted_ = false;
};

}  // namespace kiln
