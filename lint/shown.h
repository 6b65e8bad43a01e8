// How the list's text is shown in messages: its bytes as they are where
// they are text, escaped where they are not.
#pragma once

#include <string>
#include <string_view>

namespace VnLint {

// A control character (C0 or DEL), which no name holds.
bool IsControl(char c);

// value's low byte as two upper-case hex digits.
std::string Hex2(unsigned value);

// text as it can be shown in a message: valid UTF-8 as it is, control
// characters and bytes that are not UTF-8 as \xNN.
std::string Shown(std::string_view text);

// text in double quotes, as Shown shows it.
std::string Quoted(std::string_view text);

}  // namespace VnLint
