/*
 * Stores objects in arrival order with an index from id to position, and resolves references,
 * classes and members through lookups that return null when nothing matches. Primitives travel as
 * raw 64-bit patterns that the NrbfValue helpers encode and decode. Members are found by pairing a
 * class's name list with the object's values by position.
 */
#include "platform/nrbf/NrbfGraph.h"

#include <cstring>

namespace {
// std::bit_cast, which the web build's standard library lacks.
template <class To, class From>
To bitsAs(const From& v) {
  static_assert(sizeof(To) == sizeof(From));
  To out;
  std::memcpy(&out, &v, sizeof out);
  return out;
}
}  // namespace

NrbfValue NrbfValue::int32(int32_t v) {
  // Widening through int64_t copies the sign, so -1 fills all 64 bits and asInt64 gives -1 back.
  return primitive(NrbfPrimitive::Int32, static_cast<uint64_t>(static_cast<int64_t>(v)));
}
NrbfValue NrbfValue::single(float v) { return primitive(NrbfPrimitive::Single, bitsAs<uint32_t>(v)); }
float NrbfValue::asSingle() const { return bitsAs<float>(static_cast<uint32_t>(bits)); }
double NrbfValue::asDouble() const { return bitsAs<double>(bits); }

const NrbfObject* NrbfGraph::find(int32_t id) const {
  auto it = m_index.find(id);
  // The pointer leads into the object vector, so a later addObject may invalidate it.
  return it == m_index.end() ? nullptr : &m_objects[it->second];
}

const NrbfClassInfo* NrbfGraph::classOf(const NrbfObject& o) const {
  if (o.kind != NrbfObject::Kind::Class || o.classIndex < 0 || static_cast<size_t>(o.classIndex) >= classes.size())
    return nullptr;
  return &classes[static_cast<size_t>(o.classIndex)];
}

const NrbfValue* NrbfGraph::member(const NrbfObject& o, std::string_view name) const {
  const NrbfClassInfo* c = classOf(o);
  if (!c) return nullptr;
  for (size_t i = 0; i < c->memberNames.size() && i < o.values.size(); ++i)
    if (c->memberNames[i] == name) return &o.values[i];
  return nullptr;
}

std::string NrbfGraph::librarySimpleName(const NrbfObject& o) const {
  const NrbfClassInfo* c = classOf(o);
  if (!c || c->libraryId == 0) return {};
  auto it = libraries.find(c->libraryId);
  if (it == libraries.end()) return {};
  // "Lib, Version=1" gives "Lib"; without a comma find returns npos and the whole text is kept.
  return it->second.substr(0, it->second.find(','));
}

bool NrbfGraph::addObject(NrbfObject o) {
  // The index entry is made before the push, when the current size is the position the object will
  // get.
  if (!m_index.try_emplace(o.id, m_objects.size()).second) return false;
  m_objects.push_back(std::move(o));
  return true;
}

void NrbfGraph::reserve(size_t objects) {
  m_objects.reserve(objects);
  m_index.reserve(objects);
}

int32_t NrbfGraph::addClass(NrbfClassInfo c) {
  classes.push_back(std::move(c));
  return static_cast<int32_t>(classes.size() - 1);
}

bool NrbfGraph::operator==(const NrbfGraph& g) const {
  // Same content whatever order the records came in; classes compared by value.
  if (rootId != g.rootId || libraries != g.libraries || m_objects.size() != g.m_objects.size()) return false;
  // Ids are unique and the counts match, so searching in one direction is enough.
  for (const NrbfObject& a : m_objects) {
    const NrbfObject* b = g.find(a.id);
    if (!b) return false;
    NrbfObject x = a, y = *b;
    const NrbfClassInfo* ca = classOf(a);
    const NrbfClassInfo* cb = g.classOf(*b);
    if ((ca == nullptr) != (cb == nullptr) || (ca && !(*ca == *cb))) return false;
    // Class indices depend on the order of addition, so they are blanked once the classes
    // themselves have matched. Values are compared separately below.
    x.classIndex = y.classIndex = -1;
    x.values.clear();
    y.values.clear();
    if (!(x == y) || a.values.size() != b->values.size()) return false;
    for (size_t i = 0; i < a.values.size(); ++i) {
      const NrbfValue& va = a.values[i];
      const NrbfValue& vb = b->values[i];
      if (va.is(NrbfPrimitive::Decimal) && vb.is(NrbfPrimitive::Decimal)) {
        // Decimal bits are positions in each graph's own table, so the texts are compared; at
        // throws for a position out of range.
        if (decimals.at(va.bits) != g.decimals.at(vb.bits)) return false;
      } else if (!(va == vb)) {
        return false;
      }
    }
  }
  return true;
}
