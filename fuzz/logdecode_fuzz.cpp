// The stage-log decoder: every line break becomes one LF, valid UTF-8 reads
// as UTF-8 and anything else as Latin-1 byte for byte, and saving what was
// loaded, in the view's grouped form too, gives the bytes back with CR LF.
#include <QByteArray>
#include <QString>

#include "fuzz/check.h"
#include "util/logtext.h"

namespace {

QByteArray Unified(QByteArray bytes) {
  return bytes.replace("\r\n", "\n").replace('\r', '\n');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const kiln::LogText log = kiln::DecodeLog(bytes);
  const QByteArray unified = Unified(bytes);
  FUZZ_CHECK(!log.text.contains(u'\r'));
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
