// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What every fuzz target shares: the entry point libFuzzer calls, a check
// that stops the run with a message when an invariant breaks, and the
// input as text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace kiln::fuzz {

[[noreturn]] inline void Broken(const char* file, int line, const char* what) {
  std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, what);
  std::abort();
}

inline std::string Text(const std::uint8_t* data, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// Splits off the text up to the first NUL byte (or all of it), so one input
// carries several fields; the rest stays in text.
inline std::string TakeField(std::string& text) {
  const auto nul = text.find('\0');
  std::string field = text.substr(0, nul);
  text = nul == std::string::npos ? std::string() : text.substr(nul + 1);
  return field;
}

}  // namespace kiln::fuzz

#define FUZZ_CHECK(condition) \
  ((condition) ? static_cast<void>(0) : ::kiln::fuzz::Broken(__FILE__, __LINE__, #condition))
