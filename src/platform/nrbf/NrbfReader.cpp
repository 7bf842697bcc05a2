/*
 * Turns a byte buffer into an NrbfGraph in one forward pass over a single shared cursor. The main
 * loop reads a top-level record when no object is open; otherwise it adds values to the object on
 * top of an explicit stack until that object has the number its record promised. Strings, class
 * instances and arrays all pass through define, which registers the object and opens a frame if
 * values follow. References and library ids are noted with their byte offsets on the way and
 * looked up after the message end, so that check has to come last. Malformed input ends the parse
 * with an NrbfError.
 */
#include "platform/nrbf/NrbfReader.h"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include "platform/nrbf/NrbfRecord.h"

namespace {

using R = NrbfRecord;

// Also keeps the loop over the dimensions short and the rank * 8 size check far from overflow. The
// error text for a bad rank spells out 32 by hand, so the two must change together.
constexpr int32_t kMaxRank = 32;

// Takes the raw byte, not the enum, because the value may match no record. Such a byte falls past
// the switch: 18 gives "an unknown record type 18".
std::string recordName(uint8_t r) {
  switch (static_cast<R>(r)) {
    case R::SerializedStreamHeader: return "a stream header (record 0)";
    case R::ClassWithId: return "a class by id (record 1)";
    case R::SystemClassWithMembers: return "a system class without types (record 2)";
    case R::ClassWithMembers: return "a class without types (record 3)";
    case R::SystemClassWithMembersAndTypes: return "a system class (record 4)";
    case R::ClassWithMembersAndTypes: return "a class (record 5)";
    case R::BinaryObjectString: return "a string (record 6)";
    case R::BinaryArray: return "an array (record 7)";
    case R::MemberPrimitiveTyped: return "a typed primitive (record 8)";
    case R::MemberReference: return "a reference (record 9)";
    case R::ObjectNull: return "a null (record 10)";
    case R::MessageEnd: return "the message end (record 11)";
    case R::BinaryLibrary: return "a library (record 12)";
    case R::ObjectNullMultiple256: return "a run of nulls (record 13)";
    case R::ObjectNullMultiple: return "a run of nulls (record 14)";
    case R::ArraySinglePrimitive: return "a primitive array (record 15)";
    case R::ArraySingleObject: return "an object array (record 16)";
    case R::ArraySingleString: return "a string array (record 17)";
    case R::MethodCall: return "a method call (record 21), which is not accepted";
    case R::MethodReturn: return "a method return (record 22), which is not accepted";
  }
  return "an unknown record type " + std::to_string(r);
}

const char* binaryTypeName(NrbfBinaryType t) {
  switch (t) {
    case NrbfBinaryType::Primitive: return "Primitive";
    case NrbfBinaryType::String: return "String";
    case NrbfBinaryType::Object: return "Object";
    case NrbfBinaryType::SystemClass: return "SystemClass";
    case NrbfBinaryType::Class: return "Class";
    case NrbfBinaryType::ObjectArray: return "ObjectArray";
    case NrbfBinaryType::StringArray: return "StringArray";
    case NrbfBinaryType::PrimitiveArray: return "PrimitiveArray";
  }
  return "?";
}

// Has to pass before a byte is cast to NrbfPrimitive, so the switches over that enum are not
// handed stray codes. 0, 4 and 17 are refused.
bool validPrimitive(uint8_t t) { return t >= 1 && t <= 16 && t != 4; }

// Smallest encoding of one element, for checking counts against the bytes left.
size_t minPrimitiveSize(NrbfPrimitive t) {
  // checkLength divides the bytes left by this size, so a figure too large would refuse valid
  // arrays, while one too small merely loosens the check. Char and Decimal vary in length and
  // count as 1: an ASCII Char is one byte, and a Decimal with empty text is just its length
  // prefix.
  switch (t) {
    case NrbfPrimitive::Int16: case NrbfPrimitive::UInt16: return 2;
    case NrbfPrimitive::Int32: case NrbfPrimitive::UInt32: case NrbfPrimitive::Single: return 4;
    case NrbfPrimitive::Int64: case NrbfPrimitive::UInt64: case NrbfPrimitive::Double:
    case NrbfPrimitive::DateTime: case NrbfPrimitive::TimeSpan: return 8;
    default: return 1;
  }
}

bool isClassRecord(uint8_t r) { return r >= 1 && r <= 5; }
bool isArrayRecord(uint8_t r) { return r == 7 || (r >= 15 && r <= 17); }

// Holds an index, which stays valid while nested objects are added to the graph. Progress is not
// stored here: stepFrame takes it from how many values the object already has.
struct Frame {
  size_t object;  // index into the graph's objects
  size_t count;   // values it must end up with
};

class Parser {
 public:
  // The budget for nulls made by run records is 65536 plus one for each input byte, so a stream of
  // 1000 bytes may expand to 66536 of them in total. Without it a run record of 5 bytes could ask
  // for about two billion values.
  Parser(const uint8_t* data, size_t size) : m_p(data), m_n(size), m_nullBudget(65536 + size) {}

  NrbfGraph run() {
    // The smallest object record (a class by id) takes 9 bytes.
    m_g.reserve(std::min<size_t>(m_n / 9 + 1, 1 << 16));
    readHeader();
    for (;;) {
      // An open object comes before top-level records, because the bytes that follow are its
      // values. A message end met there is not taken as the end of the stream; readValueRecord
      // refuses it.
      if (!m_stack.empty()) {
        stepFrame();
        continue;
      }
      // Taken before the type byte is read, so object offsets and errors point at the start of the
      // record.
      size_t at = m_pos;
      uint8_t r = u8("a record");
      if (r == static_cast<uint8_t>(R::MessageEnd)) break;
      if (r == static_cast<uint8_t>(R::BinaryLibrary)) {
        readLibrary();
      } else if (isClassRecord(r) || isArrayRecord(r) || r == static_cast<uint8_t>(R::BinaryObjectString)) {
        readObjectRecord(r, at, false);
      } else {
        fail(at, "expected an object, a library or the message end, found " + recordName(r));
      }
    }
    if (m_pos != m_n) fail(m_pos, "expected the end of the data after the message end, found " + std::to_string(m_n - m_pos) + " more bytes");
    // Waits for the message end because an object or library may be defined after the record that
    // refers to it.
    resolve();
    // Moves the graph out of the member, so a Parser is good for one run.
    return std::move(m_g);
  }

 private:
  const uint8_t* m_p;
  size_t m_n;
  size_t m_pos = 0;
  // Counts down over the whole stream, not per array. readValueRecord spends it, while checkLength
  // merely consults it.
  size_t m_nullBudget;
  NrbfGraph m_g;
  // The last frame is the innermost open object. Those below it are its parents, waiting for it to
  // fill up.
  std::vector<Frame> m_stack;
  std::vector<std::pair<int32_t, size_t>> m_refs;     // object id, where referenced
  std::vector<std::pair<int32_t, size_t>> m_libRefs;  // library id, where referenced
  // Set by objectId and used by define to place the duplicate id error, so no other object id may
  // be read between the two.
  size_t m_idAt = 0;  // where the id of the object being defined was

  // Cannot wrap below zero, because u8, le and lps each check the remaining length before they
  // move m_pos.
  size_t left() const { return m_n - m_pos; }
  [[noreturn]] void fail(size_t at, const std::string& m) const { throw NrbfError(at, m); }
  // Compares with what is left instead of adding k to the position, so a huge k cannot overflow
  // the test.
  void need(size_t k, const char* what) const {
    if (left() < k) fail(m_pos, std::string("expected ") + what + ", found the end of the data");
  }
  uint8_t u8(const char* what) {
    need(1, what);
    return m_p[m_pos++];
  }
  // Builds the value byte by byte, low byte first, so neither alignment nor host byte order
  // matters: 01 02 gives 0x0201. k must be at most 8, since a larger one would shift past 64 bits.
  uint64_t le(size_t k, const char* what) {
    need(k, what);
    uint64_t v = 0;
    for (size_t i = 0; i < k; ++i) v |= static_cast<uint64_t>(m_p[m_pos + i]) << (8 * i);
    m_pos += k;
    return v;
  }
  int32_t i32(const char* what) { return static_cast<int32_t>(static_cast<uint32_t>(le(4, what))); }

  // A count of things that each take at least `minBytes` of what is left.
  size_t count(const char* what, size_t minBytes) {
    size_t at = m_pos;
    int32_t c = i32(what);
    if (c < 0) fail(at, std::string("expected ") + what + ", found the negative count " + std::to_string(c));
    // The product is taken in 64 bits so it cannot wrap. The count's own four bytes are already
    // consumed and do not add to the room. Passing this test is what lets the caller reserve space
    // for that many items.
    if (static_cast<uint64_t>(c) * minBytes > left())
      fail(at, std::string(what) + " " + std::to_string(c) + " does not fit in the " + std::to_string(left()) + " bytes left");
    return static_cast<size_t>(c);
  }

  std::string lps(const char* what) {
    size_t at = m_pos;
    uint64_t len = 0;
    // The length comes in groups of seven bits, lowest first, and a set high bit means another
    // byte follows. AC 02 gives 0x2C + (2 << 7) = 300.
    for (int i = 0;; ++i) {
      uint8_t b = u8(what);
      len |= static_cast<uint64_t>(b & 0x7f) << (7 * i);
      if (!(b & 0x80)) break;
      // i is 4 on the fifth byte, so a continuation bit there would ask for a sixth. Five groups
      // can still hold 35 bits, hence the 64-bit length and the separate limit below.
      if (i == 4) fail(at, std::string("expected ") + what + ", found a length prefix longer than 5 bytes");
    }
    if (len > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
      fail(at, std::string("expected ") + what + ", found a length of " + std::to_string(len));
    // Must come before the string is built, so that its allocation is no larger than the input
    // left.
    if (len > left())
      fail(at, std::string(what) + " of " + std::to_string(len) + " bytes does not fit in the " + std::to_string(left()) + " bytes left");
    std::string s(reinterpret_cast<const char*>(m_p + m_pos), static_cast<size_t>(len));
    m_pos += static_cast<size_t>(len);
    return s;
  }

  NrbfPrimitive primitiveType(const char* what) {
    size_t at = m_pos;
    uint8_t t = u8(what);
    if (!validPrimitive(t)) fail(at, std::string("expected ") + what + ", found " + std::to_string(t));
    return static_cast<NrbfPrimitive>(t);
  }

  // Packs every type into 64 bits. Signed integers are sign-extended, so an Int16 stored as FE FF
  // becomes -2 in all 64 bits. Unsigned integers are zero-extended, and Single and Double keep
  // their raw bit patterns without conversion.
  NrbfValue primitive(NrbfPrimitive t) {
    uint64_t bits = 0;
    switch (t) {
      case NrbfPrimitive::Boolean: {
        size_t at = m_pos;
        uint8_t b = u8("a Boolean");
        if (b > 1) fail(at, "expected a Boolean (0 or 1), found " + std::to_string(b));
        bits = b;
        break;
      }
      case NrbfPrimitive::Byte: bits = u8("a Byte"); break;
      case NrbfPrimitive::SByte: bits = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int8_t>(u8("an SByte")))); break;
      case NrbfPrimitive::Int16: bits = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int16_t>(le(2, "an Int16")))); break;
      case NrbfPrimitive::UInt16: bits = le(2, "a UInt16"); break;
      case NrbfPrimitive::Int32: bits = static_cast<uint64_t>(static_cast<int64_t>(i32("an Int32"))); break;
      case NrbfPrimitive::UInt32: bits = le(4, "a UInt32"); break;
      case NrbfPrimitive::Single: bits = le(4, "a Single"); break;
      case NrbfPrimitive::Int64: bits = le(8, "an Int64"); break;
      case NrbfPrimitive::UInt64: bits = le(8, "a UInt64"); break;
      case NrbfPrimitive::Double: bits = le(8, "a Double"); break;
      case NrbfPrimitive::DateTime: bits = le(8, "a DateTime"); break;
      case NrbfPrimitive::TimeSpan: bits = le(8, "a TimeSpan"); break;
      case NrbfPrimitive::Char: bits = utf8Char(); break;
      case NrbfPrimitive::Decimal:
        // A Decimal is text of any length and does not fit in the bits, so it goes to a side table
        // and the value holds its index. The first one read into a fresh graph gets 0.
        m_g.decimals.push_back(lps("a Decimal"));
        bits = m_g.decimals.size() - 1;
        break;
      default: fail(m_pos, "expected a primitive value");
    }
    return NrbfValue::primitive(t, bits);
  }

  // One UTF-16 unit written as UTF-8 (1 to 3 bytes, no surrogates).
  uint64_t utf8Char() {
    size_t at = m_pos;
    uint8_t b0 = u8("a Char");
    if (b0 < 0x80) return b0;
    // C0 and C1 could start only overlong forms, and F0 upwards stands for characters that need
    // two UTF-16 units. These, and a stray continuation byte, leave extra at 0 and are refused.
    size_t extra = (b0 >= 0xC2 && b0 <= 0xDF) ? 1 : (b0 >= 0xE0 && b0 <= 0xEF) ? 2 : 0;
    if (!extra) fail(at, "expected a Char (UTF-8 of one UTF-16 unit), found the byte " + std::to_string(b0));
    // Keeps the payload bits of the lead byte; each continuation byte then adds six. E2 82 AC goes
    // 0x2, 0x82, 0x20AC.
    uint32_t cp = b0 & (extra == 1 ? 0x1F : 0x0F);
    for (size_t i = 0; i < extra; ++i) {
      uint8_t b = u8("a Char continuation byte");
      // u8 has already moved past the offending byte, so its offset is one back.
      if ((b & 0xC0) != 0x80) fail(m_pos - 1, "expected a Char continuation byte, found " + std::to_string(b));
      cp = (cp << 6) | (b & 0x3F);
    }
    // E0 80 80 decodes to 0, which belongs in one byte, and ED A0 80 decodes to the surrogate
    // 0xD800. The two-byte form needs no such test because its lead byte starts at C2.
    if ((extra == 2 && cp < 0x800) || (cp >= 0xD800 && cp <= 0xDFFF))
      fail(at, "expected a Char, found an overlong or surrogate UTF-8 sequence");
    return cp;
  }

  void readHeader() {
    uint8_t r = u8("the stream header (record 0)");
    if (r != 0) fail(0, "expected the stream header (record 0), found " + recordName(r));
    m_g.rootId = i32("the root id");
    // The header id is read to move past it and then dropped.
    i32("the header id");
    size_t at = m_pos;
    int32_t major = i32("the major version");
    int32_t minor = i32("the minor version");
    if (major != 1 || minor != 0)
      fail(at, "expected format version 1.0, found " + std::to_string(major) + "." + std::to_string(minor));
  }

  void readLibrary() {
    size_t at = m_pos;
    int32_t id = i32("a library id");
    // 0 is refused because a class without a library is written with library id 0, so no real
    // library may use it.
    if (id == 0) fail(at, "expected a library id, found 0");
    std::string name = lps("a library name");
    // emplace leaves an existing entry alone and reports false, which is how a repeated id is
    // noticed.
    if (!m_g.libraries.emplace(id, std::move(name)).second) fail(at, "library id " + std::to_string(id) + " is defined twice");
  }

  // Reads the extra data that follows a type tag, whose size depends on the tag. String, Object,
  // ObjectArray and StringArray have none, so for them the cursor stays where it is.
  NrbfMemberType additionalInfo(NrbfBinaryType bt) {
    NrbfMemberType t;
    t.binaryType = bt;
    switch (bt) {
      case NrbfBinaryType::Primitive:
      case NrbfBinaryType::PrimitiveArray: t.primitive = primitiveType("a primitive type"); break;
      case NrbfBinaryType::SystemClass: t.className = lps("a class name"); break;
      case NrbfBinaryType::Class: {
        t.className = lps("a class name");
        size_t at = m_pos;
        t.libraryId = i32("a library id");
        // The library may be defined later in the stream, so the id is only noted here.
        m_libRefs.emplace_back(t.libraryId, at);
        break;
      }
      default: break;
    }
    return t;
  }

  NrbfBinaryType binaryType() {
    size_t at = m_pos;
    uint8_t b = u8("a member type");
    if (b > 7) fail(at, "expected a member type (0 to 7), found " + std::to_string(b));
    return static_cast<NrbfBinaryType>(b);
  }

  // Refuses 0 but lets negative ids through. `at` is the offset of the id itself, not of the
  // record.
  int32_t objectId(size_t at) {
    int32_t id = i32("an object id");
    if (id == 0) fail(at, "expected an object id, found 0");
    m_idAt = at;
    return id;
  }

  // Adds the object; pushes a frame when its values follow as records or raw data.
  size_t define(NrbfObject o, size_t count) {
    // The new object goes to the end of the list, so the size before the insertion is its index.
    // The id is copied as well, because `o` is moved from before the error text needs it.
    size_t index = m_g.objects().size();
    int32_t id = o.id;
    if (!m_g.addObject(std::move(o)))
      fail(m_idAt, "object id " + std::to_string(id) + " is defined twice (first at byte " + std::to_string(m_g.find(id)->offset) + ")");
    if (count > 0) {
      // Nulls from runs can make count larger than the bytes left, so the reservation is capped:
      // an array of 60000 elements with 6 bytes left reserves 6 slots and grows if a run really
      // fills it.
      m_g.objectAt(index).values.reserve(std::min(count, left()));
      m_stack.push_back({index, count});
    }
    return index;
  }

  // Reads the object record whose type byte `r` was at `at`; returns its id.
  int32_t readObjectRecord(uint8_t r, size_t at, bool inlined) {
    // Only the head of the record is read here. Member values and array elements come later
    // through the frame that define pushes, so the id returned may belong to an object that is
    // still empty.
    NrbfObject o;
    o.offset = at;
    o.inlined = inlined;
    switch (static_cast<R>(r)) {
      case R::BinaryObjectString:
        o.kind = NrbfObject::Kind::String;
        o.id = objectId(m_pos);
        o.text = lps("a string");
        // A string is complete at this point, so the count of 0 keeps it off the stack.
        define(std::move(o), 0);
        return m_g.objects().back().id;
      case R::ClassWithId: {
        o.id = objectId(m_pos);
        size_t mat = m_pos;
        int32_t meta = i32("a metadata id");
        // find sees only what has been defined so far, so the class must come earlier in the
        // stream, though that object may still be open. `src` is used up before define adds
        // another object to the graph.
        const NrbfObject* src = m_g.find(meta);
        if (!src || src->kind != NrbfObject::Kind::Class)
          fail(mat, "expected the id of an earlier class object, found " + std::to_string(meta));
        o.classIndex = src->classIndex;
        // The instance shares the earlier class entry and takes its number of values from there,
        // since this record carries no member list.
        size_t n = m_g.classes[static_cast<size_t>(o.classIndex)].memberNames.size();
        int32_t id = o.id;
        define(std::move(o), n);
        return id;
      }
      case R::SystemClassWithMembers:
      case R::ClassWithMembers:
      case R::SystemClassWithMembersAndTypes:
      case R::ClassWithMembersAndTypes: {
        o.id = objectId(m_pos);
        NrbfClassInfo c;
        c.name = lps("a class name");
        // Each member name takes at least its one-byte length prefix, which is the minimum size
        // used here.
        size_t n = count("a member count", 1);
        c.memberNames.reserve(n);
        for (size_t i = 0; i < n; ++i) c.memberNames.push_back(lps("a member name"));
        c.hasTypes = r == static_cast<uint8_t>(R::SystemClassWithMembersAndTypes) ||
                     r == static_cast<uint8_t>(R::ClassWithMembersAndTypes);
        if (c.hasTypes) {
          need(n, "the member types");
          std::vector<NrbfBinaryType> kinds;
          kinds.reserve(n);
          // All the type tags stand together, followed by the extra data for all of them in the
          // same order, so the two loops cannot be merged.
          for (size_t i = 0; i < n; ++i) kinds.push_back(binaryType());
          c.memberTypes.reserve(n);
          for (size_t i = 0; i < n; ++i) c.memberTypes.push_back(additionalInfo(kinds[i]));
        }
        // The library id ends the record, after names and types, and exists only in these two of
        // the four forms.
        if (r == static_cast<uint8_t>(R::ClassWithMembers) || r == static_cast<uint8_t>(R::ClassWithMembersAndTypes)) {
          size_t lat = m_pos;
          c.libraryId = i32("a library id");
          if (c.libraryId == 0) fail(lat, "expected a library id, found 0");
          m_libRefs.emplace_back(c.libraryId, lat);
        }
        o.classIndex = m_g.addClass(std::move(c));
        int32_t id = o.id;
        define(std::move(o), n);
        return id;
      }
      case R::ArraySinglePrimitive: {
        o.kind = NrbfObject::Kind::Array;
        o.id = objectId(m_pos);
        size_t lat = m_pos;
        int32_t len = i32("an array length");
        o.elementType.binaryType = NrbfBinaryType::Primitive;
        o.elementType.primitive = primitiveType("an element type");
        // The length comes before the element type in the stream but can be checked only once the
        // element size is known. With 16 bytes left, 16 / 4 = 4 Int32 elements fit and a length of
        // 5 fails. Raw elements cannot come from null runs, so the budget does not count.
        checkLength(lat, len, minPrimitiveSize(o.elementType.primitive), false);
        o.lengths = {len};
        int32_t id = o.id;
        define(std::move(o), static_cast<size_t>(len));
        return id;
      }
      case R::ArraySingleObject:
      case R::ArraySingleString: {
        o.kind = NrbfObject::Kind::Array;
        o.id = objectId(m_pos);
        size_t lat = m_pos;
        int32_t len = i32("an array length");
        checkLength(lat, len, 1, true);
        o.elementType.binaryType = r == static_cast<uint8_t>(R::ArraySingleObject) ? NrbfBinaryType::Object : NrbfBinaryType::String;
        o.lengths = {len};
        int32_t id = o.id;
        define(std::move(o), static_cast<size_t>(len));
        return id;
      }
      case R::BinaryArray: {
        o.kind = NrbfObject::Kind::Array;
        o.id = objectId(m_pos);
        size_t tat = m_pos;
        uint8_t at8 = u8("an array kind");
        if (at8 > 5) fail(tat, "expected an array kind (0 to 5), found " + std::to_string(at8));
        o.arrayType = static_cast<NrbfArrayType>(at8);
        size_t rat = m_pos;
        int32_t rank = i32("an array rank");
        bool multi = o.arrayType == NrbfArrayType::Rectangular || o.arrayType == NrbfArrayType::RectangularOffset;
        if (rank < 1 || rank > kMaxRank || (!multi && rank != 1))
          fail(rat, "expected an array rank (" + std::string(multi ? "1 to 32" : "1") + "), found " + std::to_string(rank));
        bool offsets = at8 >= 3;
        // Each dimension takes 4 bytes for its length and, for kinds 3 to 5, 4 more for its lower
        // bound. The rank has been limited above, so the product is small.
        need(static_cast<size_t>(rank) * (offsets ? 8 : 4), "the array lengths");
        uint64_t total = 1;
        for (int32_t i = 0; i < rank; ++i) {
          size_t dat = m_pos;
          int32_t d = i32("an array length");
          if (d < 0) fail(dat, "expected an array length, found " + std::to_string(d));
          // Checked after every factor, so both operands stay below 2^31 and the product fits in
          // 64 bits. 65536 by 65536 fails at the second dimension. A length of 0 makes the total
          // 0, and no frame is opened.
          total *= static_cast<uint64_t>(d);
          if (total > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
            fail(dat, "expected an array of at most 2^31-1 elements");
          o.lengths.push_back(d);
        }
        // The bounds follow as a block after all the lengths, not paired with them.
        if (offsets)
          for (int32_t i = 0; i < rank; ++i) o.lowerBounds.push_back(i32("an array lower bound"));
        o.elementType = additionalInfo(binaryType());
        bool prim = o.elementType.binaryType == NrbfBinaryType::Primitive;
        checkLength(rat, static_cast<int32_t>(total), prim ? minPrimitiveSize(o.elementType.primitive) : 1, !prim);
        int32_t id = o.id;
        define(std::move(o), static_cast<size_t>(total));
        return id;
      }
      default: fail(at, "expected an object record, found " + recordName(r));
    }
  }

  // Elements each take `minBytes` of what is left; null runs may stand for
  // more, up to the budget that runs of nulls have left.
  void checkLength(size_t at, int32_t len, size_t minBytes, bool nullable) {
    if (len < 0) fail(at, "expected an array length, found " + std::to_string(len));
    // Only compares with the budget and takes nothing from it, so several arrays may pass on the
    // same allowance. The runs themselves are charged when they are read.
    uint64_t room = left() / minBytes + (nullable ? m_nullBudget : 0);
    if (static_cast<uint64_t>(len) > room)
      fail(at, "an array of " + std::to_string(len) + " elements does not fit in the " + std::to_string(left()) + " bytes left");
  }

  // Reads the next value of the object on top of the stack.
  void stepFrame() {
    // A copy, because reading a nested object may push onto m_stack and move the frames.
    Frame f = m_stack.back();
    NrbfObject& o = m_g.objectAt(f.object);
    size_t have = o.values.size();
    // Closes the object; the next step continues with its parent, if there is one.
    if (have >= f.count) {
      m_stack.pop_back();
      return;
    }
    const NrbfMemberType* t = nullptr;
    bool isArray = o.kind == NrbfObject::Kind::Array;
    if (isArray) {
      t = &o.elementType;
    } else {
      const NrbfClassInfo& c = m_g.classes[static_cast<size_t>(o.classIndex)];
      // Values are added in member order, so the number already present is also the index of the
      // next member's type.
      if (c.hasTypes) t = &c.memberTypes[have];
    }
    if (t && t->binaryType == NrbfBinaryType::Primitive) {
      NrbfPrimitive p = t->primitive;
      if (isArray) {
        // Raw elements: read them all in one go.
        for (size_t i = have; i < f.count; ++i) {
          NrbfValue v = primitive(p);
          m_g.objectAt(f.object).values.push_back(v);
        }
      } else {
        // One member per step, since the next one may have another type.
        NrbfValue v = primitive(p);
        o.values.push_back(v);
      }
      return;
    }
    // Members of a class without types count as Object, the declaration that accepts every kind of
    // value record, typed primitives included.
    NrbfBinaryType declared = t ? t->binaryType : NrbfBinaryType::Object;
    readValueRecord(f, declared, isArray, f.count - have);
  }

  void readValueRecord(const Frame& f, NrbfBinaryType declared, bool isArray, size_t slotsLeft) {
    size_t at = m_pos;
    uint8_t r = u8("a value record");
    // Library records may stand before a value and fill no slot. `at` moves along with them so
    // that it marks the value record.
    while (r == static_cast<uint8_t>(R::BinaryLibrary)) {
      readLibrary();
      at = m_pos;
      r = u8("a value record");
    }
    auto push = [&](NrbfValue v) { m_g.objectAt(f.object).values.push_back(v); };
    auto mismatch = [&]() {
      fail(at, std::string("expected a value for a member of type ") + binaryTypeName(declared) + ", found " + recordName(r));
    };
    switch (static_cast<R>(r)) {
      case R::ObjectNull: push(NrbfValue::null()); return;
      case R::ObjectNullMultiple256:
      case R::ObjectNullMultiple: {
        // A class member takes one record for each null; a run would spill over into members of
        // other types.
        if (!isArray) fail(at, "expected a member value, found " + recordName(r) + " outside an array");
        size_t cat = m_pos;
        uint32_t n = r == static_cast<uint8_t>(R::ObjectNullMultiple256) ? u8("a null count")
                                                                           : static_cast<uint32_t>(i32("a null count"));
        // With 10 elements declared and 4 present, a run may be 1 to 6 long. A negative count
        // turns into a large unsigned number and fails the same test.
        if (n == 0 || n > slotsLeft || n > 0x7fffffffu)
          fail(cat, "expected a null count of 1 to " + std::to_string(slotsLeft) + ", found " + std::to_string(static_cast<int32_t>(n)));
        if (n > m_nullBudget) fail(cat, "runs of nulls exceed the limit for a stream of this size");
        m_nullBudget -= n;
        auto& vals = m_g.objectAt(f.object).values;
        vals.insert(vals.end(), n, NrbfValue::null());
        return;
      }
      case R::MemberReference: {
        int32_t id = i32("a referenced object id");
        if (id == 0) fail(at + 1, "expected a referenced object id, found 0");
        // Not looked up yet, so an object may refer to one defined later, to a parent that is
        // still open, or to itself.
        m_refs.emplace_back(id, at);
        push(NrbfValue::reference(id));
        return;
      }
      case R::MemberPrimitiveTyped: {
        if (declared != NrbfBinaryType::Object) mismatch();
        NrbfPrimitive p = primitiveType("a primitive type");
        push(primitive(p));
        return;
      }
      case R::BinaryObjectString:
        if (declared != NrbfBinaryType::Object && declared != NrbfBinaryType::String) mismatch();
        break;
      case R::ClassWithId:
      case R::SystemClassWithMembers:
      case R::ClassWithMembers:
      case R::SystemClassWithMembersAndTypes:
      case R::ClassWithMembersAndTypes:
        // Only the kind of record is compared with the declaration, not the class name.
        if (declared != NrbfBinaryType::Object && declared != NrbfBinaryType::Class && declared != NrbfBinaryType::SystemClass)
          mismatch();
        break;
      case R::BinaryArray:
      case R::ArraySinglePrimitive:
      case R::ArraySingleObject:
      case R::ArraySingleString:
        // Arrays are also accepted where a class is declared, and their element type is not
        // compared with the declared one.
        if (declared == NrbfBinaryType::String || declared == NrbfBinaryType::Primitive) mismatch();
        break;
      default: fail(at, "expected a value record, found " + recordName(r));
    }
    // The parent's reference goes in before the child's values are read.
    int32_t id = readObjectRecord(r, at, true);
    // The object is fetched anew by index because define has just added to the graph. From here on
    // the parent's count includes this slot, so once the child's frame is popped the parent goes
    // on with the next one.
    m_g.objectAt(f.object).values.push_back(NrbfValue::reference(id));
  }

  void resolve() {
    for (auto& [id, at] : m_refs)
      if (!m_g.find(id)) fail(at, "expected a reference to an object of the stream, found object id " + std::to_string(id) + ", which it never defines");
    for (auto& [id, at] : m_libRefs)
      if (!m_g.libraries.count(id)) fail(at, "expected a library of the stream, found library id " + std::to_string(id) + ", which it never defines");
    // A root id of 0 means that the stream names no root. Offset 1 is where that id stands, right
    // after the header's type byte.
    if (m_g.rootId != 0 && !m_g.find(m_g.rootId))
      fail(1, "expected the root object " + std::to_string(m_g.rootId) + " in the stream, which never defines it");
  }
};

}  // namespace

NrbfGraph NrbfReader::read(const uint8_t* data, size_t size) { return Parser(data, size).run(); }
