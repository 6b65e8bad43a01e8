// Names as Windows compares them: file, folder, key and value names are equal
// when their uppercase forms are, through Windows' uppercase table, one
// UTF-16 unit at a time (base/windows_case_table.inc, made by
// tools/make-case-table from Unicode 15.0: a letter maps to its simple
// uppercase form where that maps back to it, so "ä" names "Ä" while "ı" and
// "I" stay two names). Units beyond the Basic Multilingual Plane and lone
// surrogates compare as they are.
//
// Path entries and the ".toml" test keep their ASCII-only rule (base/text.h).
#pragma once

#include <string>
#include <string_view>

namespace VnBase {

char16_t WindowsUpper(char16_t unit);

// The key under which names compare: every unit through the table. The UTF-8
// form keeps what it cannot decode (and an unpaired surrogate's own three
// bytes) as it is.
std::u16string WindowsUppercase(std::u16string_view name);
std::string WindowsUppercase(std::string_view name);

bool SameWindowsName(std::string_view a, std::string_view b);
bool SameWindowsName(std::u16string_view a, std::u16string_view b);

}  // namespace VnBase
