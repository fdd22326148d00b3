// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/logtext/problems.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <string_view>
#include <utility>

#include "util/logtext/growinglog.h"
#include "util/logtext/logtext.h"

namespace kiln {

namespace {
constexpr QStringView kWarning = u"WARNING";
constexpr QStringView kError = u"ERROR";
// A prefix is a few words, each ending in ':' ("addArchive:",
// "e3m4.map[line 7113]:"); more than this is a sentence that happens to
// hold the word.
constexpr int kMostPrefixWords = 3;

bool IsDigit(QChar c) {
  return c >= u'0' && c <= u'9';
}

bool IsBlank(QChar c) {
  return c == u' ' || c == u'\t';
}

// Digits from at; their value, and at moved past them. Nothing when there
// are none (or too many to be a line number).
std::optional<int> ReadNumber(QStringView text, qsizetype& at) {
  const qsizetype from = at;
  int value = 0;
  while (at < text.size() && IsDigit(text[at]) && at - from < 9) {
    value = value * 10 + (text[at].unicode() - u'0');
    ++at;
  }
  if (at == from) return std::nullopt;
  return value;
}

// The keyword at the start of rest, followed by ':' or by a number and ':'
// ("WARNING 02:").
bool KeywordAt(QStringView rest, QStringView keyword) {
  if (!rest.startsWith(keyword)) return false;
  qsizetype at = keyword.size();
  if (at < rest.size() && rest[at] == u' ' && at + 1 < rest.size() && IsDigit(rest[at + 1])) {
    ++at;
    ReadNumber(rest, at);
  }
  return at < rest.size() && rest[at] == u':';
}

// The prefix word that starts rest: its length with the ':' and the blank
// after it, or 0 when rest does not start with one. Blanks inside brackets
// belong to the word ("[line 7113]").
qsizetype PrefixWord(QStringView rest) {
  int depth = 0;
  for (qsizetype i = 0; i < rest.size(); ++i) {
    const QChar c = rest[i];
    if (c == u'[') ++depth;
    if (c == u']' && depth > 0) --depth;
    if (depth > 0) continue;
    if (IsBlank(c)) return 0;
    if (c == u':') {
      if (i == 0 || i + 1 >= rest.size() || rest[i + 1] != u' ') return 0;
      return i + 2;
    }
  }
  return 0;
}

QStringView Trimmed(QStringView line) {
  qsizetype from = 0;
  qsizetype to = line.size();
  while (from < to && IsBlank(line[from])) ++from;
  while (to > from && (IsBlank(line[to - 1]) || line[to - 1] == u'\r')) --to;
  return line.sliced(from, to - from);
}

// "*** ERROR ***" and its longer forms: the banner above an error's message.
bool IsErrorBanner(QStringView line) {
  const QStringView trimmed = Trimmed(line);
  if (!trimmed.startsWith(u"***") || !trimmed.endsWith(u"***")) return false;
  QStringView inner = trimmed;
  while (inner.startsWith(u'*')) inner = inner.sliced(1);
  while (inner.endsWith(u'*')) inner.chop(1);
  return Trimmed(inner) == kError;
}

// A log is read for its problems this much at a time.
constexpr qint64 kPieceBytes = qint64{1} << 20;

// What a single line is, read on its own (a banner's message needs the line
// before it, so only the reader finds those).
std::optional<ProblemKind> ProblemLineKind(QStringView line) {
  // Most lines hold neither word: one search each settles them.
  const bool warning = line.contains(kWarning);
  if (!warning && !line.contains(kError)) return std::nullopt;
  QStringView rest = Trimmed(line);
  if (rest.startsWith(u"*** ")) rest = rest.sliced(4);
  for (int words = 0;; ++words) {
    if (warning && KeywordAt(rest, kWarning)) return ProblemKind::Warning;
    if (KeywordAt(rest, kError)) return ProblemKind::Error;
    const qsizetype word = words < kMostPrefixWords ? PrefixWord(rest) : 0;
    if (word == 0) return std::nullopt;
    rest = rest.sliced(word);
  }
}
}  // namespace

std::optional<int> NamedMapLine(QStringView text) {
  for (qsizetype at = text.indexOf(u"ine ", 0, Qt::CaseInsensitive); at > 0;
       at = text.indexOf(u"ine ", at + 1, Qt::CaseInsensitive)) {
    const QChar l = text[at - 1];
    if (l != u'l' && l != u'L') continue;
    // A word of its own: "[line 12]", "Line 12:", not "outline 12".
    if (at >= 2 && text[at - 2].isLetterOrNumber()) continue;
    qsizetype end = at + 4;
    const std::optional<int> number = ReadNumber(text, end);
    if (!number || end >= text.size()) continue;
    const bool bracketed = at >= 2 && text[at - 2] == u'[' && text[end] == u']';
    if (bracketed || text[end] == u':') return number;
  }
  // "castle.map:12:", the compilers' own way of naming a line.
  for (qsizetype at = text.indexOf(u".map:"); at >= 0; at = text.indexOf(u".map:", at + 1)) {
    qsizetype end = at + 5;
    const std::optional<int> number = ReadNumber(text, end);
    if (number) return number;
  }
  return std::nullopt;
}

void ProblemReader::Lines(QStringView lines) {
  qsizetype from = 0;
  for (qsizetype end = lines.indexOf(u'\n'); end >= 0; end = lines.indexOf(u'\n', from)) {
    if (held_.isEmpty()) {
      Line(lines.sliced(from, end - from));
    } else {
      held_ += lines.sliced(from, end - from);
      const QString line = std::exchange(held_, QString());
      Line(line);
    }
    from = end + 1;
  }
  // Whole lines only: anything after the last break is not a line yet.
  held_ += lines.sliced(from);
}

void ProblemReader::Finish(QStringView lastLine) {
  if (!held_.isEmpty() || !lastLine.isEmpty()) {
    held_ += lastLine;
    const QString line = std::exchange(held_, QString());
    Line(line);
  }
  // A banner with no message after it is still an error.
  if (banner_) Add(ProblemKind::Error, banner_->first, banner_->second);
  banner_.reset();
}

void ProblemReader::Line(QStringView line) {
  const qsizetype number = number_++;
  if (banner_) {
    if (Trimmed(line).isEmpty()) return;
    banner_.reset();
    // The message is the error, whatever words it starts with.
    Add(ProblemKind::Error, number, line);
    return;
  }
  // A quick look first: a banner holds "***".
  if (line.contains(u"***") && IsErrorBanner(line)) {
    banner_.emplace(number, line.toString());
    lines_.push_back(number);
    return;
  }
  if (const auto kind = ProblemLineKind(line)) Add(*kind, number, line);
}

void ProblemReader::Add(ProblemKind kind, qsizetype number, QStringView line) {
  const QStringView trimmed = Trimmed(line);
  problems_.push_back({kind, trimmed.toString(), number, NamedMapLine(trimmed)});
  if (lines_.empty() || lines_.back() != number) lines_.push_back(number);
}

namespace {
ProblemReader ReadWhole(QStringView text) {
  ProblemReader reader;
  const qsizetype last = text.lastIndexOf(u'\n') + 1;
  reader.Lines(text.first(last));
  reader.Finish(text.sliced(last));
  return reader;
}
}  // namespace

std::vector<Problem> FindProblems(QStringView text) {
  return ReadWhole(text).Problems();
}

std::vector<qsizetype> ProblemLines(QStringView text) {
  return ReadWhole(text).MarkedLines();
}

std::optional<std::vector<Problem>> ReadLogProblems(const std::string& path) {
  // A log too big for any window is not read for lines nobody could go to.
  if (OversizedLog(path)) return std::nullopt;
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  // Read as a growing log is, piece by piece, so a big log never lies in
  // memory whole; the colours play no part, so any background does.
  GrowingLogText text(0xFFFFFF);
  ProblemReader reader;
  QByteArray piece(kPieceBytes, Qt::Uninitialized);
  for (;;) {
    const qint64 n = file.read(piece.data(), piece.size());
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    text.Read(std::string_view(piece.constData(), static_cast<std::size_t>(n)));
    reader.Lines(text.TakeLines().text);
  }
  reader.Finish(text.OpenLine().text);
  return reader.Problems();
}

ProblemCounts CountProblems(const std::vector<Problem>& problems) {
  ProblemCounts counts;
  for (const Problem& problem : problems) {
    ++(problem.kind == ProblemKind::Warning ? counts.warnings : counts.errors);
  }
  return counts;
}

std::string CountText(int count, const char* singular) {
  return std::to_string(count) + " " + singular + (count == 1 ? "" : "s");
}

std::string ProblemCountsText(const ProblemCounts& counts) {
  return CountText(counts.warnings, "warning") + ", " + CountText(counts.errors, "error");
}

std::vector<FoldedProblem> FoldProblems(const std::vector<Problem>& problems) {
  std::vector<FoldedProblem> rows;
  QHash<QString, std::size_t> seen[2];
  for (const Problem& problem : problems) {
    auto& ofKind = seen[problem.kind == ProblemKind::Warning ? 0 : 1];
    const auto it = ofKind.constFind(problem.text);
    if (it != ofKind.cend()) {
      ++rows[*it].count;
      continue;
    }
    ofKind.insert(problem.text, rows.size());
    rows.push_back({problem, 1});
  }
  return rows;
}

}  // namespace kiln
