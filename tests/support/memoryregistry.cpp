// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/memoryregistry.h"

#include <QString>
#include <utility>

#include "util/base/errors.h"

namespace kiln {

// Imitates a registry with nested maps whose names compare without regard to case. Tests fill a
// MemoryTree, and each MemoryRegistry is a view that shares ownership of it, counts itself there
// and keeps a pointer to its open key. Map nodes do not move, so keys added later leave that
// pointer valid.
bool RegNameLess::operator()(const std::string& a, const std::string& b) const {
  return QString::compare(QString::fromStdString(a), QString::fromStdString(b),
                          Qt::CaseInsensitive) < 0;
}

MemoryKey& MemoryTree::AddKey(const std::string& path) {
  MemoryKey* key = &root_;
  // Indexing creates a missing part and reuses an existing one, so adding the same path again
  // keeps its values.
  for (const auto& part : SplitKeyPath(path)) key = &key->keys[part];
  return *key;
}

void MemoryTree::SetValue(const std::string& keyPath, const std::string& valueName,
                          const std::string& data, RegValueKind kind) {
  AddKey(keyPath).values[valueName] = MemoryKey::Value{kind, data};
}

MemoryRegistry::MemoryRegistry(std::shared_ptr<MemoryTree> tree) : tree_(std::move(tree)) {
  // Goes through tree_, since the parameter is empty after the move.
  ++tree_->viewsMade_;
  ++tree_->viewsAlive_;
}

MemoryRegistry::~MemoryRegistry() {
  --tree_->viewsAlive_;
}

test::RegistryFactory MemoryRegistry::Factory(std::shared_ptr<MemoryTree> tree) {
  return [tree] { return std::make_unique<MemoryRegistry>(tree); };
}

const MemoryKey* MemoryRegistry::Find(const std::string& path) const {
  const auto parts = SplitKeyPath(path);
  if (parts.empty()) return nullptr;  // an empty name names no sub-key
  // Names are relative to the open key: after opening "a", opening "b" reaches "a\b".
  const MemoryKey* key = open_ ? open_ : &tree_->Root();
  for (const auto& part : parts) {
    const auto it = key->keys.find(part);
    if (it == key->keys.end()) return nullptr;
    key = &it->second;
  }
  return key;
}

bool MemoryRegistry::KeyExists(const std::string& name) {
  return Find(name) != nullptr;
}

bool MemoryRegistry::OpenKey(const std::string& name) {
  const MemoryKey* key = Find(name);
  // A failed open leaves the previously open key in place.
  if (!key) return false;
  open_ = key;
  return true;
}

void MemoryRegistry::CloseKey() {
  open_ = nullptr;
}

std::string MemoryRegistry::ReadString(const std::string& valueName) {
  const MemoryKey& key = open_ ? *open_ : tree_->Root();
  const auto it = key.values.find(valueName);
  // A missing value reads as empty text; only one of a non-text kind throws.
  if (it == key.values.end()) return {};
  const auto kind = it->second.kind;
  if (kind != RegValueKind::String && kind != RegValueKind::ExpandString)
    throw KilnError(FormatMessage("Invalid data type for '%s'", valueName));
  return it->second.data;  // expandable text as stored, never expanded
}

bool MemoryRegistry::QueryInfo() {
  const MemoryKey& key = open_ ? *open_ : tree_->Root();
  return !key.infoFails;
}

}  // namespace kiln
