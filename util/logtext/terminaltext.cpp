// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/logtext/terminaltext.h"

#include <algorithm>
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
    // Each ';'-separated group in order; a group with ':' is one attribute
    // with its own sub-parameters ("38:2::R:G:B" has a colour-space field
    // before the three parts).
    std::vector<std::vector<int>> groups;
    for (std::size_t from = 0; from <= parameters.size();) {
      std::size_t to = parameters.find(u';', from);
      if (to == std::u16string_view::npos) to = parameters.size();
      groups.push_back(Numbers(parameters.substr(from, to - from), u':'));
      from = to + 1;
    }
    for (std::size_t at = 0; at < groups.size();) {
      const std::vector<int>& group = groups[at++];
      const int code = group.front();
      if (group.size() > 1) {
        std::vector<int> sub(group.begin() + 1, group.end());
        if (sub.size() == 5 && sub[0] == 2) sub.erase(sub.begin() + 1);
        std::size_t used = 0;
        const auto colour = ExtendedColour(sub, used);
        if (code == 38 && colour) SetColour(*colour);
      } else if (code == 0 || code == 39) {
        colour_.reset();
      } else if (code >= 30 && code <= 37) {
        SetColour(BasicColour(code - 30));
      } else if (code >= 90 && code <= 97) {
        SetColour(BasicColour(code - 90 + 8));
      } else if (code == 38 || code == 48 || code == 58) {
        // The colour's numbers are the plain groups after it (at most four);
        // background and underline colours are read past and skipped.
        std::vector<int> rest;
        for (std::size_t k = at; k < groups.size() && groups[k].size() == 1 && rest.size() < 4; ++k)
          rest.push_back(groups[k].front());
        std::size_t used = 0;
        const auto colour = ExtendedColour(rest, used);
        at += used;
        if (code == 38 && colour) SetColour(*colour);
      }
    }
  }

  TerminalText Take() { return std::move(out_); }

  // The ended lines handed over; the open line stays, counted from 0.
  TerminalText TakeLines() {
    TerminalText lines;
    lines.text = out_.text.first(lineStart_);
    out_.text.remove(0, lineStart_);
    auto open = out_.runs.begin();
    while (open != out_.runs.end() && open->start < lineStart_) ++open;
    lines.runs.assign(out_.runs.begin(), open);
    out_.runs.erase(out_.runs.begin(), open);
    for (ColourRun& run : out_.runs) run.start -= lineStart_;
    lineStart_ = 0;
    return lines;
  }

  TerminalText OpenLine() const {
    TerminalText line;
    line.text = out_.text.sliced(lineStart_);
    for (const ColourRun& run : out_.runs) {
      if (run.start >= lineStart_)
        line.runs.push_back({run.start - lineStart_, run.length, run.colour});
    }
    return line;
  }

 private:
  // A log repeats a handful of colours thousands of times, and making one
  // readable takes up to a few dozen luminance sums: the latest few are kept.
  void SetColour(Rgb colour) {
    const auto end = known_.begin() + static_cast<std::ptrdiff_t>(knownCount_);
    const auto found =
        std::find_if(known_.begin(), end, [&](const Known& k) { return k.raw == colour; });
    if (found != end) {
      colour_ = found->readable;
      return;
    }
    colour_ = ReadableColour(colour, background_);
    known_[nextKnown_] = {colour, *colour_};
    nextKnown_ = (nextKnown_ + 1) % known_.size();
    knownCount_ = std::min(knownCount_ + 1, known_.size());
  }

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
  struct Known {
    Rgb raw = 0;
    Rgb readable = 0;
  };
  std::array<Known, 16> known_{};
  std::size_t knownCount_ = 0;
  std::size_t nextKnown_ = 0;
  qsizetype lineStart_ = 0;
  bool rewrite_ = false;
};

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

// Reads the output one character at a time, carrying a sequence that a
// piece's end cuts off over to the next piece.
class TerminalScanner {
 public:
  explicit TerminalScanner(Rgb background, qsizetype sizeHint = 0)
      : terminal_(sizeHint, background) {}

  void Feed(QStringView piece) {
    const qsizetype n = piece.size();
    qsizetype plain = -1;  // where the plain text not yet written starts
    const auto flush = [&](qsizetype to) {
      if (plain >= 0) terminal_.Write(piece.sliced(plain, to - plain));
      plain = -1;
    };
    for (qsizetype i = 0; i < n;) {
      const char16_t c = piece[i].unicode();
      if (state_ == State::Text && c != kEsc && c != u'\r' && c != u'\n') {
        if (plain < 0) plain = i;
        ++i;
        continue;
      }
      flush(i);
      if (Step(c)) ++i;
    }
    flush(n);
  }

  Terminal& Output() { return terminal_; }

 private:
  enum class State {
    Text,
    Escape,
    CsiParameters,
    CsiIntermediates,
    EscIntermediates,
    String,
    StringEscape
  };
  // A longer parameter list is read as no colour rather than kept growing.
  static constexpr std::size_t kMaxParameters = 256;

  // One character outside plain text; false when it ended a sequence
  // without belonging to it and is to be read again as text.
  bool Step(char16_t c) {
    switch (state_) {
      case State::Text:
        if (c == u'\n') {
          terminal_.EndLine();
        } else if (c == u'\r') {
          // A CR LF ends the line as a lone LF does: the rewrite the CR
          // asks for never comes.
          terminal_.CarriageReturn();
        } else {
          state_ = State::Escape;
        }
        return true;
      case State::Escape:
        if (c == u'[') {
          state_ = State::CsiParameters;
          parameters_.clear();
          intermediates_ = false;
          return true;
        }
        if (c == u']' || c == u'P' || c == u'X' || c == u'^' || c == u'_') {
          state_ = State::String;
          return true;
        }
        if (c >= 0x20 && c <= 0x2F) {
          state_ = State::EscIntermediates;
          return true;
        }
        state_ = State::Text;
        return c >= 0x30 && c <= 0x7E;  // else a lone ESC: the character is text
      case State::CsiParameters:
        if (c >= 0x30 && c <= 0x3F) {
          if (parameters_.size() <= kMaxParameters) parameters_.push_back(c);
          return true;
        }
        [[fallthrough]];
      case State::CsiIntermediates:
        if (c >= 0x20 && c <= 0x2F) {
          state_ = State::CsiIntermediates;
          intermediates_ = true;
          return true;
        }
        state_ = State::Text;
        if (c < 0x40 || c > 0x7E) return false;  // broken off: the character is text
        if (c == u'm' && !intermediates_ && parameters_.size() <= kMaxParameters &&
            std::all_of(parameters_.begin(), parameters_.end(), IsDigitOrSeparator)) {
          terminal_.Sgr(parameters_);
        }
        return true;
      case State::EscIntermediates:
        if (c >= 0x20 && c <= 0x2F) return true;
        state_ = State::Text;
        return c >= 0x30 && c <= 0x7E;
      case State::String:
        if (c == kBel) {
          state_ = State::Text;
        } else if (c == u'\n' || c == u'\r') {
          state_ = State::Text;  // a line break cuts the sequence and stays
          return false;
        } else if (c == kEsc) {
          state_ = State::StringEscape;
        }
        return true;
      case State::StringEscape:
        state_ = State::String;
        if (c == u'\\') {
          state_ = State::Text;
          return true;
        }
        return false;  // read again inside the sequence
    }
    return true;
  }

  Terminal terminal_;
  State state_ = State::Text;
  std::u16string parameters_;
  bool intermediates_ = false;
};

TerminalStream::TerminalStream(Rgb background)
    : scanner_(std::make_unique<TerminalScanner>(background)) {}
TerminalStream::~TerminalStream() = default;
TerminalStream::TerminalStream(const TerminalStream& other)
    : scanner_(std::make_unique<TerminalScanner>(*other.scanner_)) {}
TerminalStream::TerminalStream(TerminalStream&&) noexcept = default;
TerminalStream& TerminalStream::operator=(TerminalStream&&) noexcept = default;

void TerminalStream::Feed(QStringView piece) {
  scanner_->Feed(piece);
}

TerminalText TerminalStream::TakeLines() {
  return scanner_->Output().TakeLines();
}

TerminalText TerminalStream::OpenLine() const {
  return scanner_->Output().OpenLine();
}

TerminalText RenderTerminal(QStringView text, Rgb background) {
  TerminalScanner scanner(background, text.size());
  scanner.Feed(text);
  return scanner.Output().Take();
}

}  // namespace kiln
