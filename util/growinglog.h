#pragma once
// A stage log read while its tool still writes it, shown as a whole log is
// shown once loaded: decoded alike, and read as a terminal would show it.
#include <QStringDecoder>
#include <string_view>

#include "util/logfollower.h"
#include "util/terminaltext.h"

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
  // What changed since the last take.
  Shown Take();

 private:
  Rgb background_;
  // UTF-8 while the log is; from its first byte that is not, Latin-1 (as a
  // whole log is read), so every byte still shows.
  QStringDecoder utf8_;
  bool latin1_ = false;
  TerminalStream stream_;
  bool restarted_ = false;
};

}  // namespace kiln
