#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The object graph of a binary remoting stream (MS-NRBF), as plain data: the
// reader fills it, the writer writes it. It knows record kinds, not types:
// mapping classes to anything meaningful is the caller's business.

enum class NrbfPrimitive : uint8_t {
  Boolean = 1, Byte = 2, Char = 3, Decimal = 5, Double = 6, Int16 = 7, Int32 = 8, Int64 = 9,
  SByte = 10, Single = 11, TimeSpan = 12, DateTime = 13, UInt16 = 14, UInt32 = 15, UInt64 = 16,
  Null = 17, String = 18,
};

enum class NrbfBinaryType : uint8_t {
  Primitive = 0, String = 1, Object = 2, SystemClass = 3, Class = 4,
  ObjectArray = 5, StringArray = 6, PrimitiveArray = 7,
};

// How a member or an array element is declared.
struct NrbfMemberType {
  NrbfBinaryType binaryType = NrbfBinaryType::Object;
  NrbfPrimitive primitive = NrbfPrimitive::Null;  // Primitive and PrimitiveArray
  std::string className;                          // SystemClass and Class
  int32_t libraryId = 0;                          // Class
  bool operator==(const NrbfMemberType&) const = default;
};

struct NrbfClassInfo {
  std::string name;
  int32_t libraryId = 0;  // 0: a system class (no library)
  std::vector<std::string> memberNames;
  bool hasTypes = true;   // false: every member value is a record
  std::vector<NrbfMemberType> memberTypes;  // one per member when hasTypes
  bool operator==(const NrbfClassInfo&) const = default;
};

// A member or element value: null, a primitive (its bits as read), or a
// reference to an object of the graph by id.
struct NrbfValue {
  enum class Kind : uint8_t { Null, Primitive, Reference };
  Kind kind = Kind::Null;
  NrbfPrimitive type = NrbfPrimitive::Null;
  int32_t ref = 0;
  // Integers sign- or zero-extended; Single/Double as their IEEE bits; Char
  // as its code point; Decimal as an index into NrbfGraph::decimals;
  // DateTime/TimeSpan as their 64-bit field.
  uint64_t bits = 0;

  static NrbfValue null() { return {}; }
  static NrbfValue reference(int32_t id) { return {Kind::Reference, NrbfPrimitive::Null, id, 0}; }
  static NrbfValue primitive(NrbfPrimitive t, uint64_t b) { return {Kind::Primitive, t, 0, b}; }
  static NrbfValue int32(int32_t v);
  static NrbfValue single(float v);

  bool isNull() const { return kind == Kind::Null; }
  bool is(NrbfPrimitive t) const { return kind == Kind::Primitive && type == t; }
  int64_t asInt64() const { return static_cast<int64_t>(bits); }
  float asSingle() const;
  double asDouble() const;
  bool operator==(const NrbfValue&) const = default;
};

enum class NrbfArrayType : uint8_t {
  Single = 0, Jagged = 1, Rectangular = 2, SingleOffset = 3, JaggedOffset = 4, RectangularOffset = 5,
};

struct NrbfObject {
  enum class Kind : uint8_t { Class, String, Array };
  Kind kind = Kind::Class;
  int32_t id = 0;
  // Written where it is used rather than referenced (how value types travel).
  bool inlined = false;
  size_t offset = 0;      // where its record starts (for messages)
  int32_t classIndex = -1;  // Class: index into NrbfGraph::classes
  std::string text;       // String (bytes as stored, UTF-8)
  NrbfArrayType arrayType = NrbfArrayType::Single;  // Array
  std::vector<int32_t> lengths, lowerBounds;        // Array (lowerBounds only for *Offset)
  NrbfMemberType elementType;                       // Array
  std::vector<NrbfValue> values;  // Class: one per member; Array: the elements in order

  bool operator==(const NrbfObject& o) const {
    return kind == o.kind && id == o.id && inlined == o.inlined && classIndex == o.classIndex && text == o.text &&
           arrayType == o.arrayType && lengths == o.lengths && lowerBounds == o.lowerBounds &&
           elementType == o.elementType && values == o.values;
  }
};

class NrbfGraph {
 public:
  int32_t rootId = 0;  // 0: the stream's root is null
  std::map<int32_t, std::string> libraries;
  std::vector<NrbfClassInfo> classes;
  std::vector<std::string> decimals;

  const std::vector<NrbfObject>& objects() const { return m_objects; }
  const NrbfObject* root() const { return find(rootId); }
  const NrbfObject* find(int32_t id) const;
  // The object a value refers to; null for null values and primitives.
  const NrbfObject* deref(const NrbfValue& v) const { return v.kind == NrbfValue::Kind::Reference ? find(v.ref) : nullptr; }
  const NrbfClassInfo* classOf(const NrbfObject& o) const;
  // A class object's member by name, or null.
  const NrbfValue* member(const NrbfObject& o, std::string_view name) const;
  // The simple name of a class object's library ("Assembly-CSharp"); empty for system classes.
  std::string librarySimpleName(const NrbfObject& o) const;

  // Building. addObject refuses (returns false) an id that is already taken.
  bool addObject(NrbfObject o);
  void reserve(size_t objects);
  NrbfObject& objectAt(size_t index) { return m_objects[index]; }
  int32_t addClass(NrbfClassInfo c);

  bool operator==(const NrbfGraph& g) const;

 private:
  std::vector<NrbfObject> m_objects;
  std::unordered_map<int32_t, size_t> m_index;
};
