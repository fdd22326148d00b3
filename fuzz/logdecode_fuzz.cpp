// SPDX-License-Identifier: GPL-3.0-or-later
// The stage-log decoder: every line break becomes one LF, valid UTF-8 (as a
// plain check of the bytes here finds it) reads as UTF-8 and anything else as
// Latin-1 byte for byte, and saving what was loaded, in the view's grouped
// form too, gives the bytes back with CR LF.
#include <QByteArray>
#include <QString>

#include "fuzz/check.h"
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
  FUZZ_CHECK((log.encoding == kiln::LogEncoding::Utf8) == ValidUtf8(bytes));
  if (log.encoding == kiln::LogEncoding::Utf8) {
    FUZZ_CHECK(log.text.toUtf8() == unified);
  } else {
    FUZZ_CHECK(log.text.size() == unified.size() && log.text.toLatin1() == unified);
  }
  const QByteArray saved = QByteArray(unified).replace("\n", "\r\n");
  FUZZ_CHECK(kiln::EncodeLog(log.text, log.encoding) == saved);
  FUZZ_CHECK(kiln::EncodeLog(kiln::GroupLines(log.text, 3), log.encoding) == saved);
  return 0;
}
