// A small JSON reader for tests that read vorn-list-check's documents back:
// enough to walk objects and arrays and compare strings, numbers and nulls.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn_test {

// Parses one JSON text into a tree of Json nodes and answers lookups in it. ParseJson hands the
// text to a Parser, whose Document reads one value through Value, which calls itself for members
// and items. Its functions share the position at_, which only moves forward, and a nullopt from a
// nested call makes its callers give up the whole document. The tree owns copies of its strings,
// so it may outlive the text. Readers then go down it with Get and test for nullptr at each step.
struct Json {
  enum class Type { Null, Bool, Number, String, Array, Object } type = Type::Null;
  bool boolean = false;
  double number = 0;
  std::string text;
  // Filled for an array only, so a size check on it also turns away a value of another type.
  std::vector<Json> items;
  // An object's members, in order: names[i] names values[i]. (A vector of
  // pairs would need Json complete where it is not yet.)
  std::vector<std::string> names;
  std::vector<Json> values;

  // The member called name, or nullptr.
  [[nodiscard]] const Json* Get(std::string_view name) const;
  // The member called name when it is a string, else "".
  [[nodiscard]] std::string String(std::string_view name) const;
  [[nodiscard]] bool IsNull(std::string_view name) const;
};

// Defined once Json is complete: its members hold Json values.
inline const Json* Json::Get(std::string_view name) const {
  // A linear search, so the first of two members with the same name wins. A value that is not an
  // object has no names and gives nullptr. The pointer leads into this Json's own values and is
  // good only as long as they stay unchanged.
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return &values[i];
  }
  return nullptr;
}

inline std::string Json::String(std::string_view name) const {
  const Json* value = Get(name);
  // A missing member, one of another type and an empty string all give "", so use Get where the
  // difference matters.
  return value != nullptr && value->type == Type::String ? value->text : std::string();
}

inline bool Json::IsNull(std::string_view name) const {
  const Json* value = Get(name);
  // A missing member is not null here: it gives false.
  return value != nullptr && value->type == Type::Null;
}

namespace json_detail {

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  std::optional<Json> Document() {
    auto value = Value();
    Space();
    // Space has run first, so blanks after the value are allowed and anything else is refused: "1
    // 2" stops at the 2 and fails.
    if (!value || at_ != text_.size()) return std::nullopt;
    return value;
  }

 private:
  void Space() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\r' || text_[at_] == '\t')) {
      ++at_;
    }
  }

  // Skips blanks before looking, and they stay skipped even when c is not there. StringValue and
  // Word skip none, so their callers must stand at the first character.
  bool Take(char c) {
    Space();
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }

  bool Word(std::string_view word) {
    // Moves only on a full match, so one word can be tried after another. Near the end substr
    // gives a shorter piece, which cannot match.
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }

  std::optional<Json> Value() {
    Space();
    if (at_ >= text_.size()) return std::nullopt;
    Json value;
    const char c = text_[at_];
    if (c == '{') {
      ++at_;
      value.type = Json::Type::Object;
      // The empty object is taken here because the loop below demands a member after "{" and after
      // each comma.
      if (Take('}')) return value;
      do {
        Space();
        auto key = StringValue();
        if (!key || !Take(':')) return std::nullopt;
        auto member = Value();
        if (!member) return std::nullopt;
        // Both are added together, and only once the member is complete, which keeps names[i] and
        // values[i] a pair.
        value.names.push_back(std::move(*key));
        value.values.push_back(std::move(*member));
      } while (Take(','));
      if (!Take('}')) return std::nullopt;
    } else if (c == '[') {
      ++at_;
      value.type = Json::Type::Array;
      if (Take(']')) return value;
      do {
        auto item = Value();
        if (!item) return std::nullopt;
        value.items.push_back(std::move(*item));
      } while (Take(','));
      if (!Take(']')) return std::nullopt;
    } else if (c == '"') {
      auto text = StringValue();
      if (!text) return std::nullopt;
      value.type = Json::Type::String;
      value.text = std::move(*text);
    } else if (Word("null")) {
      value.type = Json::Type::Null;
    } else if (Word("true") || Word("false")) {
      value.type = Json::Type::Bool;
      // Word has just moved past the literal, so its last two letters tell which it was: "true"
      // ends in "ue", "false" in "se".
      value.boolean = text_[at_ - 1] == 'e' && text_[at_ - 2] == 'u';
    } else {
      const std::size_t start = at_;
      while (at_ < text_.size() &&
             (std::string_view("+-.eE0123456789").find(text_[at_]) != std::string_view::npos)) {
        ++at_;
      }
      // A character that can start no value ends up here too. In "[1,]" the call after the comma
      // meets "]" and fails, so a trailing comma is refused.
      if (start == at_) return std::nullopt;
      value.type = Json::Type::Number;
      value.number = std::stod(std::string(text_.substr(start, at_ - start)));
    }
    return value;
  }

  // Writes one to four bytes by the size of cp. 0x20AC takes the third branch: 0xE0 | 2, 0x80 | 2
  // and 0x80 | 0x2C give E2 82 AC.
  static void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  std::optional<std::uint32_t> Hex4() {
    if (at_ + 4 > text_.size()) return std::nullopt;
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[at_++];
      // Each digit pushes the earlier ones up four bits: "20AC" grows as 0x2, 0x20, 0x20A, 0x20AC.
      value <<= 4;
      if (c >= '0' && c <= '9') {
        value |= static_cast<std::uint32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        value |= static_cast<std::uint32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        value |= static_cast<std::uint32_t>(c - 'A' + 10);
      } else {
        return std::nullopt;
      }
    }
    return value;
  }

  std::optional<std::string> StringValue() {
    if (at_ >= text_.size() || text_[at_] != '"') return std::nullopt;
    ++at_;
    std::string out;
    while (at_ < text_.size() && text_[at_] != '"') {
      const char c = text_[at_++];
      // The cast matters where char is signed: bytes of 0x80 and up would be negative there, and
      // UTF-8 text would be refused as control characters.
      if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;  // raw control characters
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_ >= text_.size()) return std::nullopt;
      const char e = text_[at_++];
      switch (e) {
        case '"':
        case '\\':
        case '/':
          out += e;
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'u': {
          auto unit = Hex4();
          if (!unit) return std::nullopt;
          std::uint32_t cp = *unit;
          if (cp >= 0xD800 && cp <= 0xDBFF && Word("\\u")) {
            auto low = Hex4();
            if (!low) return std::nullopt;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (*low - 0xDC00);
          }
          AppendUtf8(out, cp);
          break;
        }
        default:
          return std::nullopt;
      }
    }
    // The loop also stops at the end of the text, and then the closing quote is missing.
    if (at_ >= text_.size()) return std::nullopt;
    ++at_;
    return out;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace json_detail

// The document text holds, or nothing when it is not one JSON value.
inline std::optional<Json> ParseJson(std::string_view text) {
  return json_detail::Parser(text).Document();
}

}  // namespace vorn_test
