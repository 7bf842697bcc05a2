#pragma once
#include <cstdint>
#include <vector>

#include "platform/nrbf/NrbfGraph.h"

// Writes a graph as one binary remoting stream (MS-NRBF) that NrbfReader and
// the runtime's own formatter read back: the header, the objects reached from
// the root (then any others), libraries before their first use, class
// metadata once per class and by id after that, inlined objects (value types)
// where they are used, and runs of nulls in arrays. Iterative, like the reader.
class NrbfWriter {
 public:
  // Throws std::invalid_argument for a graph that cannot be written (a
  // reference to a missing object, a value that does not fit its type).
  static std::vector<uint8_t> write(const NrbfGraph& graph);
};
