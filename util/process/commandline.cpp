// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/process/commandline.h"

#include <cstddef>
#include <utility>

#include "util/base/files.h"

namespace kiln {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

struct Word {
  std::string text;
  std::size_t begin = 0;  // where it starts and ends in the command line
  std::size_t end = 0;
  bool quoted = false;
};

std::vector<Word> SplitWords(const std::string& commandLine) {
  std::vector<Word> words;
  Word word;
  bool inWord = false;  // separate from word.text.empty(): "" is a word of its own
  bool quoted = false;  // a quote left open runs to the end of the text
  for (std::size_t i = 0; i < commandLine.size(); ++i) {
    const char c = commandLine[i];
    if (IsBlank(c) && !quoted) {
      if (inWord) words.push_back(std::move(word));
      word = Word{};
      inWord = false;
      continue;
    }
    if (!inWord) word.begin = i;
    inWord = true;
    if (c == '\\') {
      std::size_t run = i;
      while (run < commandLine.size() && commandLine[run] == '\\') ++run;
      const std::size_t count = run - i;
      if (run < commandLine.size() && commandLine[run] == '"') {
        // Before a quote backslashes pair up; an odd one makes the quote literal.
        word.text.append(count / 2, '\\');
        if (count % 2 == 1) {
          word.text += '"';
          i = run;
        } else {
          i = run - 1;
        }
      } else {
        word.text.append(count, '\\');
        i = run - 1;
      }
      word.end = i + 1;
      continue;
    }
    word.end = i + 1;
    if (c == '"') {
      quoted = !quoted;
      word.quoted = true;
    } else {
      word.text += c;
    }
  }
  if (inWord) words.push_back(std::move(word));
  return words;
}

std::vector<std::string> Texts(std::vector<Word> words) {
  std::vector<std::string> texts;
  texts.reserve(words.size());
  for (Word& word : words) texts.push_back(std::move(word.text));
  return texts;
}

}  // namespace

std::vector<std::string> SplitCommandLine(const std::string& commandLine) {
  return Texts(SplitWords(commandLine));
}

std::string CommandWord(const std::string& text) {
  if (text.find_first_of(" \t\"") == std::string::npos) return text;
  std::string word = "\"";
  std::size_t backslashes = 0;
  for (const char c : text) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote (ours or the closing one) are doubled.
    word.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    word += c;
  }
  word.append(backslashes * 2, '\\');
  return word + '"';
}

std::vector<std::string> CommandWords(const std::string& commandLine) {
  std::vector<Word> words = SplitWords(commandLine);
  if (words.size() >= 2 && !words[0].quoted && words[0].text.find('/') != std::string::npos &&
      !IsRegularFile(words[0].text)) {
    // "/home/me/My Games/quakespasm -nojoy": the shortest run of unquoted
    // words that names a file is the program, the rest its arguments.
    for (std::size_t last = 1; last < words.size() && !words[last].quoted; ++last) {
      std::string program = commandLine.substr(words[0].begin, words[last].end - words[0].begin);
      if (!IsRegularFile(program)) continue;
      words[0].text = std::move(program);
      words.erase(words.begin() + 1, words.begin() + static_cast<std::ptrdiff_t>(last) + 1);
      break;
    }
  }
  return Texts(std::move(words));
}

}  // namespace kiln
