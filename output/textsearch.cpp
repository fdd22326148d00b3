// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/textsearch.h"

#include <QStringMatcher>
#include <QTextDocument>
#include <algorithm>

#include "output/outform.h"

namespace kiln {

namespace {
// Calls found(position) for the matches in block from offset on; stops as
// soon as it returns false. Returns false when it was stopped.
template <typename Found>
bool MatchesInBlock(const QTextBlock& block, const QStringMatcher& needle, qsizetype offset,
                    Found found) {
  const QString text = block.text();
  // The search resumes behind each match, so matches never overlap: "aa" in "aaaa" is found at 0
  // and 2.
  for (qsizetype at = needle.indexIn(text, offset); at >= 0;
       at = needle.indexIn(text, at + needle.pattern().size())) {
    if (!found(block.position() + static_cast<int>(at))) return false;
  }
  return true;
}
}  // namespace

std::optional<int> FindFirst(const QTextDocument& document, QStringView needle, int from) {
  // An empty needle matches without moving on, which would keep the loop in MatchesInBlock at one
  // place.
  if (needle.isEmpty()) return std::nullopt;
  const QStringMatcher matcher(needle, Qt::CaseInsensitive);
  std::optional<int> first;
  for (QTextBlock block = document.findBlock(from); block.isValid(); block = block.next()) {
    // Only the block holding from is entered midway: for from 25, a block at 20 starts at 5, and
    // one at 40 at 0.
    const qsizetype offset = std::max(0, from - block.position());
    const bool goOn = MatchesInBlock(block, matcher, offset, [&first](int at) {
      first = at;
      return false;
    });
    if (!goOn) break;
  }
  return first;
}

std::vector<int> FindAll(const QTextBlock& first, QStringView needle) {
  std::vector<int> found;
  if (needle.isEmpty()) return found;
  const QStringMatcher matcher(needle, Qt::CaseInsensitive);
  for (QTextBlock block = first; block.isValid(); block = block.next()) {
    MatchesInBlock(block, matcher, 0, [&found](int at) {
      found.push_back(at);
      return true;
    });
  }
  return found;
}

int LineStart(const QTextDocument& document, qsizetype line) {
  qsizetype left = line;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    const QString text = block.text();
    qsizetype at = 0;
    // A block that goes on with a long line begins no line of its own.
    if (block.previous().isValid() && LogView::EndsInPiece(block.previous())) {
      const qsizetype end = text.indexOf(QChar::LineSeparator);
      // The whole block is still inside the long line, so it adds nothing to the count.
      if (end < 0) continue;
      at = end + 1;
    }
    // An empty block counts as one line too.
    const qsizetype lines = QStringView(text).sliced(at).count(QChar::LineSeparator) + 1;
    if (left >= lines) {
      left -= lines;
      continue;
    }
    // Since left is below lines here, each search finds a separator.
    for (; left > 0; --left) at = text.indexOf(QChar::LineSeparator, at) + 1;
    return block.position() + static_cast<int>(at);
  }
  // characterCount includes the closing block separator, so the last cursor position is one less.
  return document.characterCount() - 1;
}

int LineEnd(const QTextDocument& document, int position) {
  QTextBlock block = document.findBlock(position);
  if (!block.isValid()) return position;
  qsizetype from = position - block.position();
  for (;;) {
    const QString text = block.text();
    const qsizetype at = text.indexOf(QChar::LineSeparator, from);
    if (at >= 0) return block.position() + static_cast<int>(at);
    // The pieces of a long line are one line.
    if (!LogView::EndsInPiece(block)) return block.position() + static_cast<int>(text.size());
    block = block.next();
    // The offset is relative to the block, so the next piece is searched from its start.
    from = 0;
  }
}

}  // namespace kiln
