// install.lst read back: the non-empty lines, in file order.
#pragma once

#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/install_list_text.h"

namespace VnUtils {

class InstalledFiles {
 public:
  enum class LoadError {
    NotFound,    // the file or its folder does not exist: nothing is recorded
    CannotOpen,  // it exists but cannot be opened (in use, refused, ...)
    ReadFailed,  // a read failed before the end; lines holds what came before
  };

  // Reads the file at path (shared for reading and writing) and appends its
  // lines: a UTF-8 mark (EF BB BF) is skipped, a UTF-16 LE mark (FF FE)
  // switches to UTF-16 converted to UTF-8, anything else is taken as bytes.
  // CR, LF and CR LF end a line; empty lines are dropped, nothing trimmed.
  std::expected<void, LoadError> Load(std::string_view path);

  std::vector<std::string> lines;
};

// Reads the file at path as Load does (shared for reading and writing, in
// blocks of 4096 bytes, through the list reader) and hands take every line,
// empty ones included, with its number. Fails as Load does; after ReadFailed
// take has had the whole lines before the failure.
std::expected<void, InstalledFiles::LoadError> ReadInstallList(
    std::string_view path, const std::function<void(const VnBase::ListLine&)>& take);

}  // namespace VnUtils
