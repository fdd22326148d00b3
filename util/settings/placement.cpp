// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/settings/placement.h"

#include <array>

#include "util/base/intparse.h"
#include "util/settings/keys.h"
#include "util/settings/settings.h"

namespace kiln {

namespace {

constexpr std::int32_t kMaximizedCode = 2;

// Copy(text, index, count) with 1-based index: text past the end or a count
// below one gives empty text, which the integer parser then refuses.
std::string Copy(const std::string& text, int index, int count) {
  if (count < 1 || index > static_cast<int>(text.size())) return {};
  const auto from = static_cast<std::size_t>(index < 1 ? 0 : index - 1);
  return text.substr(from, static_cast<std::size_t>(count));
}

}  // namespace

std::string PlacementToText(const TFormPlacement& placement) {
  if (placement.StateCode == kMaximizedCode) return "2";
  return std::to_string(placement.StateCode) + " " + std::to_string(placement.Top) + " " +
         std::to_string(placement.Left) + " " + std::to_string(placement.Width) + " " +
         std::to_string(placement.Height);
}

// The numbers are found by the positions of the first four blanks, 1-based,
// 0 standing for a blank that is not there. A blank as the last character does
// not count: Height runs from after the fourth blank to the end.
TFormPlacement TextToPlacement(const std::string& text) {
  TFormPlacement placement;
  placement.StateCode = StrToInt(Copy(text, 1, 1));
  if (placement.StateCode == kMaximizedCode) return placement;

  std::array<int, 4> blank{};
  std::size_t found = 0;
  const int last = static_cast<int>(text.size());
  for (int i = 1; i < last && found < blank.size(); ++i) {
    if (text[static_cast<std::size_t>(i - 1)] == ' ') blank[found++] = i;
  }
  placement.Top = StrToInt(Copy(text, blank[0] + 1, blank[1] - blank[0] - 1));
  placement.Left = StrToInt(Copy(text, blank[1] + 1, blank[2] - blank[1] - 1));
  placement.Width = StrToInt(Copy(text, blank[2] + 1, blank[3] - blank[2] - 1));
  placement.Height = StrToInt(Copy(text, blank[3] + 1, last - blank[3]));
  return placement;
}

std::uint16_t WindowStateToCode(WindowState state) {
  switch (state) {
    case WindowState::Minimized:
      return 1;
    case WindowState::Maximized:
      return 2;
    case WindowState::Normal:
      break;
  }
  return 0;
}

WindowState CodeToWindowState(std::uint16_t code) {
  if (code == 1) return WindowState::Minimized;
  if (code == 2) return WindowState::Maximized;
  return WindowState::Normal;
}

std::string FormPlacementText(const PlacedWindow& window) {
  TFormPlacement placement;
  placement.StateCode = WindowStateToCode(window.State());
  placement.Top = window.Top();
  placement.Left = window.Left();
  placement.Width = window.Width();
  placement.Height = window.Height();
  return PlacementToText(placement);
}

void SaveFormPlacement(const PlacedWindow& window, const std::string& name) {
  WriteSetting(kPositions, name, FormPlacementText(window));
}

void RestoreFormPlacement(PlacedWindow& window, const std::string& name) {
  const std::string text = ReadSetting(kPositions, name, kNoPlacement);
  if (text == kNoPlacement) return;
  // Parsed in full first: a malformed text leaves the window untouched.
  const TFormPlacement placement = TextToPlacement(text);
  window.SetState(CodeToWindowState(static_cast<std::uint16_t>(placement.StateCode)));
  if (placement.StateCode == kMaximizedCode) return;
  window.SetTop(placement.Top);
  window.SetLeft(placement.Left);
  window.SetWidth(placement.Width);
  window.SetHeight(placement.Height);
  window.KeepOnScreen();
}

}  // namespace kiln
