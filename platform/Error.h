#pragma once
#include <stdexcept>
#include <string>

namespace qb {

// The one exception type of the project: carries the message text that every
// layer catches and logs through what().
class Exception : public std::runtime_error {
public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
};

// A silent abort: stops an operation without anything being shown or logged.
class EAbort : public Exception {
public:
  EAbort() : Exception("Operation aborted") {}
};

}  // namespace qb
