// SPDX-License-Identifier: GPL-3.0-or-later
// The output window's file rules: line breaks and encoding on load, CR LF and
// the two failure messages on save, and the name Save As writes to.
#include "util/logtext/logtext.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/programfolder.h"
#include "support/tinytmpfs.h"
#include "util/base/errors.h"

namespace kiln::test {
namespace {

// Checks the log code in both directions: bytes become text plus a list of the lines read as
// Latin-1, and text becomes bytes with CR LF breaks. The list that a decode yields goes into the
// later encode, which is how a loaded log can be saved with its old bytes. The first tests work in
// memory on tables of cases; the fixture tests then send the same rules through LogFileWriter and
// ReadLog on real files. The last two write to a small mounted disk that runs out of room, and are
// skipped where it cannot be mounted.
QByteArray Bytes(const std::string& s) {
  return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}
// The length is passed along, so a NUL byte inside the data does not end the string. The "NUL
// bytes" round trip below depends on it.
std::string Str(const QByteArray& b) {
  return std::string(b.constData(), static_cast<size_t>(b.size()));
}

// Every byte value but CR and LF, in order.
std::string AllOrdinaryBytes() {
  std::string bytes;
  // The counter is an int because an eight-bit char cannot reach 256 and the loop would not end.
  // 256 values less the two breaks leave 254.
  for (int b = 0; b < 256; ++b) {
    if (b != '\r' && b != '\n') bytes.push_back(static_cast<char>(b));
  }
  return bytes;
}

// One whole file in one piece. Whichever of the three steps throws, the exception goes on to the
// caller, so the failure tests wrap this call in InOutMessage.
void WriteText(const std::string& path, QStringView text,
               LogEncoding encoding = LogEncoding::Utf8) {
  LogFileWriter writer(path, encoding);
  writer.Append(text);
  writer.Finish();
}

// Turns a thrown InOutError into its text, so a test can compare messages with a plain equality.
// An exception of another type passes through, and an action that succeeds gives "(no error)",
// which matches no expected message.
std::string InOutMessage(const std::function<void()>& action) {
  try {
    action();
  } catch (const InOutError& error) {
    return error.what();
  }
  return "(no error)";
}

TEST(DecodeLog, EveryKindOfLineBreakBecomesOne) {
  struct Case {
    const char* name;
    std::string bytes;
    QString text;
  };
  // A CR takes a directly following LF with it; other breaks count singly. So "\r\r\n\n" is a lone
  // CR, a CR LF pair and a lone LF, three breaks, while "\n\r" is two.
  const std::vector<Case> cases = {
      {"lone LF", "one\ntwo\nthree", "one\ntwo\nthree"},
      {"lone CR", "one\rtwo\rthree", "one\ntwo\nthree"},
      {"CR LF", "one\r\ntwo\r\nthree", "one\ntwo\nthree"},
      {"mixed", "a\rb\nc\r\nd", "a\nb\nc\nd"},
      {"CR then CR LF then LF", "\r\r\n\n", "\n\n\n"},
      {"LF CR is two breaks", "a\n\rb", "a\n\nb"},
      {"break at the end kept", "last\r\n", "last\n"},
      {"CR at the very end", "last\r", "last\n"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    const LogText log = DecodeLog(Bytes(c.bytes));
    EXPECT_EQ(log.text, c.text) << c.name;
  }
}

// Each line on its own: one stray byte makes its own line Latin-1 and no other.
TEST(DecodeLog, EachLineIsUtf8WhereValidAndLatin1Otherwise) {
  struct Case {
    const char* name;
    std::string bytes;
    // Line numbers from zero, in rising order; empty when the whole log is valid UTF-8.
    std::vector<qsizetype> latin1Lines;
    QString text;
  };
  const std::vector<Case> cases = {
      {"plain ASCII", "qbsp castle.map", {}, "qbsp castle.map"},
      {"UTF-8 accent", "ch\xC3\xA2teau.map", {}, QString::fromUtf8("ch\xC3\xA2teau.map")},
      {"byte-order mark kept", "\xEF\xBB\xBFhi", {}, QString(QChar(0xFEFF)) + "hi"},
      {"Latin-1 accent", "ch\xE2teau", {0}, QString::fromLatin1("ch\xE2teau")},
      {"UTF-8 cut short", "ok \xC3", {0}, QString::fromLatin1("ok \xC3")},
      {"encoded surrogate", "\xED\xA0\x80", {0}, QString::fromLatin1("\xED\xA0\x80")},
      {"overlong slash", "\xC0\xAF", {0}, QString::fromLatin1("\xC0\xAF")},
      {"one bad line among UTF-8 ones",
       "caf\xC3\xA9\nna\xEFve\r\nna\xC3\xAFve",
       {1},
       QString::fromUtf8("caf\xC3\xA9\n") + QString::fromLatin1("na\xEFve\n") +
           QString::fromUtf8("na\xC3\xAFve")},
      {"bad lines side by side and last",
       "\xE9\n\xFF\nok\n\xC3",
       {0, 1, 3},
       QString::fromLatin1("\xE9\n\xFF\nok\n\xC3")},
      {"a sequence cut by a line break spoils both lines' ends only",
       "a\xE2\x82\nb\xC3\xA9",
       {0},
       QString::fromLatin1("a\xE2\x82\n") + QString::fromUtf8("b\xC3\xA9")},
      {"a lone CR is a line break here",
       "\xE9\r\xC3\xA9",
       {0},
       QString::fromLatin1("\xE9\n") + QString::fromUtf8("\xC3\xA9")},
      {"a mark after a bad line stays a character",
       "\xFF\n\xEF\xBB\xBFx",
       {0},
       QString::fromLatin1("\xFF\n") + QChar(0xFEFF) + "x"},
  };
  for (const auto& c : cases) {
    const LogText log = DecodeLog(Bytes(c.bytes));
    EXPECT_EQ(log.latin1Lines, c.latin1Lines) << c.name;
    EXPECT_EQ(log.text, c.text) << c.name;
  }
}

// Keeping its breaks, a log's lines are what line feeds end: a lone CR and
// what it rewrites belong to the line it is in.
TEST(DecodeLogKeepingBreaks, ALineIsWhatALineFeedEnds) {
  // The first line runs up to the first LF, so "50%", the CR and the accented word share index 0.
  // Were the CR a break, as in DecodeLog, the bad line would have index 1. The CRs also stay in
  // the text.
  const LogText log = DecodeLogKeepingBreaks(Bytes("50%\r\xE9t\xE9\r\nok \xC3\xA9\r\n"));
  EXPECT_EQ(log.latin1Lines, std::vector<qsizetype>{0});
  EXPECT_EQ(log.text,
            QString::fromLatin1("50%\r\xE9t\xE9\r\n") + QString::fromUtf8("ok \xC3\xA9\r\n"));
}

TEST(EncodeLog, LoadedBytesComeBackWithCrLfBreaks) {
  // Saving what was loaded gives the same bytes, apart from line breaks.
  const std::vector<std::pair<const char*, std::string>> logs = {
      {"every Latin-1 byte", AllOrdinaryBytes() + "\n" + AllOrdinaryBytes()},
      {"UTF-8 with a mark",
       "\xEF\xBB\xBF"
       "caf\xC3\xA9\r\n\xE2\x82\xAC 3\rend"},
      {"NUL bytes", std::string("a\0b\nc\0", 6)},
      {"Latin-1 and UTF-8 lines mixed", "na\xEFve\r\n\xE2\x82\xAC 3\nsemi \xC3\n\xC3\xA9\r\xE9"},
  };
  for (const auto& [name, bytes] : logs) {
    const LogText log = DecodeLog(Bytes(bytes));
    // The order matters: pairs are reduced to LF before the remaining CRs are replaced. The other
    // way round, each CR LF would turn into two breaks. Only then does every LF grow into CR LF.
    std::string expected = Str(Bytes(bytes).replace("\r\n", "\n").replace('\r', '\n'));
    expected = Str(Bytes(expected).replace("\n", "\r\n"));
    EXPECT_EQ(Str(EncodeLog(log.text, log.latin1Lines)), expected) << name;
  }
}

TEST(EncodeLog, EveryLineBreakBecomesCrLfAndNothingIsAdded) {
  // Qt's text documents part blocks with U+2029 and lines inside a block with U+2028, so text
  // taken from a view can hold these where a file has line feeds.
  const QChar block = QChar::ParagraphSeparator;
  const QChar line = QChar::LineSeparator;
  struct Case {
    const char* name;
    QString text;
    LogEncoding encoding;
    std::string bytes;
  };
  // Here one encoding covers the whole text. The euro sign has no Latin-1 byte, so a single one
  // moves everything to UTF-8, and the E9 before it is written as C3 A9. Half a surrogate pair
  // cannot be encoded and comes out as U+FFFD, the bytes EF BF BD. That literal is split before
  // "b" because b is a hex digit and would be taken into the escape.
  const std::vector<Case> cases = {
      {"empty", "", LogEncoding::Utf8, ""},
      {"one line", "hello there", LogEncoding::Utf8, "hello there"},
      {"break after each line", QString("a") + block + "b" + line, LogEncoding::Utf8, "a\r\nb\r\n"},
      {"all three kinds", QString("a\nb") + line + "c" + block + "d", LogEncoding::Latin1,
       "a\r\nb\r\nc\r\nd"},
      {"only breaks", QString(block) + line, LogEncoding::Latin1, "\r\n\r\n"},
      {"Latin-1 stays one byte", QString::fromLatin1("\xE9\xA0\x80") + block, LogEncoding::Latin1,
       "\xE9\xA0\x80\r\n"},
      // Never a mix: a file read back must be one encoding or the other.
      {"typed euro in Latin-1 text", QString::fromLatin1("\xE9") + QChar(0x20AC),
       LogEncoding::Latin1, "\xC3\xA9\xE2\x82\xAC"},
      {"typed euro after Latin-1 lines",
       QString::fromLatin1("caf\xE9\xA0") + block + "x" + line + QChar(0x20AC), LogEncoding::Latin1,
       "caf\xC3\xA9\xC2\xA0\r\nx\r\n\xE2\x82\xAC"},
      {"typed Greek in Latin-1 text", QString::fromUtf8("\xCE\xA9"), LogEncoding::Latin1,
       "\xCE\xA9"},
      {"typed emoji in Latin-1 text", QString::fromUtf8("x\xF0\x9F\x94\xA5y"), LogEncoding::Latin1,
       "x\xF0\x9F\x94\xA5y"},
      {"UTF-8 text", QString::fromUtf8("\xC3\xA9\xCE\xA9") + block + QChar(0x20AC) + QChar(0xFEFF),
       LogEncoding::Utf8, "\xC3\xA9\xCE\xA9\r\n\xE2\x82\xAC\xEF\xBB\xBF"},
      {"UTF-8 emoji", QString::fromUtf8("\xF0\x9F\x94\xA5"), LogEncoding::Utf8, "\xF0\x9F\x94\xA5"},
      {"half a surrogate pair", QString("a") + QChar(0xD83D) + "b", LogEncoding::Utf8,
       "a\xEF\xBF\xBD"
       "b"},
      {"half a pair at the end", QString("a") + QChar(0xD83D), LogEncoding::Utf8, "a\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Str(EncodeLog(c.text, c.encoding)), c.bytes) << c.name;
  }
}

TEST(EncodeLog, SpecialCharactersAnywhereInLongText) {
  // Long runs of ASCII are encoded several units at a time; a special
  // character at any offset of such a run must still be caught.
  struct Special {
    const char* name;
    QString chars;
    std::string utf8;
    std::string latin1;
  };
  // DEL, 0x7F, is the last character that is one byte in UTF-8, so it guards the upper edge of the
  // ASCII test. The euro and emoji rows have the same bytes in both columns, since Latin-1 cannot
  // hold them.
  const std::vector<Special> specials = {
      {"line feed", "\n", "\r\n", "\r\n"},
      {"line separator", QString(QChar::LineSeparator), "\r\n", "\r\n"},
      {"block separator", QString(QChar::ParagraphSeparator), "\r\n", "\r\n"},
      {"e acute", QString(QChar(0xE9)), "\xC3\xA9", "\xE9"},
      {"DEL stays ASCII", QString(QChar(0x7F)), "\x7F", "\x7F"},
      {"euro", QString(QChar(0x20AC)), "\xE2\x82\xAC", "\xE2\x82\xAC"},
      {"emoji", QString::fromUtf8("\xF0\x9F\x94\xA5"), "\xF0\x9F\x94\xA5", "\xF0\x9F\x94\xA5"},
  };
  const std::string ascii = "abcdefghijklmnopqrstuvwxyz0123";
  for (const auto& special : specials) {
    // Offsets 0 to 17 put the special character at each place of a group of eight or sixteen units
    // and just beyond it. The 30 letters and digits that follow keep a long run after it too.
    for (size_t at = 0; at <= 17; ++at) {
      const QString text = QString::fromStdString(ascii.substr(0, at)) + special.chars +
                           QString::fromStdString(ascii);
      const std::string head = ascii.substr(0, at);
      EXPECT_EQ(Str(EncodeLog(text, LogEncoding::Utf8)), head + special.utf8 + ascii)
          << special.name << " at " << at;
      // Falling back to UTF-8 changes only the special character here, as the rest is ASCII and
      // has the same bytes in both encodings.
      EXPECT_EQ(Str(EncodeLog(text, LogEncoding::Latin1)), head + special.latin1 + ascii)
          << special.name << " at " << at;
    }
  }
}

// Line by line, as the view saves: a listed line goes back to Latin-1 while
// every character fits, any other line is UTF-8.
TEST(EncodeLog, EachListedLineInLatin1WhileItFits) {
  const QChar block = QChar::ParagraphSeparator;
  const QChar line = QChar::LineSeparator;
  struct Case {
    const char* name;
    QString text;
    std::vector<qsizetype> latin1Lines;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"none listed", QString::fromLatin1("caf\xE9\nna\xEFve"), {}, "caf\xC3\xA9\r\nna\xC3\xAFve"},
      {"the second of three",
       QString::fromLatin1("\xE9\n\xE9") + line + QString::fromLatin1("\xE9"),
       {1},
       "\xC3\xA9\r\n\xE9\r\n\xC3\xA9"},
      {"a euro typed into a listed line makes that line UTF-8",
       QString::fromLatin1("\xE9") + QChar(0x20AC) + block + QString::fromLatin1("\xE9"),
       {0, 1},
       "\xC3\xA9\xE2\x82\xAC\r\n\xE9"},
      {"the last line, after a break", QString::fromLatin1("a\n\xFF"), {1}, "a\r\n\xFF"},
      {"a listed line past the end changes nothing", "a", {0, 7}, "a"},
      {"empty", "", {0}, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Str(EncodeLog(c.text, c.latin1Lines)), c.bytes) << c.name;
  }
}

class LogFiles : public ::testing::Test {
 protected:
  TempProgramFolder folder;
};

// A writer takes each piece in the encoding given with it.
TEST_F(LogFiles, WriterTakesEachPieceInItsEncoding) {
  const std::string path = folder.Path("mixed.txt");
  LogFileWriter writer(path);
  // With no encoding given to the writer or the piece, the accent comes out as C3 A9, so UTF-8 is
  // the default.
  writer.Append(QString::fromLatin1("caf\xE9\n"));
  writer.Append(QString::fromLatin1("na\xEFve\n"), LogEncoding::Latin1);
  writer.Append(QString::fromLatin1("\xE9"), LogEncoding::Utf8);
  // The writer still exists when the file is read below, so the text must be in the file once
  // Finish returns.
  writer.Finish();
  EXPECT_EQ(ReadFile(path), "caf\xC3\xA9\r\nna\xEFve\r\n\xC3\xA9");
}

TEST_F(LogFiles, ReadsTheWholeFile) {
  // The break and "end" come after 300000 bytes, so a reader that stopped after a first partial
  // read would lose them.
  const std::string big = std::string(300000, 'x') + "\r\nend";
  WriteFile(folder.Path("QBSP.txt"), big);
  const auto log = ReadLog(folder.Path("QBSP.txt"));
  ASSERT_TRUE(log.has_value());
  EXPECT_EQ(log->text, QString(300000, 'x') + "\nend");
}

TEST_F(LogFiles, FailsWhenMissingUnreadableOrTooBig) {
  // On Linux a folder can be opened for reading and fails only at the read itself. That failure
  // must not pass for an empty log.
  std::filesystem::create_directory(folder.Path("Light.txt"));
  WriteFile(folder.Path("ten.txt"), "0123456789");
  EXPECT_FALSE(ReadLog(folder.Path("missing.txt")).has_value());
  EXPECT_FALSE(ReadLog(folder.Path("Light.txt")).has_value()) << "a folder in the log's place";
  // The limit is inclusive: ten bytes are refused at 9 and returned whole at 10.
  EXPECT_FALSE(ReadLog(folder.Path("ten.txt"), 9).has_value());
  const auto atLimit = ReadLog(folder.Path("ten.txt"), 10);
  ASSERT_TRUE(atLimit.has_value());
  EXPECT_EQ(atLimit->text, "0123456789");
}

TEST_F(LogFiles, SizeIsOnlyAHint) {
  // /proc files report size 0 yet have content; the limit still holds.
  const auto status = ReadLog("/proc/self/status");
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(status->text.startsWith("Name:"));
  // The reported size of 0 is below any limit, so only counting the bytes as they arrive can
  // refuse this file.
  EXPECT_FALSE(ReadLog("/proc/self/status", 16).has_value());
}

TEST_F(LogFiles, WriteReplacesAnExistingFile) {
  const std::string path = folder.Path("saved.txt");
  // Longer than what replaces it, so old bytes left behind the new end would show in the
  // comparison.
  WriteFile(path, std::string(5000, 'o'));
  WriteText(path, u"new\ntext");
  EXPECT_EQ(ReadFile(path), "new\r\ntext");
  // An empty text must still empty the file, not leave the previous one in place.
  WriteText(path, u"");
  EXPECT_TRUE(Exists(path));
  EXPECT_EQ(ReadFile(path), "");
}

TEST_F(LogFiles, WriteInPiecesEqualsEncodingAtOnce) {
  // Far more than one buffer, with a surrogate pair where a piece is cut in
  // the text that needs UTF-8; the other stays within Latin-1 throughout.
  for (const bool wide : {true, false}) {
    // Each round of the loop below adds 1002 units: 1000 letters, one special character and a
    // block separator. From 349532 units it takes 2646 rounds to pass three million, ending at
    // 3000824.
    QString text =
        QString(349524, 'a') +
        (wide ? QString::fromUtf8("\xF0\x9F\x94\xA5") : QString::fromLatin1("\xFE\xFF")) + "\n";
    text += QString::fromLatin1("caf\xE9") + QChar(QChar::LineSeparator);
    while (text.size() < 3'000'000)
      text += text.first(1000) + QChar(wide ? 0x20AC : 0xE9) + QChar::ParagraphSeparator;
    // The encoding is settled from the whole text before anything is written, because bytes
    // already in the file as Latin-1 could not be changed when a euro turned up later.
    const LogEncoding encoding = SaveEncoding(LogEncoding::Latin1, text);
    ASSERT_EQ(encoding, wide ? LogEncoding::Utf8 : LogEncoding::Latin1);
    const std::string path = folder.Path("pieces.txt");
    {
      LogFileWriter writer(path, encoding);
      // Four calls: three full pieces and a shorter last one, as mid() stops at the end of the
      // text.
      for (qsizetype at = 0; at < text.size(); at += 777'777) writer.Append(text.mid(at, 777'777));
      writer.Finish();
    }
    // EncodeLog is given Latin1 in both rounds and moves to UTF-8 by itself for the wide text, so
    // the two ways of choosing the encoding must agree.
    EXPECT_EQ(ReadFile(path), Str(EncodeLog(text, LogEncoding::Latin1))) << "wide: " << wide;
  }
}

// The one encoding of a whole text, found piece by piece.
TEST(SaveEncoding, LatinOneOnlyWhileEveryCharacterFits) {
  const QChar block = QChar::ParagraphSeparator;
  const QChar line = QChar::LineSeparator;
  struct Case {
    const char* name;
    LogEncoding loaded;
    QString text;
    LogEncoding saved;
  };
  // U+2028 and U+2029 lie above 0xFF but are written as CR LF, so they do not force UTF-8. The
  // choice goes one way: "plain" would fit Latin-1, yet a log loaded as UTF-8 stays so.
  const std::vector<Case> cases = {
      {"Latin-1 text", LogEncoding::Latin1, QString::fromLatin1("caf\xE9 \xFF\x80"),
       LogEncoding::Latin1},
      {"line breaks of the view are no characters", LogEncoding::Latin1,
       QString("a\n") + line + "b" + block, LogEncoding::Latin1},
      {"one euro", LogEncoding::Latin1, QString::fromLatin1("caf\xE9 ") + QChar(0x20AC),
       LogEncoding::Utf8},
      {"half a surrogate pair", LogEncoding::Latin1, QString(QChar(0xD83D)), LogEncoding::Utf8},
      {"UTF-8 stays UTF-8", LogEncoding::Utf8, "plain", LogEncoding::Utf8},
      {"empty", LogEncoding::Latin1, "", LogEncoding::Latin1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SaveEncoding(c.loaded, c.text), c.saved) << c.name;
  }
}

TEST_F(LogFiles, WriteFailuresNameTheirCause) {
  // A folder already bearing the file's name cannot be opened for writing, and gives the same
  // message as a missing parent folder.
  std::filesystem::create_directory(folder.Path("taken"));
  const std::string noFolder = folder.Path("nofolder/out.txt");
  EXPECT_EQ(InOutMessage([&] { WriteText(noFolder, u"x"); }), "Cannot create file " + noFolder);
  EXPECT_FALSE(Exists(noFolder));
  EXPECT_EQ(InOutMessage([&] { WriteText(folder.Path("taken"), u"x"); }),
            "Cannot create file " + folder.Path("taken"));
}

// A tiny tmpfs in the test's folder, full or nearly so.
class LogFilesOnTinyDisk : public LogFiles {
 protected:
  // The mount point has to exist before the mount. Mounting needs rights that many machines do not
  // give, so a refusal skips the test body; TearDown still runs.
  void SetUp() override {
    std::filesystem::create_directory(mountPoint);
    disk = std::make_unique<TinyTmpfs>(mountPoint);
    if (!disk->Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << disk->Problem();
  }
  // Ends the disk while the base fixture's folder, which holds the mount point, still exists.
  void TearDown() override { disk.reset(); }

  // Built from the base fixture's folder, which is constructed before the members here.
  const std::string mountPoint = folder.Path("tiny");
  std::unique_ptr<TinyTmpfs> disk;
};

TEST_F(LogFilesOnTinyDisk, FullDiskFailsSmallTextAtTheEndAndBigTextOnTheWay) {
  ASSERT_TRUE(disk->Fill());
  const std::string path = mountPoint + "/out.txt";
  // One character stays in the writer's buffer, so the full disk is noticed only when Finish
  // writes it out.
  EXPECT_EQ(InOutMessage([&] { WriteText(path, u"x"); }), "Stream write error");
  EXPECT_EQ(InOutMessage([&] {
              LogFileWriter writer(path, LogEncoding::Utf8);
              writer.Append(QString(2'000'000, 'x'));
              // Reached only if Append returned without throwing. There is no Finish in this
              // action, so the error has to come from Append itself.
              ADD_FAILURE() << "the first full buffer should fail";
            }),
            "Stream write error");
}

TEST_F(LogFilesOnTinyDisk, FullDiskKeepsWhatWasWritten) {
  const std::string path = mountPoint + "/saved.txt";
  // The disk is not filled beforehand; the text alone is more than it holds. Having no breaks, it
  // takes one byte per character, so the file size and text.size() can be compared directly.
  const QString text(64 * 1024, 'L');
  const std::string message = InOutMessage([&] { WriteText(path, text); });
  EXPECT_EQ(message, "Stream write error");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  const std::string written = ReadFile(path);
  // Both bounds are needed: some of the text arrived, but not all of it. The last check then shows
  // that what did arrive is undamaged.
  EXPECT_GT(written.size(), 0u);
  EXPECT_LT(written.size(), static_cast<size_t>(text.size()));
  EXPECT_EQ(written, std::string(written.size(), 'L'));
}

}  // namespace
}  // namespace kiln::test
