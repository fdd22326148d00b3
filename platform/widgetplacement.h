#pragma once
// A Qt window seen through the placement's eyes: the outer frame and state.
#include <QWidget>

#include "util/placement.h"

namespace kiln {

class WidgetPlacement final : public PlacedWindow {
 public:
  explicit WidgetPlacement(QWidget& window) : window_(window) {}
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

 private:
  QWidget& window_;
};

}  // namespace kiln
