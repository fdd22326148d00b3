// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A drop-down list as a person sees and uses it: the entries it shows, and
// one click on an entry of the open list.
#include <gtest/gtest.h>
#include <QComboBox>
#include <string>
#include <vector>

namespace kiln::test {

inline std::vector<std::string> ComboItems(const QComboBox& combo) {
  std::vector<std::string> items;
  for (int i = 0; i < combo.count(); ++i) items.push_back(combo.itemText(i).toStdString());
  return items;
}

// Fails the test when no entry reads so.
inline void ChooseComboItem(QComboBox& combo, const std::string& text) {
  const int index = combo.findText(QString::fromStdString(text));
  ASSERT_GE(index, 0) << text;
  combo.setCurrentIndex(index);
  Q_EMIT combo.activated(index);
}

}  // namespace kiln::test
