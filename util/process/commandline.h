// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A command line as one text and the words a program receives from it. No
// shell takes part: no expansion, no globbing.
#include <string>
#include <vector>

namespace kiln {

// Blanks and tabs separate words, double quotes group a word that holds
// blanks (and are dropped). A backslash is an ordinary character except before
// a quote: 2n backslashes and a quote give n backslashes and the quote groups,
// 2n+1 give n backslashes and a literal quote. No expansion, no globbing.
std::vector<std::string> SplitCommandLine(const std::string& commandLine);
// The text written so that SplitCommandLine gives it back as one word: quoted
// (with its quotes and the backslashes before them escaped) when it holds a
// blank, a tab or a quote, unchanged otherwise. An empty text stays empty and
// so adds no word, as an empty map name adds no argument.
std::string CommandWord(const std::string& text);
// The words a program is started with. An unquoted first word holding "/"
// that names no file is joined with the words after it, blanks and all, up to
// the first such run that names a file: a program path with blanks then works
// without quotes.
std::vector<std::string> CommandWords(const std::string& commandLine);

}  // namespace kiln
