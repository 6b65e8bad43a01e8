// Shared by the fuzz targets: reading the input and reporting a broken property.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace vorn_fuzz {

// Printable form of arbitrary bytes, so a finding's log shows the exact input.
inline std::string Escaped(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "\"";
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '\\' || c == '"') {
      out += '\\';
      out += c;
    } else if (b >= 0x20 && b < 0x7F) {
      out += c;
    } else {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
    }
  }
  out += '"';
  return out;
}

inline std::string Escaped(const std::vector<std::string>& list) {
  std::string out = "[";
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i > 0) out += ", ";
    out += Escaped(list[i]);
  }
  out += "]";
  return out;
}

// A broken property: say which and what was seen, then abort so libFuzzer
// keeps the input as a finding.
[[noreturn]] inline void Fail(std::string_view property, std::string_view details) {
  std::fprintf(stderr, "PROPERTY FAILED: %.*s\n%.*s\n", static_cast<int>(property.size()),
               property.data(), static_cast<int>(details.size()), details.data());
  std::abort();
}

// details: the text, or something that makes it, called only on failure so
// that passing runs pay nothing for it.
template <typename Details>
void Require(bool holds, std::string_view property, const Details& details) {
  if (holds) return;
  if constexpr (std::is_invocable_v<const Details&>) {
    Fail(property, details());
  } else {
    Fail(property, details);
  }
}

// The names a folder is made of: text cut at "\\", "/" and ":", with empty,
// "." and ".." names left out, so that any bytes give a plain folder.
inline std::vector<std::string> FolderNames(std::string_view text) {
  std::vector<std::string> names;
  std::string name;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    const char c = i < text.size() ? text[i] : '\\';
    if (c != '\\' && c != '/' && c != ':') {
      name += c;
      continue;
    }
    if (!name.empty() && name != "." && name != "..") names.push_back(name);
    name.clear();
  }
  return names;
}

// Consumes the input from the front: a few bytes steer, the rest is data.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size)
      : rest_(reinterpret_cast<const char*>(data), size) {}

  bool Empty() const { return rest_.empty(); }

  // 0 once the input is used up.
  std::uint8_t Byte() {
    if (rest_.empty()) return 0;
    const auto b = static_cast<std::uint8_t>(rest_.front());
    rest_.remove_prefix(1);
    return b;
  }

  std::uint16_t Word() {
    const std::uint16_t low = Byte();
    return static_cast<std::uint16_t>(low | (Byte() << 8));
  }

  // Up to n bytes.
  std::string_view Take(std::size_t n) {
    const std::string_view taken = rest_.substr(0, n);
    rest_.remove_prefix(taken.size());
    return taken;
  }

  // Up to the first byte equal to end (which is consumed), or all of it.
  std::string_view TakeUntil(char end) {
    const std::size_t at = rest_.find(end);
    const std::string_view taken = rest_.substr(0, at);
    rest_.remove_prefix(at == std::string_view::npos ? rest_.size() : at + 1);
    return taken;
  }

  std::string_view Rest() {
    const std::string_view taken = rest_;
    rest_ = {};
    return taken;
  }

 private:
  std::string_view rest_;
};

}  // namespace vorn_fuzz
