#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/nrbf/NrbfError.h"
#include "platform/nrbf/NrbfGraph.h"

// Reads a binary remoting stream (MS-NRBF) of untrusted bytes into a graph.
// Only the records an object graph of plain classes, value types, lists and
// arrays needs are accepted; method calls and anything unknown are errors.
// Nothing is loaded or run: class and library names are kept as text.
//
// Safety: the parse is iterative (no recursion however deep values nest);
// every count, length and rank is checked against the bytes left before
// anything is allocated; runs of nulls may add at most a budget of elements
// in proportion to the input; references are resolved once the whole stream
// has been read, so forward references and shared objects work.
class NrbfReader {
 public:
  // Throws NrbfError naming the byte offset and what was expected there.
  static NrbfGraph read(const uint8_t* data, size_t size);
  static NrbfGraph read(const std::vector<uint8_t>& bytes) { return read(bytes.data(), bytes.size()); }
};
