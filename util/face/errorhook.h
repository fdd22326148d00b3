// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program-wide hook for errors that escape an event handler. At most one
// hook is installed (by a preferences dialog while it exists); without one
// the default report applies.
#include <exception>
#include <functional>
#include <string>

namespace kiln {

using ErrorHook = std::function<void(const std::string& message)>;

void InstallErrorHook(const void* owner, ErrorHook hook);
// Removes the hook only when it is the one that owner installed.
void RemoveErrorHook(const void* owner);
bool ErrorHookOwnedBy(const void* owner);

// Hands the error's message to the hook, or shows the default report.
void ReportError(const std::exception& error);
void ReportErrorMessage(const std::string& message);

}  // namespace kiln
