// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Answers the preferences dialog from inside its modal loop, as a person would.
#include <QWidget>
#include <functional>

#include "prefs/prefsunit.h"
#include "support/whenmodal.h"

namespace kiln::test {

inline WhenModal WhenPrefsShown(std::function<void(Tprefs&)> action) {
  return WhenModal([] { return static_cast<QWidget*>(Tprefs::Current()); },
                   [action](QWidget& w) { action(static_cast<Tprefs&>(w)); });
}

}  // namespace kiln::test
