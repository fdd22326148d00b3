// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Window placement: position, size and state of a window as one text value
// in the "Positions" section.
#include <cstdint>
#include <string>

namespace kiln {

struct TFormPlacement {
  std::int32_t Top = 0;
  std::int32_t Left = 0;
  std::int32_t Height = 0;
  std::int32_t Width = 0;
  std::int32_t StateCode = 0;
  bool operator==(const TFormPlacement&) const = default;
};

enum class WindowState { Normal, Minimized, Maximized };

// What the placement needs of a window: its outer frame and its state.
class PlacedWindow {
 public:
  virtual ~PlacedWindow() = default;
  virtual int Top() const = 0;
  virtual int Left() const = 0;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual WindowState State() const = 0;
  virtual void SetTop(int) = 0;
  virtual void SetLeft(int) = 0;
  virtual void SetWidth(int) = 0;
  virtual void SetHeight(int) = 0;
  virtual void SetState(WindowState) = 0;
  // Called once a restore has set the four numbers: a window whose frame now
  // lies on no screen that exists may bring it back onto one.
  virtual void KeepOnScreen() {}
};

std::string PlacementToText(const TFormPlacement& placement);
// Throws ConvertError on malformed text.
TFormPlacement TextToPlacement(const std::string& text);
std::uint16_t WindowStateToCode(WindowState state);
WindowState CodeToWindowState(std::uint16_t code);

// The text a window's placement is stored as.
std::string FormPlacementText(const PlacedWindow& window);
void SaveFormPlacement(const PlacedWindow& window, const std::string& name);
// Applies a stored placement; a missing one or "Default" leaves the window alone.
// Malformed text throws ConvertError before anything of the window changes.
// A frame restored onto no screen is then brought back onto one.
void RestoreFormPlacement(PlacedWindow& window, const std::string& name);

}  // namespace kiln
