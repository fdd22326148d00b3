// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The warnings and errors a compile tool reports in its log. They are read
// from the text as a terminal shows it (RenderTerminal), so colour codes and
// percent lines rewritten over a warning do not hide it.
//
// A warning is a line that starts with "WARNING" (today's "WARNING: ...", the
// older "*** WARNING 02: ...") or names it after a prefix such as
// "addArchive: WARNING: ..."; an error is the same with "ERROR", or the
// message under a "************ ERROR ************" banner.
#include <QString>
#include <QStringView>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kiln {

enum class ProblemKind { Warning, Error };

struct Problem {
  ProblemKind kind = ProblemKind::Warning;
  QString text;        // the line, without its leading and trailing blanks
  qsizetype line = 0;  // where it lies in the text, counted from 0
  // The line of the map the text names ("e3m4.map[line 7113]", "Line 345:").
  std::optional<int> mapLine;
  bool operator==(const Problem&) const = default;
};

struct ProblemCounts {
  int warnings = 0;
  int errors = 0;
  ProblemCounts& operator+=(const ProblemCounts& other) {
    warnings += other.warnings;
    errors += other.errors;
    return *this;
  }
  bool Any() const { return warnings > 0 || errors > 0; }
  bool operator==(const ProblemCounts&) const = default;
};

// Reads a text that comes a piece at a time for its warnings and errors.
class ProblemReader {
 public:
  // The next lines; a piece after the last '\n' waits for the rest of its line.
  void Lines(QStringView lines);
  // The end of the text: its last line, which no '\n' ended (may be empty).
  void Finish(QStringView lastLine);
  const std::vector<Problem>& Problems() const { return problems_; }
  // The lines of the problems and of the error banners above them, in order.
  const std::vector<qsizetype>& MarkedLines() const { return lines_; }

 private:
  void Line(QStringView line);
  void Add(ProblemKind kind, qsizetype number, QStringView line);

  qsizetype number_ = 0;
  QString held_;
  std::optional<std::pair<qsizetype, QString>> banner_;  // with no message yet
  std::vector<Problem> problems_;
  std::vector<qsizetype> lines_;
};

// Every warning and error of a text whose lines are joined by '\n'.
std::vector<Problem> FindProblems(QStringView text);
// Those of a stage log read as a terminal shows it; nothing when it cannot
// be read or is too big for an output window (kMaxLogBytes). (Read as it grows, each line
// in its own encoding, as a loaded log's.)
std::optional<std::vector<Problem>> ReadLogProblems(const std::string& path);
// The lines of FindProblems, and the lines of the error banners above them:
// what a view that shows warnings and errors only keeps.
std::vector<qsizetype> ProblemLines(QStringView text);
// The map line a text names, if any.
std::optional<int> NamedMapLine(QStringView text);

ProblemCounts CountProblems(const std::vector<Problem>& problems);
// "1 warning", "30 warnings".
std::string CountText(int count, const char* singular);
// "30 warnings, 0 errors".
std::string ProblemCountsText(const ProblemCounts& counts);

// The same problem reported again and again (the same missing texture on
// every face) shows once, with how often; rows keep the order of the first
// of each.
struct FoldedProblem {
  Problem first;
  int count = 1;
};
std::vector<FoldedProblem> FoldProblems(const std::vector<Problem>& problems);

}  // namespace kiln
