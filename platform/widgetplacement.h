// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A Qt window seen through the placement's eyes: the outer frame and state.
#include <QRect>
#include <QWidget>

#include "util/settings/placement.h"

namespace kiln {

class WidgetPlacement final : public PlacedWindow {
 public:
  // A window of one fixed size is taken to hold its designed client area
  // the first time it is seen here; a restore never makes it smaller.
  explicit WidgetPlacement(QWidget& window);
  int Top() const override;
  int Left() const override;
  int Width() const override;
  int Height() const override;
  WindowState State() const override;
  void SetTop(int top) override;
  void SetLeft(int left) override;
  void SetWidth(int width) override;
  void SetHeight(int height) override;
  void SetState(WindowState state) override;
  // A restored frame that lies on no screen moves onto the nearest one.
  void KeepOnScreen() override;

 private:
  QWidget& window_;
  QRect wanted_;  // the outer frame as the restore has set it so far
};

}  // namespace kiln
