/*
 * Appends the records of a .NET binary serialization stream byte by byte. Calls return the same
 * object, so a stream is one chain in record order. Values are not checked, which lets tests write
 * broken records.
 */
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// Hand-made streams for reader tests: bytes appended in stream order.
struct NrbfBytes {
  std::vector<uint8_t> b;

  NrbfBytes& u8(std::initializer_list<int> vs) {
    for (int v : vs) b.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  // Writes the low 32 bits, lowest byte first; -1 becomes four 0xff bytes.
  NrbfBytes& i32(int64_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i)));
    return *this;
  }
  NrbfBytes& raw(uint64_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  // The length goes first, seven bits a byte, low bits first, with the top bit set while more
  // follow: 300 becomes 0xac 0x02. An empty string writes a single 0.
  NrbfBytes& str(const std::string& s) {
    uint32_t n = static_cast<uint32_t>(s.size());
    do {
      uint8_t x = n & 0x7f;
      n >>= 7;
      b.push_back(static_cast<uint8_t>(x | (n ? 0x80 : 0)));
    } while (n);
    b.insert(b.end(), s.begin(), s.end());
    return *this;
  }
  // Takes 17 bytes, with the root id at byte 1 and the major version at byte 9.
  NrbfBytes& header(int32_t root = 1, int32_t major = 1) {
    u8({0});
    i32(root).i32(-1).i32(major).i32(0);
    return *this;
  }
  NrbfBytes& string(int32_t id, const std::string& s) {
    u8({6});
    i32(id);
    return str(s);
  }
  // A system class with one member of the given binary type (no extra info).
  NrbfBytes& oneMemberClass(int32_t id, const std::string& name, const std::string& member, int binaryType) {
    u8({4});
    i32(id).str(name).i32(1).str(member).u8({binaryType});
    return *this;
  }
  NrbfBytes& end() { return u8({11}); }
  size_t size() const { return b.size(); }
};
