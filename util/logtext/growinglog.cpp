// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/logtext/growinglog.h"

#include <QString>
#include <utility>

namespace kiln {

namespace {
QStringDecoder Utf8Decoder() {
  // A leading byte-order mark stays a character, as in a loaded log.
  return QStringDecoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom |
                                                    QStringConverter::Flag::Stateless);
}

QByteArrayView View(std::string_view bytes) {
  return QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

struct Utf8Scan {
  std::size_t whole;  // the bytes of whole, well-formed characters
  bool invalid;       // the byte at whole starts no character; else the rest is one cut off
};

// The well-formed UTF-8 sequences of the Unicode standard, which Qt's
// decoder takes and nothing else: no overlong forms, no surrogates, nothing
// past U+10FFFF.
Utf8Scan ScanUtf8(std::string_view bytes) {
  const std::size_t size = bytes.size();
  std::size_t at = 0;
  while (at < size) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    if (lead < 0x80) {
      ++at;
      continue;
    }
    std::size_t length = 0;
    unsigned char low = 0x80;  // the second byte's range
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return {at, true};
    }
    for (std::size_t k = 1; k < length; ++k) {
      if (at + k >= size) return {at, false};
      const auto next = static_cast<unsigned char>(bytes[at + k]);
      if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return {at, true};
    }
    at += length;
  }
  return {size, false};
}
}  // namespace

GrowingLogText::GrowingLogText(Rgb background)
    : background_(background), utf8_(Utf8Decoder()), stream_(background) {}

void GrowingLogText::Read(std::string_view bytes) {
  std::string joined;
  if (!held_.empty()) {
    joined = std::exchange(held_, {});
    joined.append(bytes);
    bytes = joined;
  }
  if (!latin1_) {
    const Utf8Scan scan = ScanUtf8(bytes);
    if (scan.whole > 0) stream_.Feed(QString(utf8_.decode(View(bytes.substr(0, scan.whole)))));
    bytes.remove_prefix(scan.whole);
    if (!scan.invalid) {
      held_.assign(bytes);
      return;
    }
    // From this byte on, the bytes held back with it included.
    latin1_ = true;
  }
  if (!bytes.empty()) stream_.Feed(QString::fromLatin1(View(bytes)));
}

void GrowingLogText::Restart() {
  held_.clear();
  latin1_ = false;
  stream_ = TerminalStream(background_);
  restarted_ = true;
}

GrowingLogText::Shown GrowingLogText::Take() {
  Shown shown;
  shown.restarted = std::exchange(restarted_, false);
  shown.lines = stream_.TakeLines();
  shown.openLine = stream_.OpenLine();
  return shown;
}

}  // namespace kiln
