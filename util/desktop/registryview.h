// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Read-only access to a registry-shaped tree below HKEY_CLASSES_ROOT, with at
// most one open key. Names match regardless of letter case.
#include <string>
#include <vector>

namespace kiln {

class RegistryView {
 public:
  virtual ~RegistryView() = default;
  // A sub-key below the open key, or below the root when none is open.
  virtual bool KeyExists(const std::string& name) = 0;
  // On success the sub-key becomes the open key; on failure nothing changes.
  virtual bool OpenKey(const std::string& name) = 0;
  virtual void CloseKey() = 0;
  // The named value of the open key as text ("" is the default value); a
  // missing value reads as empty text; a value that is not text throws
  // KilnError "Invalid data type for '<name>'".
  virtual std::string ReadString(const std::string& valueName) = 0;
  virtual bool QueryInfo() = 0;
};

// The parts of a key path ("shell\\open\\command"); empty parts are skipped.
inline std::vector<std::string> SplitKeyPath(const std::string& path) {
  std::vector<std::string> parts;
  std::string part;
  for (const char c : path) {
    if (c != '\\') {
      part += c;
    } else if (!part.empty()) {
      parts.push_back(part);
      part.clear();
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

}  // namespace kiln
