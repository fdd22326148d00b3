// SPDX-License-Identifier: GPL-3.0-or-later
// The command-line splitter and its writer: split words join and split back,
// and any texts written as words come back as they were.
#include <string>
#include <vector>

#include "fuzz/check.h"
#include "util/process/process.h"

namespace {

std::string Join(const std::vector<std::string>& words) {
  std::string line;
  for (const auto& word : words) {
    if (!line.empty()) line += ' ';
    line += kiln::CommandWord(word);
  }
  return line;
}

// An empty text is no word: CommandWord writes it as nothing.
std::vector<std::string> WithoutEmpty(std::vector<std::string> words) {
  std::erase(words, std::string());
  return words;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text = kiln::fuzz::Text(data, size);
  const std::vector<std::string> split = kiln::SplitCommandLine(text);
  FUZZ_CHECK(kiln::SplitCommandLine(Join(split)) == WithoutEmpty(split));

  // The same bytes as texts of their own, one per NUL-separated field.
  std::vector<std::string> texts;
  while (!text.empty()) texts.push_back(kiln::fuzz::TakeField(text));
  FUZZ_CHECK(kiln::SplitCommandLine(Join(texts)) == WithoutEmpty(texts));
  for (const auto& word : texts) {
    if (word.empty()) continue;
    FUZZ_CHECK(kiln::SplitCommandLine(kiln::CommandWord(word)) == std::vector<std::string>{word});
  }
  return 0;
}
