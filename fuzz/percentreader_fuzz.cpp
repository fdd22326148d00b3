// SPDX-License-Identifier: GPL-3.0-or-later
// The percent-mark reader: however the log is cut into reads, after each read
// the newest mark is that of the text read so far, found here by a plain
// search of each stretch between gaps; a mark cut by a gap is no mark.
// Input: read lengths, one byte each, up to the first NUL (a length with its
// top bit set is followed by a gap); then the log's bytes.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/check.h"
#include "util/logtext/percentreader.h"

namespace {

// The value of the mark "[" + up to three blanks + one to three digits +
// "%]" (at most 100) that starts at text[at], if one does.
std::optional<int> MarkAt(std::string_view text, std::size_t at) {
  if (text[at] != '[') return std::nullopt;
  std::size_t i = at + 1;
  for (int blanks = 0; blanks < 3 && i < text.size() && text[i] == ' '; ++blanks) ++i;
  int value = 0;
  int digits = 0;
  for (; digits < 3 && i < text.size() && text[i] >= '0' && text[i] <= '9'; ++digits, ++i)
    value = value * 10 + (text[i] - '0');
  if (digits == 0 || i + 1 >= text.size() || text[i] != '%' || text[i + 1] != ']')
    return std::nullopt;
  if (value > 100) return std::nullopt;
  return value;
}

// The newest mark wholly inside text, or latest when there is none.
std::optional<int> Newest(std::string_view text, std::optional<int> latest) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (const auto mark = MarkAt(text, at)) latest = mark;
  }
  return latest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string log = kiln::fuzz::Text(data, size);
  const std::string lengths = kiln::fuzz::TakeField(log);
  const std::string_view all(log);

  kiln::PercentReader reader;
  FUZZ_CHECK(!reader.Latest());
  std::optional<int> before;  // the newest mark of the stretches ended by gaps
  std::size_t stretch = 0;    // where the stretch being read starts
  std::size_t from = 0;
  for (const char length : lengths) {
    const auto bits = static_cast<unsigned char>(length);
    const std::size_t to = std::min(all.size(), from + (bits & 0x7F));
    reader.Read(all.substr(from, to - from));
    from = to;
    const std::optional<int> now = Newest(all.substr(stretch, from - stretch), before);
    FUZZ_CHECK(reader.Latest() == now);
    if (bits & 0x80) {
      reader.Gap();
      FUZZ_CHECK(reader.Latest() == now);
      before = now;
      stretch = from;
    }
  }
  reader.Read(all.substr(from));
  const std::optional<int> latest = Newest(all.substr(stretch), before);
  FUZZ_CHECK(reader.Latest() == latest);
  FUZZ_CHECK(!latest || (*latest >= 0 && *latest <= 100));
  reader.Restart();
  FUZZ_CHECK(!reader.Latest());
  reader.Read(all);
  FUZZ_CHECK(reader.Latest() == Newest(all, std::nullopt));
  return 0;
}
