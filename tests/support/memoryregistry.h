// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A registry-shaped tree held in memory, and read-only views of it. Tests
// build a tree, then hand LookupAssociation views of it through
// ScopedRegistry registry(MemoryRegistry::Factory(tree)).
#include <map>
#include <memory>
#include <string>

#include "seams/registryseam.h"
#include "util/desktop/association.h"
#include "util/desktop/registryview.h"

namespace kiln {

// Only the two text kinds read as text; the others stand for numbers and
// binary data, which a view refuses to read as text.
enum class RegValueKind { String, ExpandString, DWord, Binary };

// Orders names the way the registry matches them: without regard to case.
struct RegNameLess {
  bool operator()(const std::string& a, const std::string& b) const;
};

struct MemoryKey {
  struct Value {
    RegValueKind kind = RegValueKind::String;
    std::string data;
  };
  std::map<std::string, MemoryKey, RegNameLess> keys;
  std::map<std::string, Value, RegNameLess> values;
  // Stands for a key whose counts the system cannot give.
  bool infoFails = false;
};

class MemoryTree {
 public:
  // Creates the key and every key above it; the parts of a path are
  // separated by "\" and start below HKEY_CLASSES_ROOT.
  MemoryKey& AddKey(const std::string& path);
  // Creates the key as AddKey does, then sets the value ("" is the default).
  void SetValue(const std::string& keyPath, const std::string& valueName, const std::string& data,
                RegValueKind kind = RegValueKind::String);

  const MemoryKey& Root() const { return root_; }
  // How many views were made of this tree, and how many still exist.
  int ViewsMade() const { return viewsMade_; }
  int ViewsAlive() const { return viewsAlive_; }

 private:
  friend class MemoryRegistry;
  MemoryKey root_;
  int viewsMade_ = 0;
  int viewsAlive_ = 0;
};

class MemoryRegistry final : public RegistryView {
 public:
  explicit MemoryRegistry(std::shared_ptr<MemoryTree> tree);
  ~MemoryRegistry() override;
  MemoryRegistry(const MemoryRegistry&) = delete;
  MemoryRegistry& operator=(const MemoryRegistry&) = delete;

  // A factory that makes a fresh view of the tree for every walk.
  static test::RegistryFactory Factory(std::shared_ptr<MemoryTree> tree);

  bool KeyExists(const std::string& name) override;
  bool OpenKey(const std::string& name) override;
  void CloseKey() override;
  std::string ReadString(const std::string& valueName) override;
  bool QueryInfo() override;

 private:
  const MemoryKey* Find(const std::string& path) const;

  std::shared_ptr<MemoryTree> tree_;
  const MemoryKey* open_ = nullptr;  // nullptr: no key open, names start at the root
};

}  // namespace kiln
