#include "util/association.h"

#include "util/errors.h"
#include "util/freedesktopregistry.h"

namespace kiln {

namespace {

RegistryFactory& InstalledFactory() {
  static RegistryFactory factory;
  return factory;
}

std::unique_ptr<RegistryView> NewRegistryView() {
  if (InstalledFactory()) return InstalledFactory()();
  return std::make_unique<FreedesktopRegistry>();
}

// Reads the open command of the key that is open, on a fresh record, and
// hands the whole record over.
void TakeOpenCommand(TRegistryInfo& info, RegistryView& view) {
  TRegistryInfo found;
  ReadOpenCommand(found, view);
  info = found;
}

}  // namespace

void SetRegistryFactory(RegistryFactory factory) {
  InstalledFactory() = std::move(factory);
}

std::string AssociatedProgram(const std::string& extension) {
  TRegistryInfo info;
  std::string keyName = "." + extension;
  // Blanks and control characters at the end are dropped; those at the start stay.
  while (!keyName.empty() && static_cast<unsigned char>(keyName.back()) <= ' ') keyName.pop_back();
  LookupAssociation(keyName, info);
  const auto blank = info.OpenCommand.find(' ');
  if (blank == std::string::npos) return {};
  return info.OpenCommand.substr(0, blank + 1);
}

void LookupAssociation(const std::string& keyName, TRegistryInfo& info) {
  // Owned here, so the view goes however the walk ends, errors included.
  const std::unique_ptr<RegistryView> view = NewRegistryView();
  if (!view->KeyExists(keyName)) {
    info.OpenCommand.clear();
    info.FileType.clear();
    return;
  }
  if (!view->OpenKey(keyName)) return;
  if (view->KeyExists("shell")) {
    TakeOpenCommand(info, *view);
    return;
  }
  const std::string className = view->ReadString("");
  if (className.empty()) {
    info.FileType = view->ReadString("Content Type");
    return;
  }
  view->CloseKey();
  if (!view->OpenKey(className)) return;
  if (view->KeyExists("shell")) {
    TakeOpenCommand(info, *view);
    return;
  }
  info.OpenCommand.clear();
  info.FileType = view->ReadString("");
  if (info.FileType.empty()) info.FileType = className;
}

void ReadOpenCommand(TRegistryInfo& info, RegistryView& view) {
  try {
    info.FileType = view.ReadString("");
    info.OpenCommand.clear();
    // Each step starts from the key the one before it opened.
    if (view.OpenKey("shell") && view.KeyExists("open") && view.OpenKey("open") &&
        view.KeyExists("command") && view.OpenKey("command") && view.QueryInfo()) {
      info.OpenCommand = view.ReadString("");
    }
  } catch (const KilnError&) {
    // A value that is not text inside the chain means nothing usable is registered.
    info = TRegistryInfo{};
  }
}

}  // namespace kiln
