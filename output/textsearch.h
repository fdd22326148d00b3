// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Finding a text in a view's document, block by block so a big log is never
// copied whole. Case is ignored; a match never crosses a line break.
#include <QStringView>
#include <QTextBlock>
#include <optional>
#include <vector>

class QTextDocument;

namespace kiln {

// The document position of the first match at or after from, if any.
std::optional<int> FindFirst(const QTextDocument& document, QStringView needle, int from = 0);
// The positions of every match in the blocks from first to the end, in order.
std::vector<int> FindAll(const QTextBlock& first, QStringView needle);

// The document position where the text's line (counted from 0) starts, with
// line breaks both between blocks and inside them (U+2028), the pieces of a
// long line (see LogView) one line; the end of the document for a line past
// the last.
int LineStart(const QTextDocument& document, qsizetype line);
// The position just past the line that starts at position, past all its pieces.
int LineEnd(const QTextDocument& document, int position);

}  // namespace kiln
