#pragma once
// The output window: one compile stage's log in an editable view, with Save
// As. The build run creates it hidden, titles it and loads the log; Close and
// the title bar's close box only hide it, so its text and edits stay.
#include <QWidget>
#include <memory>
#include <string>

#include "output/logtext.h"

class QPlainTextEdit;
namespace Ui {
class outputform;
}

namespace kiln {

class Toutputform : public QWidget {
  Q_OBJECT
 public:
  explicit Toutputform(QWidget* parent = nullptr);
  ~Toutputform() override;

  // Replaces the view's text with the whole file, every line break unified.
  // False when the file cannot be opened or read or is too big for the view;
  // then nothing is shown and the text stays as it was.
  bool LoadLog(const std::string& path);

  // The text view. Its lines are the document's blocks: a line break of the
  // loaded file is a block boundary, and Save As writes CR LF at each one.
  QPlainTextEdit* outbox() const;

  // Save As: asks for a file name and writes the whole text there. A file
  // that cannot be created or written throws InOutError for the error hook.
  void BitBtn2Click();

  // The bytes Save As writes: the lines joined by CR LF, nothing added.
  QByteArray TextForSaving() const;

 private:
  std::unique_ptr<Ui::outputform> ui_;
  LogEncoding encoding_ = LogEncoding::Utf8;
  std::string lastSaveName_;
};

}  // namespace kiln
