// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The application object: an error that escapes any event handler is handed
// to the program-wide error hook, and the program goes on.
#include <QApplication>

namespace kiln {

class KilnApplication : public QApplication {
  Q_OBJECT
 public:
  KilnApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace kiln
