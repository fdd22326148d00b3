// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The colour an output window's view gives its text.
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include "util/logtext/terminaltext.h"

namespace kiln::test {

// The colour the view gives the character at a document position; black
// (the view's own colour) outside every coloured run.
inline Rgb ColourAt(const QPlainTextEdit& view, int position) {
  const QTextBlock block = view.document()->findBlock(position);
  const int offset = position - block.position();
  for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
    if (offset >= range.start && offset < range.start + range.length) {
      return range.format.foreground().color().rgb() & 0xFFFFFF;
    }
  }
  return 0x000000;
}

}  // namespace kiln::test
