// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Finds a window's control by the object name its form gives it, so tests
// reach the controls the way a form names them and the windows need no
// accessors of their own. A missing control, or one of another kind, fails
// the test that asked, naming what was looked for.
#include <gtest/gtest.h>
#include <QObject>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

namespace kiln::test {

template <typename T>
T* Find(const QObject& window, const char* name) {
  if (T* control = window.findChild<T*>(QString::fromUtf8(name))) return control;
  const std::string what = std::string("no ") + T::staticMetaObject.className() + " named \"" +
                           name + "\" in " + window.objectName().toStdString();
  ADD_FAILURE() << what;
  // Thrown so the test stops here instead of on a null pointer; the test
  // runner reports it with the failure above.
  throw std::runtime_error(what);
}

// The controls named, in the order named.
template <typename T>
std::vector<T*> FindAll(const QObject& window, std::initializer_list<const char*> names) {
  std::vector<T*> controls;
  for (const char* name : names) controls.push_back(Find<T>(window, name));
  return controls;
}

}  // namespace kiln::test
