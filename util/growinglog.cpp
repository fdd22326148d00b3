/*
 * Turns a log's bytes into terminal text piece by piece: Read decodes a chunk and feeds the
 * stream, Take hands over the ended lines and the open one, and Restart resets both decoder and
 * stream and leaves a flag for the next Take.
 */
#include "util/growinglog.h"

#include <QString>

namespace kiln {

namespace {
QStringDecoder Utf8Decoder() {
  // Stateful: a character cut by the end of a read is finished by the next.
  return QStringDecoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
}
}  // namespace

GrowingLogText::GrowingLogText(Rgb background)
    : background_(background), utf8_(Utf8Decoder()), stream_(background) {}

void GrowingLogText::Read(std::string_view bytes) {
  const QByteArrayView view(bytes.data(), static_cast<qsizetype>(bytes.size()));
  if (!latin1_) {
    QString text = utf8_.decode(view);
    if (!utf8_.hasError()) {
      stream_.Feed(text);
      return;
    }
    // The failing chunk's UTF-8 text is dropped unfed and the chunk decoded again; Latin-1 then
    // stays until Restart.
    latin1_ = true;
  }
  stream_.Feed(QString::fromLatin1(view));
}

void GrowingLogText::Restart() {
  utf8_ = Utf8Decoder();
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
