// SPDX-License-Identifier: GPL-3.0-or-later
// The stage-log decoder: every line break becomes one LF, and each line on
// its own reads as UTF-8 where it is valid UTF-8 (as a plain check of the
// bytes here finds it) and as Latin-1 byte for byte otherwise; saving what
// was loaded, in the view's blocks too, gives the bytes back with CR LF.
#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <QStringList>
#include <vector>

#include "fuzz/check.h"
#include "util/logtext/logblocks.h"
#include "util/logtext/logtext.h"

namespace {

// Well-formed UTF-8: each sequence of the length its lead byte gives, no
// overlong form, no surrogate, nothing past U+10FFFF.
bool ValidUtf8(const QByteArray& bytes) {
  const auto* at = reinterpret_cast<const unsigned char*>(bytes.constData());
  const auto* const end = at + bytes.size();
  while (at < end) {
    const unsigned lead = *at++;
    if (lead < 0x80) continue;
    int more = 0;
    char32_t least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      more = 1;
      least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      more = 2;
      least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      more = 3;
      least = 0x10000;
    } else {
      return false;
    }
    char32_t code = lead & (0x7Fu >> (more + 1));
    if (end - at < more) return false;
    for (int i = 0; i < more; ++i) {
      if ((at[i] & 0xC0) != 0x80) return false;
      code = code << 6 | (at[i] & 0x3F);
    }
    at += more;
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
  }
  return true;
}

QByteArray Unified(QByteArray bytes) {
  return bytes.replace("\r\n", "\n").replace('\r', '\n');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const kiln::LogText log = kiln::DecodeLog(bytes);
  const QByteArray unified = Unified(bytes);
  FUZZ_CHECK(!log.text.contains(u'\r'));
  const QList<QByteArray> lines = unified.split('\n');
  const QStringList shown = log.text.split(u'\n');
  FUZZ_CHECK(shown.size() == lines.size());
  std::vector<qsizetype> latin1;
  for (qsizetype i = 0; i < lines.size() && i < shown.size(); ++i) {
    if (ValidUtf8(lines[i])) {
      FUZZ_CHECK(shown[i].toUtf8() == lines[i]);
    } else {
      latin1.push_back(i);
      FUZZ_CHECK(shown[i].size() == lines[i].size() && shown[i].toLatin1() == lines[i]);
    }
  }
  FUZZ_CHECK(log.latin1Lines == latin1);
  // The view takes U+2028 and U+2029 for line breaks of its own: a log that
  // holds them as characters comes back with CR LF in their place.
  if (log.text.contains(QChar::LineSeparator) || log.text.contains(QChar::ParagraphSeparator)) {
    return 0;
  }
  const QByteArray saved = QByteArray(unified).replace("\n", "\r\n");
  FUZZ_CHECK(kiln::EncodeLog(log.text, log.latin1Lines) == saved);
  // In the view's blocks: the breaks that cut a line into pieces are no
  // line breaks of the file.
  kiln::TerminalText terminal;
  terminal.text = log.text;
  terminal.latin1Lines = log.latin1Lines;
  const kiln::LogBlocks blocks = kiln::BlockCutter().Cut(terminal);
  QString joined = blocks.text;
  for (auto at = blocks.pieceBreaks.rbegin(); at != blocks.pieceBreaks.rend(); ++at) {
    joined.remove(*at, 1);
  }
  FUZZ_CHECK(kiln::EncodeLog(joined, log.latin1Lines) == saved);
  return 0;
}
