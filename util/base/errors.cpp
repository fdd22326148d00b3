// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/base/errors.h"

#include <system_error>

namespace kiln {

// Turns exceptions, system codes and templates into message text. FormatMessage replaces the first
// "%s" and never rescans the argument, so a "%s" inside it stays; a template without one comes
// back unchanged.
std::string ErrorMessage(const std::exception& error) {
  if (const auto* ours = dynamic_cast<const KilnError*>(&error)) return ours->Message();
  return error.what();
}

std::string ErrorCodeWithReason(int code) {
  return std::to_string(code) + " (" + std::generic_category().message(code) + ")";
}

std::string FormatMessage(const std::string& templ, const std::string& arg) {
  const auto at = templ.find("%s");
  if (at == std::string::npos) return templ;
  return templ.substr(0, at) + arg + templ.substr(at + 2);
}

}  // namespace kiln
