// A failure without detail, for operations that have no error value to give.
#pragma once

namespace VnUtils {

struct Failure {
  friend bool operator==(Failure, Failure) = default;
};

}  // namespace VnUtils
