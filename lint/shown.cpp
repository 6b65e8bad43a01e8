/*
 * Makes list text printable: Shown copies a whole UTF-8 sequence or writes one byte as \xNN
 * through Hex2, and Quoted wraps that result in quotes.
 */
#include "lint/shown.h"

#include <cstdio>

#include "base/install_list_text.h"

namespace VnLint {

bool IsControl(char c) {
  // Where char is signed, bytes from 0x80 up are negative and would pass as below 0x20 without
  // this cast.
  const auto b = static_cast<unsigned char>(c);
  return b < 0x20 || b == 0x7F;
}

std::string Hex2(unsigned value) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%02X", value & 0xFFu);
  return buffer;
}

std::string Shown(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t length = VnBase::Utf8SequenceLength(text, i);
    if (length == 0 || (length == 1 && IsControl(text[i]))) {
      out += "\\x" + Hex2(static_cast<unsigned char>(text[i]));
      ++i;
      continue;
    }
    out.append(text.substr(i, length));
    i += length;
  }
  return out;
}

std::string Quoted(std::string_view text) {
  // Built in place: GCC 12 at -O3 takes "\"" + a temporary for an overlapping copy.
  std::string out = "\"";
  out += Shown(text);
  out += '"';
  return out;
}

}  // namespace VnLint
