// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/map/mapfile.h"

#include <cstdlib>
#include <sstream>

#include "util/map/readtext.h"

namespace kiln {

namespace {

// Parses a map's text into entities, their keys and their brushes in a single pass. Parser pulls
// tokens from Lexer on demand and descends from Run through Entity, Brush and Plane to Point, each
// taking exactly the tokens of its own part. An error at any depth is thrown as ParseError and
// caught in Run, which keeps the entities completed before it.
struct Token {
  std::string text;
  int line = 0;
  std::size_t start = 0;  // offset in the file
  bool quoted = false;
};

// Splits the text into words, quoted strings and the single characters that
// give a map its shape. A texture's name is read as a raw word, since names
// such as "(sky" or "{fence" are allowed there.
class Lexer {
 public:
  explicit Lexer(std::string_view text) : text_(text) {}

  // False means that nothing but blanks and comments was left. Otherwise at least one character is
  // consumed, so loops over Next end. A leading quote opens a string even in a raw read.
  bool Next(Token& token, bool raw = false) {
    SkipBlanks();
    if (at_ >= text_.size()) return false;
    token = Token{{}, line_, at_, false};
    const char c = text_[at_];
    if (c == '"') {
      ++at_;
      // An unclosed string stops before the line feed, so it can't swallow the rest of the file
      // and SkipBlanks still counts that line.
      while (at_ < text_.size() && text_[at_] != '"' && text_[at_] != '\n')
        token.text += text_[at_++];
      if (at_ < text_.size() && text_[at_] == '"') ++at_;
      token.quoted = true;
      return true;
    }
    if (!raw && IsShape(c)) {
      token.text = c;
      ++at_;
      return true;
    }
    while (at_ < text_.size() && !IsBlank(text_[at_]) && (raw || !IsShape(text_[at_]))) {
      token.text += text_[at_++];
    }
    return true;
  }
  // Peeks at the next token without taking it.
  bool Peek(Token& token) {
    // Both must be put back: Next may cross line feeds, and they would be counted twice when the
    // token is taken.
    const auto at = at_;
    const auto line = line_;
    const bool found = Next(token);
    at_ = at;
    line_ = line;
    return found;
  }
  std::size_t At() const { return at_; }
  int Line() const { return line_; }

 private:
  static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
  static bool IsShape(char c) {
    return c == '{' || c == '}' || c == '(' || c == ')' || c == '[' || c == ']';
  }
  // A comment is skipped up to its line feed, which the next round counts; line_ stays right only
  // because line feeds are passed nowhere else.
  void SkipBlanks() {
    while (at_ < text_.size()) {
      if (text_[at_] == '\n') {
        ++line_;
        ++at_;
      } else if (IsBlank(text_[at_])) {
        ++at_;
      } else if (text_.substr(at_, 2) == "//") {
        while (at_ < text_.size() && text_[at_] != '\n') ++at_;
      } else {
        return;
      }
    }
  }

  std::string_view text_;
  std::size_t at_ = 0;
  int line_ = 1;
};

struct ParseError {
  std::string message;
};

bool ReadNumber(const std::string& text, double& value) {
  // For an empty text strtod leaves end at the start, which the last test would accept as a whole
  // number read.
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  // The whole word has to be used up: "64" passes, "64a" does not.
  return end == text.c_str() + text.size();
}

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text), lex_(text) {}

  MapFile Run() {
    // Declared outside the try so that its finished entities survive an error; the one being read
    // is lost with all its brushes.
    MapFile map;
    try {
      Token token;
      while (lex_.Next(token)) {
        if (token.text != "{" || token.quoted) Fail(token, "an entity should start with \"{\"");
        map.entities.push_back(Entity(token));
      }
    } catch (const ParseError& e) {
      map.error = e.message;
    }
    map.format = valve_ ? MapFormat::Valve220 : MapFormat::Quake;
    return map;
  }

 private:
  [[noreturn]] static void Fail(const Token& at, const std::string& what) {
    throw ParseError{"line " + std::to_string(at.line) + ": " + what};
  }
  [[noreturn]] void FailAtEnd(const std::string& what) const {
    throw ParseError{"line " + std::to_string(lex_.Line()) + ": " + what};
  }
  Token Take(bool raw = false) {
    Token token;
    if (!lex_.Next(token, raw)) FailAtEnd("the file ends inside an entity");
    return token;
  }
  void Expect(const char* text, const char* what) {
    const Token token = Take();
    if (token.quoted || token.text != text) Fail(token, what);
  }

  MapEntity Entity(const Token& open) {
    MapEntity entity;
    entity.line = open.line;
    for (;;) {
      const Token token = Take();
      // Tested first, so a quoted "{" or "}" is a key and not the map's structure.
      if (token.quoted) {
        const Token value = Take();
        if (!value.quoted) Fail(value, "the key \"" + token.text + "\" has no quoted value");
        entity.keys.emplace_back(token.text, value.text);
      } else if (token.text == "{") {
        entity.brushes.push_back(Brush(token));
      } else if (token.text == "}") {
        return entity;
      } else {
        Fail(token, "\"" + token.text + "\" is neither a quoted key nor a brush");
      }
    }
  }

  MapBrush Brush(const Token& open) {
    MapBrush brush;
    brush.firstLine = open.line;
    for (;;) {
      Token token;
      if (!lex_.Peek(token)) FailAtEnd("the file ends inside a brush");
      if (!token.quoted && token.text == "}") {
        Take();
        brush.lastLine = token.line;
        // The closing brace has been taken, so At() is just past it: braces at offsets 10 and 50
        // give 51 - 10 = 41 characters, both braces included.
        brush.text = std::string(text_.substr(open.start, lex_.At() - open.start));
        return brush;
      }
      if (token.quoted || token.text != "(") {
        Fail(token, "a brush plane should start with three points in brackets");
      }
      brush.planes.push_back(Plane());
    }
  }

  Vec3 Point() {
    Expect("(", "a brush plane needs three points in brackets");
    double v[3];
    for (double& c : v) {
      const Token token = Take();
      if (!ReadNumber(token.text, c)) Fail(token, "\"" + token.text + "\" is not a number");
    }
    Expect(")", "a plane's point has three numbers");
    return {v[0], v[1], v[2]};
  }

  MapPlane Plane() {
    MapPlane plane;
    for (Vec3& p : plane.points) p = Point();
    // Must be raw: a plain read would split "{fence" at its brace.
    const Token texture = Take(true);
    plane.texture = texture.text;
    // What follows the texture differs by format and editor; a plane ends
    // where the next plane or the brush's end begins.
    Token next;
    // A single "[" in any plane marks the whole file as Valve220. At the end of the text the loop
    // just stops, and Brush reports the error.
    while (lex_.Peek(next) && (next.quoted || (next.text != "(" && next.text != "}"))) {
      if (next.text == "[") valve_ = true;
      Take();
    }
    const auto& p = plane.points;
    // The order of the points sets the direction: (1 0 16), (0 0 16), (0 1 16) give normal (0 0 1)
    // and dist 16. Swapping the first and last turns it round.
    const Vec3 normal = Cross(p[0] - p[1], p[2] - p[1]);
    const double length = Length(normal);
    // Points on one line give no direction to scale, so normal and dist keep their defaults;
    // BuildBrushFaces turns down a brush with a zero normal.
    if (length > 1e-9) {
      plane.normal = normal * (1.0 / length);
      plane.dist = Dot(p[1], plane.normal);
    }
    return plane;
  }

  // The same text that lex_ reads, so token offsets can be used in it; it has to outlive the
  // parser.
  std::string_view text_;
  Lexer lex_;
  bool valve_ = false;
};

}  // namespace

std::string MapEntity::Value(const std::string& key) const {
  for (const auto& [k, v] : keys) {
    // The first of several equal keys wins, and a missing key looks the same as an empty value.
    if (k == key) return v;
  }
  return {};
}

bool MapEntity::Origin(Vec3& origin) const {
  std::istringstream in(Value("origin"));
  // Read into a local first, so the caller's origin is untouched when fewer than three numbers are
  // found.
  Vec3 read;
  if (!(in >> read.x >> read.y >> read.z)) return false;
  origin = read;
  return true;
}

MapFile ParseMap(std::string_view text) {
  return Parser(text).Run();
}

MapFile ReadMapFile(const std::string& path) {
  const auto text = ReadWholeFile(path);
  if (!text) {
    MapFile map;
    map.error = "The map " + path + " cannot be read.";
    return map;
  }
  return ParseMap(*text);
}

}  // namespace kiln
