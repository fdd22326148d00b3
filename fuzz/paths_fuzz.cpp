// SPDX-License-Identifier: GPL-3.0-or-later
// The path rules, in the Windows-era form and in ours: folder and file-name
// parts make up the path, an extension is cut from the file-name part only,
// and DirectoryPart never looks at the final character.
#include <string>
#include <string_view>

#include "fuzz/check.h"
#include "util/base/paths.h"

namespace {

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

void FolderAndNameRules(const std::string& path, const std::string& ext,
                        std::string_view separators) {
  const std::string folder = kiln::ExtractFilePath(path, separators);
  const std::string name = kiln::ExtractFileName(path, separators);
  FUZZ_CHECK(folder + name == path);
  FUZZ_CHECK(name.find_first_of(separators) == std::string::npos);
  FUZZ_CHECK(folder.empty() || separators.find(folder.back()) != std::string_view::npos);

  const std::string bare = kiln::ChangeFileExt(path, "", separators);
  FUZZ_CHECK(kiln::ChangeFileExt(path, ext, separators) == bare + ext);
  FUZZ_CHECK(StartsWith(path, bare) && StartsWith(bare, folder));
  if (kiln::HasFileExt(path, separators)) {
    FUZZ_CHECK(bare.size() < path.size() && path[bare.size()] == '.');
    FUZZ_CHECK(path.find_first_of(separators, bare.size()) == std::string::npos);
  } else {
    FUZZ_CHECK(bare == path);
  }
  // A proper extension is found again and cut again.
  if (!ext.empty() && ext[0] == '.' && ext.find_first_of(separators) == std::string::npos &&
      ext.find('.', 1) == std::string::npos) {
    const std::string changed = kiln::ChangeFileExt(path, ext, separators);
    FUZZ_CHECK(kiln::HasFileExt(changed, separators));
    FUZZ_CHECK(kiln::ChangeFileExt(changed, "", separators) == bare);
  }
  FUZZ_CHECK(kiln::MapNameFromArgument(path, separators) == bare + ".map");
}

void DirectoryPartRules(const std::string& path, char separator) {
  const std::string part = kiln::DirectoryPart(path, separator);
  FUZZ_CHECK(StartsWith(path, part));
  if (part.empty()) {
    // No separator before the final character.
    FUZZ_CHECK(path.size() < 2 || path.find(separator) >= path.size() - 1);
    return;
  }
  FUZZ_CHECK(part.size() < path.size() && part.back() == separator);
  FUZZ_CHECK(path.find(separator, part.size()) >= path.size() - 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text = kiln::fuzz::Text(data, size);
  const std::string path = kiln::fuzz::TakeField(text);
  const std::string ext = kiln::fuzz::TakeField(text);
  for (const std::string_view separators : {kiln::kPosixSeparators, kiln::kWindowsSeparators}) {
    FolderAndNameRules(path, ext, separators);
  }
  for (const char separator : {'/', '\\'}) DirectoryPartRules(path, separator);
  return 0;
}
