#pragma once
#include <cstddef>
#include <stdexcept>
#include <string>

// A stream that is not a well-formed object graph. what() reads
// "byte N: <what was expected, what was found>".
class NrbfError : public std::runtime_error {
 public:
  NrbfError(size_t offset, const std::string& message)
      : std::runtime_error("byte " + std::to_string(offset) + ": " + message), m_offset(offset) {}
  size_t offset() const { return m_offset; }

 private:
  size_t m_offset;
};
