// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The VIS level field: a spin box that accepts one typed character and reads
// its text as it stands. Values set by the program or the arrows are pulled
// into range; a typed one only when the field loses focus inside its window.
// Enter leaves the text alone, so a digit above the range confirmed with
// Enter is read as typed.
#include <QSpinBox>

namespace kiln {

class VisLevelSpin : public QSpinBox {
  Q_OBJECT
 public:
  explicit VisLevelSpin(QWidget* parent = nullptr);

  // The text as a whole number, or the minimum when it is not one.
  int ReadValue() const;

 protected:
  QValidator::State validate(QString& input, int& pos) const override;
  void fixup(QString& input) const override;
  int valueFromText(const QString& text) const override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  template <typename Settle>
  void KeepingTypedText(Settle&& settle);
};

}  // namespace kiln
