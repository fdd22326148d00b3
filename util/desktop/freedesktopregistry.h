// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The registry view of the desktop's file types: the freedesktop MIME system
// laid out as HKEY_CLASSES_ROOT lays out file types.
//   "." + extension   exists when QMimeDatabase maps the extension to a type;
//                     its default value and "Content Type" are the type name
//   <type name>       exists for a known MIME type; default value: its comment
//   <type>\shell\open\command
//                     exists when GIO has a default application for the type;
//                     default value: that application's command line;
//                     "Terminal": "True" when it runs in a terminal;
//                     "Name": the application's name
// Everything is asked of the libraries when needed; nothing is kept.
#include <string>

#include "util/desktop/registryview.h"

namespace kiln {

class FreedesktopRegistry final : public RegistryView {
 public:
  bool KeyExists(const std::string& name) override;
  bool OpenKey(const std::string& name) override;
  void CloseKey() override;
  std::string ReadString(const std::string& valueName) override;
  bool QueryInfo() override;

  // Which key of the layout a node stands for.
  enum class Level { Root, Extension, Class, Shell, Open, Command };
  struct Node {
    Level level = Level::Root;
    std::string type;  // the MIME type name, below the root
  };

 private:
  bool Find(const std::string& path, Node& found) const;

  Node open_;  // Level::Root: no key open
};

}  // namespace kiln
