// SPDX-License-Identifier: GPL-3.0-or-later
// What a termination signal does to the windows: the open modal dialogs
// close, the topmost first, then the main window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "app/signals.h"

namespace kiln::test {
namespace {

// A dialog that will not be closed: as a box that offers no way to cancel.
class RefusingDialog : public QDialog {
 public:
  using QDialog::QDialog;

 protected:
  void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

struct SignalCase {
  const char* what;
  int dialogs;       // stacked modal dialogs, each opened from the one below
  bool topRefuses;   // the topmost will not be closed
  int closedByWalk;  // how many of them the signal closes
};

TEST(CloseForSignal, ClosesTheModalDialogsTopmostFirstThenTheWindow) {
  const std::vector<SignalCase> cases = {
      {"no dialog", 0, false, 0},
      {"one dialog", 1, false, 1},
      {"a box over a dialog over a dialog", 3, false, 3},
      {"a dialog that refuses", 1, true, 0},
      {"one that refuses over another", 2, true, 0},
  };
  for (const SignalCase& c : cases) {
    SCOPED_TRACE(c.what);
    QWidget window;
    window.show();
    std::vector<std::unique_ptr<QDialog>> owned;
    std::vector<QDialog*> open;  // bottom first
    std::vector<QDialog*> closedOrder;
    bool walked = false;
    QWidget* leftOnTop = nullptr;
    // Opens the dialogs one inside the other's modal loop; the topmost's loop
    // sends the signal.
    std::function<void(int)> openFrom = [&](int depth) {
      if (depth == c.dialogs) {
        CloseForSignal(window);
        walked = true;
        leftOnTop = QApplication::activeModalWidget();
        // What refused stays; it and those below are ended here, so no loop is left running.
        for (auto it = open.rbegin(); it != open.rend(); ++it) {
          if ((*it)->isVisible()) (*it)->done(-1);
        }
        return;
      }
      owned.push_back(c.topRefuses && depth == c.dialogs - 1
                          ? std::make_unique<RefusingDialog>(&window)
                          : std::make_unique<QDialog>(&window));
      QDialog* raw = owned.back().get();
      open.push_back(raw);
      QObject::connect(raw, &QDialog::rejected,
                       [&closedOrder, raw] { closedOrder.push_back(raw); });
      QTimer::singleShot(0, raw, [&openFrom, depth] { openFrom(depth + 1); });
      raw->exec();
    };
    openFrom(0);

    ASSERT_TRUE(walked);
    EXPECT_TRUE(window.isHidden());
    const std::vector<QDialog*> topmostFirst(open.rbegin(), open.rbegin() + c.closedByWalk);
    EXPECT_EQ(closedOrder, topmostFirst);
    if (c.topRefuses) {
      EXPECT_EQ(leftOnTop, open.back());
    } else {
      EXPECT_EQ(leftOnTop, nullptr);
    }
    for (QDialog* dialog : open) EXPECT_TRUE(dialog->isHidden());
  }
}

}  // namespace
}  // namespace kiln::test
