// LevelDataMngr's mapping between level records and the stream's object
// graph. It needs only the nrbf library, so the fuzz target builds it alone.
#include <charconv>
#include <cstdlib>
#include <cstdio>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string_view>

#include "core/LevelDataMngr.h"
#include "platform/nrbf/NrbfReader.h"
#include "platform/nrbf/NrbfWriter.h"

namespace {

using LD = LevelDataMngr;

// The full name goes into the library record and the generic list names when a level is written.
// Reading compares only the simple name, kLibraryName, so the rest of the full name may differ.
const std::string kLibrary = "Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
const std::string kLibraryName = "Assembly-CSharp";
const std::string kLevelData = "LevelDataMngr+LevelData";
const std::string kColorData = "LevelDataMngr+ColorData";
const std::string kColorSensorData = "LevelDataMngr+ColorSensorData";
const std::string kColorSerializer = "LevelDataMngr+ColorSerializer";
const std::string kVector3Serializer = "LevelDataMngr+Vector3Serializer";

// For kColorData this gives "System.Collections.Generic.List`1[[LevelDataMngr+ColorData, "
// followed by kLibrary and "]]".
std::string listOf(const std::string& element) {
  return "System.Collections.Generic.List`1[[" + element + ", " + kLibrary + "]]";
}

// Graph -> records. Every error names the offset of the record at fault.
class Mapper {
 public:
  // An entry takes 16 bytes decoded and at least that in a file that shares
  // nothing; one entry per four bytes keeps a level within four times its
  // file however its lists are shared.
  Mapper(const NrbfGraph& g, size_t inputSize) : m_g(g), m_budget(inputSize / 4 + 1024) {}

  // Walks from the root down through the groups to their colours, then through the sensors,
  // copying values out so that the level does not depend on the graph. A mismatch throws, so a
  // half-filled level never reaches the caller.
  std::shared_ptr<LD::LevelData> level(const NrbfObject& o) {
    expectClass(o, kLevelData, "the root");
    auto d = std::make_shared<LD::LevelData>();
    Entries groups = list(member(o, "colorDatas"), kColorData, "colorDatas", o);
    // For a null list groups.array stays null, but values is then empty, so the loop body that
    // dereferences it does not run.
    for (const NrbfValue* v : groups.values) {
      const NrbfObject& c = object(*v, kColorData, "colorDatas", *groups.array);
      LD::ColorData cd;
      Entries colors = list(member(c, "colors"), kColorSerializer, "colors", c);
      for (const NrbfValue* cv : colors.values) {
        const NrbfObject& s = object(*cv, kColorSerializer, "colors", *colors.array);
        // Charged before the copy is made, so a list shared by many groups stops at the limit
        // instead of filling memory first.
        spend(s);
        cd.colors.push_back(LD::ColorSerializer(Color(single(s, "r"), single(s, "g"), single(s, "b"), single(s, "a"))));
      }
      d->colorDatas.push_back(std::move(cd));
    }
    Entries sensors = list(member(o, "sensorDatas"), kColorSensorData, "sensorDatas", o);
    for (const NrbfValue* v : sensors.values) {
      const NrbfObject& s = object(*v, kColorSensorData, "sensorDatas", *sensors.array);
      spend(s);
      LD::ColorSensorData sd;
      const NrbfValue& idx = member(s, "colorIndex");
      // No other integer type is converted: the type is checked first, so the narrowing below
      // can't lose anything.
      if (!idx.is(NrbfPrimitive::Int32)) fail(s, "expected colorIndex to be an Int32");
      sd.colorIndex = static_cast<int32_t>(idx.asInt64());
      const NrbfObject& p = object(member(s, "localPosition"), kVector3Serializer, "localPosition", s);
      sd.localPosition.x = single(p, "x");
      sd.localPosition.y = single(p, "y");
      sd.localPosition.z = single(p, "z");
      d->sensorDatas.push_back(sd);
    }
    return d;
  }

  [[noreturn]] static void fail(const NrbfObject& o, const std::string& m) { throw NrbfError(o.offset, m); }

  // The "found ..." half of the error messages. A class reads like "a LevelDataMngr+ColorData of
  // Assembly-CSharp"; strings and arrays are answered first, as they are named without a class
  // record.
  static std::string describe(const NrbfGraph& g, const NrbfObject& o) {
    switch (o.kind) {
      case NrbfObject::Kind::String: return "a string";
      case NrbfObject::Kind::Array: return "an array";
      case NrbfObject::Kind::Class: break;
    }
    const NrbfClassInfo* c = g.classOf(o);
    std::string lib = g.librarySimpleName(o);
    return "a " + (c ? c->name : std::string("?")) + (lib.empty() ? "" : " of " + lib);
  }

 private:
  const NrbfGraph& m_g;
  size_t m_budget;  // entries that may still be produced (shared lists copy)
  std::vector<const std::string*> m_verified;  // per class record: the name it was checked as
  // Points into the graph instead of copying, so it is valid only while the graph lives and stays
  // unchanged. The array is kept as the owner to blame when one of its slots is bad.
  struct Entries {
    const NrbfObject* array = nullptr;
    std::vector<const NrbfValue*> values;
  };

  // A file of 4000 bytes starts with 4000 / 4 + 1024 = 2024 entries: the 2024th colour or sensor
  // still passes and the next one fails.
  void spend(const NrbfObject& o) {
    if (m_budget == 0) fail(o, "expected a level no larger than its file; shared lists expand it beyond one entry per four bytes");
    --m_budget;
  }

  void expectClass(const NrbfObject& o, const std::string& name, const std::string& what) {
    // Thousands of objects share a handful of class records: check each record once.
    size_t ci = static_cast<size_t>(o.classIndex);
    // The names are compared by address, which works because callers pass the constants above and
    // those never move. A temporary string must not be passed here, as its address could be reused
    // for another name. The same record asked for under a different name misses this shortcut and
    // goes through the full check.
    if (o.kind == NrbfObject::Kind::Class && ci < m_verified.size() && m_verified[ci] == &name) return;
    const NrbfClassInfo* c = m_g.classOf(o);
    if (!c || c->name != name || m_g.librarySimpleName(o) != kLibraryName)
      fail(o, "expected " + what + " to be a " + name + " of " + kLibraryName + ", found " + describe(m_g, o));
    // Reached only after the check has passed, so just accepted records are remembered. The table
    // gets one slot for each class in the graph.
    if (m_verified.size() < m_g.classes.size()) m_verified.resize(m_g.classes.size(), nullptr);
    m_verified[ci] = &name;
  }

  const NrbfValue& member(const NrbfObject& o, std::string_view name) {
    const NrbfValue* v = m_g.member(o, name);
    if (!v) fail(o, "expected a member \"" + std::string(name) + "\" in " + describe(m_g, o));
    return *v;
  }

  // Accepts a Single only: a member stored as another number type is an error, not a conversion.
  float single(const NrbfObject& o, std::string_view name) {
    const NrbfValue& v = member(o, name);
    if (!v.is(NrbfPrimitive::Single)) fail(o, "expected member \"" + std::string(name) + "\" to be a Single");
    return v.asSingle();
  }

  // A null or primitive value has no record of its own, so those two errors give the owner's
  // offset; a wrong class is reported at the object itself.
  const NrbfObject& object(const NrbfValue& v, const std::string& name, const std::string& where, const NrbfObject& owner) {
    if (v.isNull()) fail(owner, "expected a " + name + " in " + where + ", found null");
    const NrbfObject* o = m_g.deref(v);
    if (!o) fail(owner, "expected a " + name + " in " + where + ", found a primitive value");
    expectClass(*o, name, "an entry of " + where);
    return *o;
  }

  // The live entries of a List<T> (its first _size array slots); a null list is empty.
  Entries list(const NrbfValue& v, const std::string& element, const std::string& where, const NrbfObject& owner) {
    Entries out;
    if (v.isNull()) return out;
    const NrbfObject* l = m_g.deref(v);
    if (!l) fail(owner, "expected " + where + " to be a list, found a primitive value");
    const NrbfClassInfo* c = m_g.classOf(*l);
    // The comma ends the element's name: without it "LevelDataMngr+ColorData" would also match a
    // list of "LevelDataMngr+ColorDataDebug". What follows the comma, the library's full name, is
    // not compared.
    std::string want = "System.Collections.Generic.List`1[[" + element + ",";
    if (!c || c->name.compare(0, want.size(), want) != 0)
      fail(*l, "expected " + where + " to be a List of " + element + ", found " + describe(m_g, *l));
    const NrbfValue& sizeV = member(*l, "_size");
    if (!sizeV.is(NrbfPrimitive::Int32)) fail(*l, "expected the _size of " + where + " to be an Int32");
    int64_t size = sizeV.asInt64();
    const NrbfValue& itemsV = member(*l, "_items");
    // A list without an array can only be an empty one; any other _size would promise entries that
    // don't exist.
    if (itemsV.isNull()) {
      if (size != 0) fail(*l, "expected " + where + " with no array to have _size 0, found " + std::to_string(size));
      return out;
    }
    const NrbfObject* items = m_g.deref(itemsV);
    // Only a one-dimensional array with no lower bounds passes, so slot i of the list is simply
    // values[i].
    if (!items || items->kind != NrbfObject::Kind::Array || items->lengths.size() != 1 || !items->lowerBounds.empty() ||
        items->elementType.binaryType != NrbfBinaryType::Class || items->elementType.className != element)
      fail(*l, "expected the _items of " + where + " to be an array of " + element);
    // The sign is tested first because a negative size would turn into a huge unsigned one. With 4
    // slots and a _size of 3 the first three are taken and the fourth is never looked at, so it
    // may be null.
    if (size < 0 || static_cast<uint64_t>(size) > items->values.size())
      fail(*l, "expected the _size of " + where + " to be 0 to " + std::to_string(items->values.size()) + ", found " +
                   std::to_string(size));
    out.array = items;
    out.values.reserve(static_cast<size_t>(size));
    for (int64_t i = 0; i < size; ++i) out.values.push_back(&items->values[static_cast<size_t>(i)]);
    return out;
  }
};

// Records -> graph, laid out as the runtime's formatter lays it out.
class Builder {
 public:
  // Ids are handed out in the order of the calls below, so moving a step renumbers the stream. One
  // group of two colours and one sensor give: root 1, library 2, the two lists 3 and 4, their
  // arrays 5 and 6, the group 7, the sensor 8, the group's colour list 9 and its array 10. The
  // sensor's position is -1 and the colours are -2 and -3.
  NrbfGraph build(const LD::LevelData& d) {
    g.rootId = 1;
    g.libraries[2] = kLibrary;
    m_nextId = 3;
    NrbfMemberType f32{NrbfBinaryType::Primitive, NrbfPrimitive::Single, "", 0};
    NrbfMemberType i32{NrbfBinaryType::Primitive, NrbfPrimitive::Int32, "", 0};
    cLevel = g.addClass({kLevelData, 2, {"colorDatas", "sensorDatas"}, true,
                         {sys(listOf(kColorData)), sys(listOf(kColorSensorData))}});
    cColorData = g.addClass({kColorData, 2, {"colors"}, true, {sys(listOf(kColorSerializer))}});
    cSensor = g.addClass({kColorSensorData, 2, {"colorIndex", "localPosition"}, true, {i32, cls(kVector3Serializer)}});
    cColor = g.addClass({kColorSerializer, 2, {"r", "g", "b", "a"}, true, {f32, f32, f32, f32}});
    cVector = g.addClass({kVector3Serializer, 2, {"x", "y", "z"}, true, {f32, f32, f32}});
    // The order here fixes the `kind` that list() takes: 0 for groups, 1 for sensors, 2 for
    // colours. The library id is 0, as List is a system class.
    for (const std::string& e : {kColorData, kColorSensorData, kColorSerializer}) {
      cList.push_back(g.addClass({listOf(e), 0, {"_items", "_size", "_version"}, true,
                                  {cls(e + "[]"), i32, i32}}));
    }

    NrbfObject root = obj(1, cLevel);
    int32_t groups = newId(), sensors = newId();
    root.values = {NrbfValue::reference(groups), NrbfValue::reference(sensors)};
    g.addObject(std::move(root));
    // Breadth first, as the formatter numbers them.
    int32_t groupItems = list(groups, 0, d.colorDatas.size());
    int32_t sensorItems = list(sensors, 1, d.sensorDatas.size());
    std::vector<int32_t> groupIds, sensorIds;
    // All ids of a layer are reserved before its array is added, so the array can refer to objects
    // that are added after it.
    for (size_t i = 0; i < d.colorDatas.size(); ++i) groupIds.push_back(newId());
    for (size_t i = 0; i < d.sensorDatas.size(); ++i) sensorIds.push_back(newId());
    array(groupItems, kColorData, groupIds);
    array(sensorItems, kColorSensorData, sensorIds);
    std::vector<int32_t> colorLists, colorItems;
    for (size_t i = 0; i < d.colorDatas.size(); ++i) {
      NrbfObject c = obj(groupIds[i], cColorData);
      colorLists.push_back(newId());
      c.values = {NrbfValue::reference(colorLists.back())};
      g.addObject(std::move(c));
    }
    for (size_t i = 0; i < d.sensorDatas.size(); ++i) {
      const LD::ColorSensorData& s = d.sensorDatas[i];
      NrbfObject o = obj(sensorIds[i], cSensor);
      // Positions and colours are inlined and count down from -1, which keeps them from using up
      // numbers of the positive sequence.
      int32_t v = valueId();
      o.values = {NrbfValue::int32(s.colorIndex), NrbfValue::reference(v)};
      g.addObject(std::move(o));
      NrbfObject p = obj(v, cVector);
      p.inlined = true;
      p.values = {NrbfValue::single(s.localPosition.x), NrbfValue::single(s.localPosition.y),
                  NrbfValue::single(s.localPosition.z)};
      g.addObject(std::move(p));
    }
    // A pass of its own: every group's list gets its array id before any colour array is added,
    // which keeps the breadth-first order.
    for (size_t i = 0; i < d.colorDatas.size(); ++i) colorItems.push_back(list(colorLists[i], 2, d.colorDatas[i].colors.size()));
    for (size_t i = 0; i < d.colorDatas.size(); ++i) {
      std::vector<int32_t> ids;
      for (const LD::ColorSerializer& c : d.colorDatas[i].colors) {
        NrbfObject o = obj(valueId(), cColor);
        o.inlined = true;
        o.values = {NrbfValue::single(c.r), NrbfValue::single(c.g), NrbfValue::single(c.b), NrbfValue::single(c.a)};
        ids.push_back(o.id);
        g.addObject(std::move(o));
      }
      array(colorItems[i], kColorSerializer, ids);
    }
    // A member is not moved by a plain return, so without the move the whole graph would be
    // copied. It leaves the builder emptied: use one Builder for one build.
    return std::move(g);
  }

 private:
  NrbfGraph g;
  int32_t m_nextId = 1, m_nextValueId = -1;
  int32_t cLevel = 0, cColorData = 0, cSensor = 0, cColor = 0, cVector = 0;
  std::vector<int32_t> cList;

  int32_t newId() { return m_nextId++; }
  int32_t valueId() { return m_nextValueId--; }
  static NrbfMemberType sys(const std::string& n) { return {NrbfBinaryType::SystemClass, NrbfPrimitive::Null, n, 0}; }
  static NrbfMemberType cls(const std::string& n) { return {NrbfBinaryType::Class, NrbfPrimitive::Null, n, 2}; }
  static NrbfObject obj(int32_t id, int32_t classIndex) {
    NrbfObject o;
    o.id = id;
    o.classIndex = classIndex;
    return o;
  }
  // A List<T> object of `size` entries; returns the id its array will have.
  int32_t list(int32_t id, size_t kind, size_t size) {
    // _size is an Int32 in the stream, so a longer list would wrap in the casts below.
    if (size > static_cast<size_t>(std::numeric_limits<int32_t>::max())) throw std::length_error("level list too long");
    NrbfObject l = obj(id, cList[kind]);
    int32_t items = newId();
    // _size and _version get the same number; Mapper reads only _size.
    l.values = {NrbfValue::reference(items), NrbfValue::int32(static_cast<int32_t>(size)), NrbfValue::int32(static_cast<int32_t>(size))};
    g.addObject(std::move(l));
    return items;
  }
  // The array has exactly one slot per id, with no spare capacity. Its count fits an Int32 because
  // list() has already checked the same count.
  void array(int32_t id, const std::string& element, const std::vector<int32_t>& ids) {
    NrbfObject a;
    a.kind = NrbfObject::Kind::Array;
    a.id = id;
    a.lengths = {static_cast<int32_t>(ids.size())};
    a.elementType = cls(element);
    for (int32_t e : ids) a.values.push_back(NrbfValue::reference(e));
    g.addObject(std::move(a));
  }
};

}  // namespace

// With size 0 the bytes are not touched, so the pointer may be null. Only NrbfError becomes an
// error text; any other exception passes through to the caller. A caller must test data as well as
// ok(), since a null root gives ok() with no data.
LevelDataMngr::Decoded LevelDataMngr::decode(const uint8_t* bytes, size_t size) {
  Decoded d;
  if (size == 0) {
    d.data = std::make_shared<LevelData>();
    return d;
  }
  try {
    NrbfGraph g = NrbfReader::read(bytes, size);
    const NrbfObject* root = g.root();
    if (!root) return d;  // a null root: no level, and no error
    d.data = Mapper(g, size).level(*root);
  } catch (const NrbfError& e) {
    d.data.reset();
    d.error = e.what();
  }
  return d;
}

// Throws std::length_error when a list has more entries than an Int32 can count.
std::vector<uint8_t> LevelDataMngr::encode(const LevelData& data) { return NrbfWriter::write(Builder().build(data)); }

// 1 becomes "1" and then "1.0", while 1e+20 already has an "e" and is left alone. NaN and the
// infinities are handled first because JSON has no number for them.
std::string LevelDataMngr::floatJson(float f) {
  if (std::isnan(f)) return "\"NaN\"";
  if (std::isinf(f)) return f > 0 ? "\"Infinity\"" : "\"-Infinity\"";
  char buf[32];
#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
  // The web build's libc++ has no float to_chars: the shortest %g that reads back the same.
  for (int digits = 1; digits <= 9; ++digits) {
    // Nine significant digits are enough to tell any two floats apart, so the loop finds a match
    // by then; 0.1f already stops at one digit.
    std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(f));
    if (std::strtof(buf, nullptr) == f) break;
  }
  std::string s(buf);
#else
  // to_chars writes no terminating zero, so the string's end comes from r.ptr.
  auto r = std::to_chars(buf, buf + sizeof buf, f);
  std::string s(buf, r.ptr);
#endif
  // Keep it a float literal, so "-0.0" keeps its sign when read back.
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  return s;
}

std::string LevelDataMngr::toJson(const LevelData& data) {
  std::string s;
  writeJson(data, [&s](std::string_view piece) { s += piece; });
  return s;
}

// Commas depend on the index and not on the text gathered so far, which a flush may just have
// emptied. The sink must use or copy a piece during the call, as its buffer is cleared right
// after. An empty level arrives as the single piece {"colorDatas": [], "sensorDatas": []}.
void LevelDataMngr::writeJson(const LevelData& data, const std::function<void(std::string_view)>& sink) {
  std::string s = "{\"colorDatas\": [";
  // Handed on in pieces of a few kilobytes.
  auto flush = [&](bool always) {
    // Tested after a whole colour or sensor, so a piece may run a little past 16384 characters but
    // never splits an entry.
    if (always || s.size() >= 16384) {
      sink(s);
      s.clear();
    }
  };
  for (size_t i = 0; i < data.colorDatas.size(); ++i) {
    if (i) s += ", ";
    s += '[';
    const auto& cs = data.colorDatas[i].colors;
    for (size_t j = 0; j < cs.size(); ++j) {
      if (j) s += ", ";
      s += "{\"r\":" + floatJson(cs[j].r) + ",\"g\":" + floatJson(cs[j].g) + ",\"b\":" + floatJson(cs[j].b) +
           ",\"a\":" + floatJson(cs[j].a) + "}";
      flush(false);
    }
    s += ']';
  }
  s += "], \"sensorDatas\": [";
  for (size_t i = 0; i < data.sensorDatas.size(); ++i) {
    if (i) s += ", ";
    const auto& sd = data.sensorDatas[i];
    s += "{\"colorIndex\":" + std::to_string(sd.colorIndex) + ",\"x\":" + floatJson(sd.localPosition.x) +
         ",\"y\":" + floatJson(sd.localPosition.y) + ",\"z\":" + floatJson(sd.localPosition.z) + "}";
    flush(false);
  }
  s += "]}";
  // Sends the tail, which is never empty because the closing brackets were just added.
  flush(true);
}
