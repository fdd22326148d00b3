// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/face/errorhook.h"

#include "util/base/errors.h"
#include "util/face/dialogs.h"

namespace kiln {

namespace {
struct Hook {
  const void* owner = nullptr;
  ErrorHook hook;
};
Hook& Current() {
  static Hook hook;
  return hook;
}
}  // namespace

void InstallErrorHook(const void* owner, ErrorHook hook) {
  Current() = Hook{owner, std::move(hook)};
}

void RemoveErrorHook(const void* owner) {
  if (Current().owner == owner) Current() = Hook{};
}

bool ErrorHookOwnedBy(const void* owner) {
  return Current().hook && Current().owner == owner;
}

void ReportError(const std::exception& error) {
  ReportErrorMessage(ErrorMessage(error));
}

void ReportErrorMessage(const std::string& message) {
  // A copy, so a hook that removes itself while it runs stays alive until it returns.
  const ErrorHook hook = Current().hook;
  if (hook) {
    hook(message);
  } else {
    ShowDefaultReport(message);
  }
}

}  // namespace kiln
