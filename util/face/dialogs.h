// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one seam for everything that asks the user: message boxes and file
// choosers. The application installs the Qt implementation; tests install a
// scripted one that records what was shown and answers as told.
#include <optional>
#include <string>
#include <vector>

namespace kiln {

inline constexpr const char* kApplicationTitle = "Kilnmark";

enum class MsgIcon { None, Error, Question, Stop };
enum class MsgButtons { Ok, YesNo };
enum class MsgResult { Ok, Yes, No, Closed };

struct MessageRequest {
  std::string title;
  std::string text;
  MsgIcon icon = MsgIcon::None;
  MsgButtons buttons = MsgButtons::Ok;
  bool operator==(const MessageRequest&) const = default;
};

struct FileFilter {
  std::string name;      // "3D MAPs"
  std::string patterns;  // "*.map", or several joined by ";"
  bool operator==(const FileFilter&) const = default;
};

struct ChooserRequest {
  std::string title;
  std::vector<FileFilter> filters;
  int filterIndex = 0;        // the entry selected at first, from 0
  std::string initialPath;    // the file to start from (its folder too); may be empty
  bool mustExist = false;     // only existing files can be chosen
  std::string defaultSuffix;  // appended to a name typed without extension ("txt")
  bool folder = false;        // a folder is chosen, not a file
};

// A one-line text asked for, such as a new profile's name.
struct TextRequest {
  std::string title;
  std::string label;
  std::string text;  // offered at first
  bool operator==(const TextRequest&) const = default;
};

struct ChooserResult {
  std::string path;
  int filterIndex = 0;
};

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  virtual MsgResult Message(const MessageRequest& request) = 0;
  virtual std::optional<ChooserResult> ChooseFile(const ChooserRequest& request) = 0;
  // The text entered, or nothing when cancelled. A face without a user has
  // nobody to ask.
  virtual std::optional<std::string> AskText(const TextRequest& /*request*/) {
    return std::nullopt;
  }
};

// Installs the implementation used from now on; nullptr restores the fallback,
// which writes to standard error and answers OK (or No to a question).
void InstallDialogs(Dialogs* dialogs);
Dialogs& CurrentDialogs();

// Titled "Kilnmark", no symbol, one OK.
void ShowNotice(const std::string& text);
// Titled "Error", error symbol, OK or "&Yes"/"&No".
MsgResult ShowErrorBox(const std::string& text, MsgButtons buttons = MsgButtons::Ok);
// Titled "Confirm", question symbol, "&Yes"/"&No".
MsgResult ShowConfirm(const std::string& text);
// The default report of an error that escaped an event handler:
// titled "Kilnmark", stop symbol, one OK, the message followed by ".".
void ShowDefaultReport(const std::string& message);
// An error that escaped start-up: titled "Application Error".
void ShowApplicationError(const std::string& message);

std::optional<ChooserResult> ChooseFile(const ChooserRequest& request);
std::optional<std::string> AskText(const TextRequest& request);

}  // namespace kiln
