// SPDX-License-Identifier: GPL-3.0-or-later
// Error messages travel whole from where they are made to the box that shows
// them, a NUL byte from a hand-damaged settings value included.
#include "util/base/errors.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "support/programfolder.h"
#include "support/scripteddialogs.h"
#include "util/base/intparse.h"
#include "util/face/dialogs.h"
#include "util/face/errorhook.h"
#include "util/settings/placement.h"

namespace kiln::test {
namespace {

using namespace std::string_literals;

// The message of the error the action throws; empty when it throws none.
std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& error) {
    return ErrorMessage(error);
  }
  return {};
}

TEST(ErrorMessages, ANulByteInANumberKeepsTheWholeMessage) {
  struct Case {
    const char* name;
    std::function<void()> action;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"VISLevel", [] { StrToInt("2\0x"s); }, "'2\0x' is not a valid integer value"s},
      {"only a NUL", [] { StrToInt("\0"s); }, "'\0' is not a valid integer value"s},
      {"placement number", [] { TextToPlacement("0 12\0 3 4 5"s); },
       "'12\0' is not a valid integer value"s},
      {"message made whole", [] { throw InOutError("a\0b"s); }, "a\0b"s},
      {"not one of ours", [] { throw std::runtime_error("plain"); }, "plain"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MessageOf(c.action), c.message) << c.name;
  }
}

TEST(ErrorMessages, TheHookAndTheDefaultReportGetTheWholeText) {
  const ConvertError error("'2\0x' is not a valid integer value"s);
  ScriptedDialogs dialogs;
  ReportError(error);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0],
            (MessageRequest{kApplicationTitle, "'2\0x' is not a valid integer value."s,
                            MsgIcon::Stop, MsgButtons::Ok}));
  std::string hooked;
  const int owner = 0;
  InstallErrorHook(&owner, [&](const std::string& message) { hooked = message; });
  ReportError(error);
  RemoveErrorHook(&owner);
  EXPECT_EQ(hooked, "'2\0x' is not a valid integer value"s);
  EXPECT_EQ(dialogs.messages.size(), 1u) << "the hook, not a box";
}

// Without a person to ask, a box is written to standard error, whole.
TEST(ErrorMessages, TheFallbackWritesTheWholeTextToStandardError) {
  TempProgramFolder folder;
  const std::string path = folder.Path("stderr.txt");
  std::fflush(stderr);
  const int saved = dup(STDERR_FILENO);
  std::FILE* file = std::fopen(path.c_str(), "w");
  ASSERT_NE(file, nullptr);
  dup2(fileno(file), STDERR_FILENO);
  ShowDefaultReport("'2\0x' is not a valid integer value"s);
  std::fflush(stderr);
  dup2(saved, STDERR_FILENO);
  close(saved);
  std::fclose(file);
  EXPECT_EQ(ReadFile(path), "Kilnmark: '2\0x' is not a valid integer value.\n"s);
}

// A code in a box is followed by what it means, so the user need not look it up.
TEST(ErrorMessages, AnErrorCodeComesWithItsMeaningInWords) {
  const struct {
    int code;
    const char* text;
  } cases[] = {
      {13, "13 (Permission denied)"},     {2, "2 (No such file or directory)"},
      {21, "21 (Is a directory)"},        {28, "28 (No space left on device)"},
      {30, "30 (Read-only file system)"}, {65535, "65535 (Unknown error 65535)"},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorCodeWithReason(c.code), c.text);
}

}  // namespace
}  // namespace kiln::test
