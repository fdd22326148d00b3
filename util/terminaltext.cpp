#include "util/terminaltext.h"

#include <array>
#include <cmath>
#include <optional>
#include <string_view>

namespace kiln {

namespace {

constexpr char16_t kEsc = 0x1B;
constexpr char16_t kBel = 0x07;

constexpr std::array<Rgb, 16> kBasic = {
    0x000000, 0xCD0000, 0x00A000, 0xC08000, 0x0000EE, 0xCD00CD, 0x00A0A0, 0xE5E5E5,
    0x7F7F7F, 0xFF0000, 0x00D000, 0xE0A000, 0x5C5CFF, 0xFF00FF, 0x00D0D0, 0xFFFFFF,
};

double Channel(Rgb colour, int shift) {
  const double c = ((colour >> shift) & 0xFF) / 255.0;
  return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(Rgb colour) {
  return 0.2126 * Channel(colour, 16) + 0.7152 * Channel(colour, 8) + 0.0722 * Channel(colour, 0);
}

Rgb Mix(Rgb from, Rgb to, double share) {
  Rgb mixed = 0;
  for (int shift : {16, 8, 0}) {
    const double a = (from >> shift) & 0xFF;
    const double b = (to >> shift) & 0xFF;
    mixed |= static_cast<Rgb>(std::lround(a + (b - a) * share)) << shift;
  }
  return mixed;
}

bool IsDigitOrSeparator(char16_t c) {
  return (c >= u'0' && c <= u'9') || c == u';' || c == u':';
}

// The numbers of one ';'-separated group; an empty number counts as 0.
std::vector<int> Numbers(std::u16string_view group, char16_t separator) {
  std::vector<int> numbers;
  int value = 0;
  for (char16_t c : group) {
    if (c == separator) {
      numbers.push_back(value);
      value = 0;
    } else if (c >= u'0' && c <= u'9') {
      value = std::min(value * 10 + (c - u'0'), 100000);
    }
  }
  numbers.push_back(value);
  return numbers;
}

// An extended colour (after 38, 48 or 58): "5;N" or "2;R;G;B". Takes what it
// reads from the front of args and gives the colour, if it names one.
std::optional<Rgb> ExtendedColour(const std::vector<int>& args, std::size_t& at) {
  if (at >= args.size()) return std::nullopt;
  const int kind = args[at++];
  if (kind == 5 && at < args.size()) {
    const int index = args[at++];
    if (index >= 0 && index < 256) return IndexedColour(index);
    return std::nullopt;
  }
  if (kind == 2 && at + 2 < args.size()) {
    const auto part = [](int v) { return static_cast<Rgb>(std::clamp(v, 0, 255)); };
    const Rgb rgb = part(args[at]) << 16 | part(args[at + 1]) << 8 | part(args[at + 2]);
    at += 3;
    return rgb;
  }
  return std::nullopt;
}

class Terminal {
 public:
  Terminal(qsizetype size, Rgb background) : background_(background) { out_.text.reserve(size); }

  void Write(QStringView piece) {
    if (piece.isEmpty()) return;
    if (rewrite_) {
      Rewind();
      rewrite_ = false;
    }
    const qsizetype start = out_.text.size();
    out_.text.append(piece);
    if (!colour_) return;
    if (!out_.runs.empty()) {
      ColourRun& last = out_.runs.back();
      if (last.colour == *colour_ && last.start + last.length == start) {
        last.length += piece.size();
        return;
      }
    }
    out_.runs.push_back({start, piece.size(), *colour_});
  }

  void EndLine() {
    out_.text.append(u'\n');
    lineStart_ = out_.text.size();
    rewrite_ = false;
  }

  // What follows replaces the line, once something follows.
  void CarriageReturn() { rewrite_ = true; }

  void Sgr(std::u16string_view parameters) {
    std::vector<int> args;
    // A group with ':' is one attribute with its own sub-parameters
    // ("38:2::R:G:B" has a colour-space field before the three parts).
    for (std::size_t from = 0; from <= parameters.size();) {
      std::size_t to = parameters.find(u';', from);
      if (to == std::u16string_view::npos) to = parameters.size();
      const std::u16string_view group = parameters.substr(from, to - from);
      from = to + 1;
      if (group.find(u':') == std::u16string_view::npos) {
        args.push_back(Numbers(group, u';').front());
        continue;
      }
      std::vector<int> sub = Numbers(group, u':');
      if (sub.size() == 6 && sub[1] == 2) sub.erase(sub.begin() + 2);
      std::size_t at = 1;
      if (sub[0] == 38) {
        if (auto colour = ExtendedColour(sub, at)) SetColour(*colour);
      }
    }
    for (std::size_t at = 0; at < args.size();) {
      const int code = args[at++];
      if (code == 0 || code == 39) {
        colour_.reset();
      } else if (code >= 30 && code <= 37) {
        SetColour(BasicColour(code - 30));
      } else if (code >= 90 && code <= 97) {
        SetColour(BasicColour(code - 90 + 8));
      } else if (code == 38) {
        if (auto colour = ExtendedColour(args, at)) SetColour(*colour);
      } else if (code == 48 || code == 58) {
        ExtendedColour(args, at);  // background and underline colours: skipped
      }
    }
  }

  TerminalText Take() { return std::move(out_); }

 private:
  void SetColour(Rgb colour) { colour_ = ReadableColour(colour, background_); }

  void Rewind() {
    out_.text.truncate(lineStart_);
    while (!out_.runs.empty() && out_.runs.back().start >= lineStart_) out_.runs.pop_back();
    if (!out_.runs.empty()) {
      ColourRun& last = out_.runs.back();
      last.length = std::min(last.length, lineStart_ - last.start);
    }
  }

  TerminalText out_;
  Rgb background_;
  std::optional<Rgb> colour_;
  qsizetype lineStart_ = 0;
  bool rewrite_ = false;
};

// The end of a string sequence (OSC, DCS, SOS, PM, APC) that starts at from:
// just past its BEL or ESC \, or at the line break or text end that cuts it.
qsizetype StringSequenceEnd(std::u16string_view s, qsizetype from) {
  const auto n = static_cast<qsizetype>(s.size());
  for (qsizetype i = from; i < n; ++i) {
    if (s[i] == kBel) return i + 1;
    if (s[i] == u'\n' || s[i] == u'\r') return i;
    if (s[i] == kEsc && i + 1 < n && s[i + 1] == u'\\') return i + 2;
  }
  return n;
}

}  // namespace

Rgb BasicColour(int index) {
  return kBasic[static_cast<std::size_t>(std::clamp(index, 0, 15))];
}

Rgb IndexedColour(int index) {
  if (index < 16) return BasicColour(index);
  if (index < 232) {
    static constexpr std::array<Rgb, 6> kLevels = {0, 95, 135, 175, 215, 255};
    const int n = index - 16;
    return kLevels[n / 36] << 16 | kLevels[n / 6 % 6] << 8 | kLevels[n % 6];
  }
  const auto grey = static_cast<Rgb>(8 + 10 * (std::min(index, 255) - 232));
  return grey << 16 | grey << 8 | grey;
}

double ContrastRatio(Rgb a, Rgb b) {
  const double la = Luminance(a);
  const double lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Rgb ReadableColour(Rgb colour, Rgb background) {
  constexpr double kReadable = 4.5;
  const Rgb target = Luminance(background) > 0.18 ? 0x000000 : 0xFFFFFF;
  // Darkening keeps the hue: a yellow becomes an amber, then a brown.
  for (int step = 0; step <= 20; ++step) {
    const Rgb mixed = Mix(colour, target, step / 20.0);
    if (ContrastRatio(mixed, background) >= kReadable) return mixed;
  }
  return target;
}

TerminalText RenderTerminal(QStringView text, Rgb background) {
  const std::u16string_view output(text.utf16(), static_cast<std::size_t>(text.size()));
  Terminal terminal(text.size(), background);
  const qsizetype n = text.size();
  qsizetype i = 0;
  while (i < n) {
    // Plain text up to the next character with a meaning of its own.
    qsizetype plain = i;
    while (plain < n && output[plain] != kEsc && output[plain] != u'\r' && output[plain] != u'\n') {
      ++plain;
    }
    terminal.Write(text.sliced(i, plain - i));
    i = plain;
    if (i == n) break;
    const char16_t c = output[i];
    if (c == u'\n') {
      terminal.EndLine();
      ++i;
      continue;
    }
    if (c == u'\r') {
      if (i + 1 < n && output[i + 1] == u'\n') {
        terminal.EndLine();
        i += 2;
      } else {
        terminal.CarriageReturn();
        ++i;
      }
      continue;
    }
    // An escape sequence.
    if (i + 1 == n) break;
    const char16_t kind = output[i + 1];
    if (kind == u'[') {
      qsizetype j = i + 2;
      while (j < n && output[j] >= 0x30 && output[j] <= 0x3F) ++j;
      const qsizetype parametersEnd = j;
      while (j < n && output[j] >= 0x20 && output[j] <= 0x2F) ++j;
      if (j < n && output[j] >= 0x40 && output[j] <= 0x7E) {
        const std::u16string_view parameters = output.substr(i + 2, parametersEnd - i - 2);
        bool numeric = true;
        for (char16_t p : parameters) numeric = numeric && IsDigitOrSeparator(p);
        if (output[j] == u'm' && parametersEnd == j && numeric) terminal.Sgr(parameters);
        i = j + 1;
      } else {
        i = j;  // broken off by a character that belongs to no sequence
      }
    } else if (kind == u']' || kind == u'P' || kind == u'X' || kind == u'^' || kind == u'_') {
      i = StringSequenceEnd(output, i + 2);
    } else if (kind >= 0x20 && kind <= 0x2F) {
      qsizetype j = i + 1;
      while (j < n && output[j] >= 0x20 && output[j] <= 0x2F) ++j;
      i = (j < n && output[j] >= 0x30 && output[j] <= 0x7E) ? j + 1 : j;
    } else if (kind >= 0x30 && kind <= 0x7E) {
      i += 2;
    } else {
      ++i;  // a lone ESC
    }
  }
  return terminal.Take();
}

}  // namespace kiln
