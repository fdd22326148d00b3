#pragma once
// Placeholder until the about dialog lands: an empty dialog titled "About...".
#include <QDialog>

namespace kiln {

class Taboutbox : public QDialog {
  Q_OBJECT
 public:
  explicit Taboutbox(QWidget* parent = nullptr);
};

}  // namespace kiln
