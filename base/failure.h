// A failure without detail, for operations that have no error value to give.
#pragma once

namespace VnBase {

struct Failure {
  friend bool operator==(Failure, Failure) = default;
};

}  // namespace VnBase
