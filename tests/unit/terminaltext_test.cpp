// SPDX-License-Identifier: GPL-3.0-or-later
// A tool's output as a terminal shows it: escape sequences gone, colours as
// runs, lines rewritten with a lone carriage return down to their last writing.
#include "util/logtext/terminaltext.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace kiln::test {
namespace {

constexpr Rgb kWhite = 0xFFFFFF;
constexpr Rgb kBlack = 0x000000;

std::string Hex(Rgb colour) {
  char text[8];
  std::snprintf(text, sizeof text, "%06X", static_cast<unsigned>(colour));
  return text;
}

// The text with every run marked "<RRGGBB>...</>"; a run that is empty,
// overlaps the one before or holds a line break shows as "<BAD RUN>".
std::string Marked(const TerminalText& shown) {
  const std::string text = shown.text.toStdString();
  std::string marked;
  qsizetype at = 0;
  for (const ColourRun& run : shown.runs) {
    const std::string inside = run.start >= at && run.length > 0
                                   ? shown.text.sliced(run.start, run.length).toStdString()
                                   : std::string("\n");
    if (inside.find('\n') != std::string::npos) return "<BAD RUN>";
    marked += shown.text.sliced(at, run.start - at).toStdString();
    marked += "<" + Hex(run.colour) + ">" + inside + "</>";
    at = run.start + run.length;
  }
  return marked + shown.text.sliced(at).toStdString();
}

// How text in a raw colour is expected to show on white.
std::string In(Rgb raw, const std::string& text) {
  return "<" + Hex(ReadableColour(raw, kWhite)) + ">" + text + "</>";
}

struct Case {
  const char* what;
  std::string output;  // as the tool wrote it
  std::string shown;   // as Marked() puts it
};

// Twenty colours of the cube, then the first five again: more than a
// few colours, each coming back after others.
Case ManyColoursInTurn() {
  Case c{"many colours, the first ones again", "", ""};
  for (int i = 0; i < 25; ++i) {
    const int index = 16 + 11 * (i % 20);
    c.output += "\x1b[38;5;" + std::to_string(index) + "mx\x1b[0m ";
    c.shown += In(IndexedColour(index), "x") + " ";
  }
  return c;
}

std::vector<Case> ToolOutputs() {
  const Rgb red = BasicColour(1);
  return {
      ManyColoursInTurn(),
      {"plain text", "qbsp 2.0\nbrushes: 12\n", "qbsp 2.0\nbrushes: 12\n"},
      {"a warning in yellow", "\x1b[33mWARNING: bad plane\x1b[0m\n",
       In(BasicColour(3), "WARNING: bad plane") + "\n"},
      {"red, green, blue, magenta, cyan, white",
       "\x1b[31mr\x1b[32mg\x1b[34mb\x1b[35mm\x1b[36mc\x1b[37mw\x1b[0m",
       In(red, "r") + In(BasicColour(2), "g") + In(BasicColour(4), "b") + In(BasicColour(5), "m") +
           In(BasicColour(6), "c") + In(BasicColour(7), "w")},
      {"the bright colours", "\x1b[90mgrey\x1b[91mred\x1b[97mwhite\x1b[0m",
       In(BasicColour(8), "grey") + In(BasicColour(9), "red") + In(BasicColour(15), "white")},
      {"256 colours: basic, cube and grey", "\x1b[38;5;3ma\x1b[38;5;208mb\x1b[38;5;244mc",
       In(BasicColour(3), "a") + In(0xFF8700, "b") + In(0x808080, "c")},
      {"24-bit red", "\x1b[38;2;255;0;0mERROR: leak\x1b[0m\n", In(0xFF0000, "ERROR: leak") + "\n"},
      {"24-bit with colons and a colour space", "\x1b[38:2::0:128:255mx\x1b[0m", In(0x0080FF, "x")},
      {"a reset before a colon colour", "\x1b[0;38:2::255:0:0mx", In(0xFF0000, "x")},
      {"a colon colour before a reset", "\x1b[38:2::255:0:0;0mx", "x"},
      {"a colon colour, then a basic one", "\x1b[38:5:2;31mx", In(red, "x")},
      {"a basic colour, then a colon one", "\x1b[31;38:5:2mx", In(BasicColour(2), "x")},
      {"colon and semicolon colours in turn", "\x1b[38;5;4;38:2:0:128:255;38;2;1;2;3mx",
       In(0x010203, "x")},
      {"an empty reset", "\x1b[31ma\x1b[mb", In(red, "a") + "b"},
      {"the default colour", "\x1b[31ma\x1b[39mb", In(red, "a") + "b"},
      {"a reset inside a list", "\x1b[33;0ma", "a"},
      {"bold and underline keep the colour", "\x1b[1;31ma\x1b[4mb\x1b[22mc", In(red, "abc")},
      {"background colours are not text colours", "\x1b[41ma\x1b[48;5;33;31mb\x1b[48;2;1;2;3mc",
       "a" + In(red, "bc")},
      {"a colour spans lines, each line its own run", "\x1b[36mone\ntwo\x1b[0m\n",
       In(BasicColour(6), "one") + "\n" + In(BasicColour(6), "two") + "\n"},
      {"unknown CSI sequences", "a\x1b[2Kb\x1b[?25lc\x1b[1;5Hd\x1b[3 qe", "abcde"},
      {"a private SGR is no colour", "\x1b[>31ma", "a"},
      {"OSC ended by BEL and by ESC backslash", "\x1b]0;title\x07text \x1b]8;;file:x\x1b\\link",
       "text link"},
      {"OSC cut by a line end", "\x1b]0;oops\nnext", "\nnext"},
      {"short escapes",
       "\x1b(Bx\x1b"
       "7y\x1b"
       "cz",
       "xyz"},
      {"a lone ESC before a line break", "a\x1b\nb", "a\nb"},
      {"CSI cut off at the end", "done\x1b[3", "done"},
      {"ESC at the very end", "done\x1b", "done"},
      {"OSC cut off at the end", "done\x1b]0;ti", "done"},
      {"CSI broken by a line break", "a\x1b[31\nb", "a\nb"},
      {"percent line rewritten",
       "[  0%]  ...\r[ 33%]  est: 00:00:00\r[ 66%]  est: 00:00:00\r[100%] time elapsed: "
       "00:00:00.000080\n",
       "[100%] time elapsed: 00:00:00.000080\n"},
      {"grey percent line",
       "\x1b[90m[  0%]  ...\r[ 50%]  est: 00:00:01\r[100%] done\x1b[0m\nnext\n",
       In(BasicColour(8), "[100%] done") + "\nnext\n"},
      {"a shorter last writing leaves nothing of the longer one", "a long line\rab\n", "ab\n"},
      {"the colour of a writing that was replaced goes", "\x1b[31merr\x1b[0m\rok\n", "ok\n"},
      {"a colour set before the CR goes on", "plain \x1b[31mred\rnew\n", In(red, "new") + "\n"},
      {"CR LF is a line end", "a\r\nb\r\n", "a\nb\n"},
      {"CR at the end of the text", "text\r", "text"},
      {"CR before CR LF", "a\r\r\n", "a\n"},
      {"CR at the start of a line", "a\n\rb", "a\nb"},
      {"an empty text", "", ""},
  };
}

TEST(RenderTerminal, TableOfToolOutputs) {
  for (const Case& c : ToolOutputs()) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Marked(RenderTerminal(QString::fromStdString(c.output), kWhite)), c.shown);
  }
}

// The text after the ended lines, runs moved along with it.
void Append(TerminalText& to, TerminalText more) {
  for (ColourRun run : more.runs) {
    run.start += to.text.size();
    to.runs.push_back(run);
  }
  to.text += more.text;
}

// The output fed in the given pieces: the lines taken after each piece, then
// the open line at the end.
TerminalText Streamed(const QString& output, const std::vector<qsizetype>& cuts) {
  TerminalStream stream(kWhite);
  TerminalText shown;
  qsizetype from = 0;
  for (qsizetype cut : cuts) {
    stream.Feed(QStringView(output).sliced(from, cut - from));
    Append(shown, stream.TakeLines());
    from = cut;
  }
  stream.Feed(QStringView(output).sliced(from));
  Append(shown, stream.TakeLines());
  Append(shown, stream.OpenLine());
  return shown;
}

// However a running tool's output arrives, cut in two anywhere or one
// character at a time, it shows as the whole output does.
TEST(TerminalStream, AnyCuttingShowsAsTheWholeOutput) {
  for (const Case& c : ToolOutputs()) {
    SCOPED_TRACE(c.what);
    const QString output = QString::fromStdString(c.output);
    for (qsizetype cut = 0; cut <= output.size(); ++cut) {
      SCOPED_TRACE("cut at " + std::to_string(cut));
      EXPECT_EQ(Marked(Streamed(output, {cut})), c.shown);
    }
    std::vector<qsizetype> everyCharacter;
    for (qsizetype cut = 1; cut < output.size(); ++cut) everyCharacter.push_back(cut);
    EXPECT_EQ(Marked(Streamed(output, everyCharacter)), c.shown) << "one character at a time";
  }
}

// The open line is what a terminal shows of it now: its latest writing,
// in its colours; once it ends it is taken and the next one opens empty.
TEST(TerminalStream, OpenLineShowsItsLatestWritingUntilItEnds) {
  TerminalStream stream(kWhite);
  stream.Feed(u"done\n\x1b[90m[ 10%]");
  EXPECT_EQ(Marked(stream.TakeLines()), "done\n");
  EXPECT_EQ(Marked(stream.OpenLine()), In(BasicColour(8), "[ 10%]"));
  stream.Feed(u"\r[ 55%]\r");  // the CR alone changes nothing yet
  EXPECT_EQ(Marked(stream.TakeLines()), "");
  EXPECT_EQ(Marked(stream.OpenLine()), In(BasicColour(8), "[ 55%]"));
  stream.Feed(u"[100%]\x1b[0m tail\nnext");
  EXPECT_EQ(Marked(stream.TakeLines()), In(BasicColour(8), "[100%]") + " tail\n");
  EXPECT_EQ(Marked(stream.OpenLine()), "next");
}

// A parameter list no terminal would send is no colour, and is not kept
// growing while it lasts.
TEST(TerminalStream, AnEndlessParameterListIsNoColour) {
  TerminalStream stream(kWhite);
  stream.Feed(u"\x1b[");
  for (int k = 0; k < 10000; ++k) stream.Feed(u"1;");
  stream.Feed(u"31mtext\n");
  EXPECT_EQ(Marked(stream.TakeLines()), "text\n");
}

TEST(RenderTerminal, EveryColourReadsOnALightAndADarkBackground) {
  std::vector<Rgb> colours;
  for (int i = 0; i < 256; ++i) colours.push_back(IndexedColour(i));
  for (Rgb c : {0xFF0000u, 0xFFFF00u, 0x00FFFFu, 0x123456u, 0xFEFEFEu}) colours.push_back(c);
  for (Rgb background : {kWhite, kBlack, 0xFFFFE0u, 0x202020u}) {
    for (Rgb c : colours) {
      SCOPED_TRACE(Hex(c) + " on " + Hex(background));
      EXPECT_GE(ContrastRatio(ReadableColour(c, background), background), 4.5);
    }
  }
  // A colour that already reads well stays as it is.
  EXPECT_EQ(ReadableColour(0x0000EE, kWhite), 0x0000EEu);
  EXPECT_EQ(ReadableColour(0xFFFF00, kBlack), 0xFFFF00u);
}

TEST(RenderTerminal, YellowBecomesADarkAmberOnWhite) {
  const Rgb amber = ReadableColour(BasicColour(3), kWhite);
  const unsigned r = amber >> 16, g = (amber >> 8) & 0xFF, b = amber & 0xFF;
  EXPECT_GT(r, g) << Hex(amber);
  EXPECT_GT(g, b) << Hex(amber);
  EXPECT_GT(r, 2 * b + 60) << Hex(amber);  // a warm colour, not a grey
  EXPECT_LT(r, 0xC0u) << Hex(amber);       // dark
  // The bright yellow too.
  EXPECT_GE(ContrastRatio(ReadableColour(BasicColour(11), kWhite), kWhite), 4.5);
}

}  // namespace
}  // namespace kiln::test
