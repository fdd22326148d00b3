/*
 * Fills a message template by replacing its first "%s"; a template without one comes back
 * unchanged.
 */
#include "util/errors.h"

namespace kiln {

std::string FormatMessage(const std::string& templ, const std::string& arg) {
  const auto at = templ.find("%s");
  if (at == std::string::npos) return templ;
  return templ.substr(0, at) + arg + templ.substr(at + 2);
}

}  // namespace kiln
