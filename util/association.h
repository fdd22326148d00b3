#pragma once
// Which program the desktop opens files of a kind with. The walk reads a
// registry-shaped view; its real backend answers from the freedesktop MIME
// system, an in-memory tree serves the tests.
#include <functional>
#include <memory>
#include <string>

#include "util/registryview.h"

namespace kiln {

struct TRegistryInfo {
  std::string FileType;
  std::string OpenCommand;
  bool operator==(const TRegistryInfo&) const = default;
};

// The program part of the open command registered for the extension (no
// dot), up to and including its first blank; empty when none is usable.
std::string AssociatedProgram(const std::string& extension);
// The walk itself, from the key name ("." included); fields it does not set
// keep their values.
void LookupAssociation(const std::string& keyName, TRegistryInfo& info);
// Fills info from the open key's "shell\open\command" chain.
void ReadOpenCommand(TRegistryInfo& info, RegistryView& view);

// Where LookupAssociation gets its views: the freedesktop backend unless a
// test installs another factory (an empty one restores the default).
using RegistryFactory = std::function<std::unique_ptr<RegistryView>()>;
void SetRegistryFactory(RegistryFactory factory);

}  // namespace kiln
