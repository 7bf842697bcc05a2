/*
 * Serialises an NrbfGraph into the byte stream that the reader accepts: the header, the root, the
 * other objects in graph order, any libraries still unwritten and the message end. A queue holds
 * objects due at top level, while an explicit stack writes the values of one of them together with
 * the inlined objects nested in it. The set of written ids keeps each object to one definition and
 * turns later uses into references. Inconsistencies that the emitter checks for raise
 * std::invalid_argument.
 */
#include "platform/nrbf/NrbfWriter.h"

#include <deque>
#include <set>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "platform/nrbf/NrbfRecord.h"

namespace {

using R = NrbfRecord;

class Emitter {
 public:
  explicit Emitter(const NrbfGraph& g) : m_g(g) {}

  std::vector<uint8_t> run() {
    rec(R::SerializedStreamHeader);
    i32(m_g.rootId);
    i32(-1);
    i32(1);
    i32(0);
    // The root goes first, and the loop below queues it again with the rest. Such repeats are
    // harmless because written ids are skipped on the way out.
    if (const NrbfObject* r = m_g.root()) enqueue(*r);
    for (const NrbfObject& o : m_g.objects()) enqueue(o);
    while (!m_queue.empty()) {
      const NrbfObject* o = m_queue.front();
      m_queue.pop_front();
      // Inlined objects are passed over because they belong inside the first value that refers to
      // them.
      if (m_written.count(o->id) || o->inlined) continue;
      topLevel(*o);
    }
    // Inlined objects whose users never came round (an inlined root).
    for (const NrbfObject& o : m_g.objects())
      if (!m_written.count(o.id)) topLevel(o);
    // Covers libraries that no written class needed; library skips those already out.
    for (auto& [id, name] : m_g.libraries) library(id);
    rec(R::MessageEnd);
    return std::move(m_out);
  }

 private:
  struct Frame {
    const NrbfObject* object;
    size_t next;
  };
  // The queue and the stack hold pointers into this graph, so it must outlive the emitter and stay
  // unchanged during the run.
  const NrbfGraph& m_g;
  std::vector<uint8_t> m_out;
  std::deque<const NrbfObject*> m_queue;
  // An id goes in when the object's record starts, before its values, so a cycle leading back to
  // it ends in a reference.
  std::unordered_set<int32_t> m_written;
  std::set<int32_t> m_libsWritten;
  std::unordered_map<int32_t, int32_t> m_classWrittenBy;  // class index -> object id
  std::vector<Frame> m_stack;

  [[noreturn]] static void bad(const std::string& m) { throw std::invalid_argument("cannot write the graph: " + m); }
  void rec(R r) { m_out.push_back(static_cast<uint8_t>(r)); }
  void u8(uint8_t v) { m_out.push_back(v); }
  // Keeps the low k bytes, which undoes the reader's sign extension: -2 as an Int16 becomes FE FF.
  void le(uint64_t v, size_t k) {
    for (size_t i = 0; i < k; ++i) m_out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void i32(int32_t v) { le(static_cast<uint32_t>(v), 4); }
  void lps(const std::string& s) {
    uint32_t n = static_cast<uint32_t>(s.size());
    // Tests at the end so that an empty string still gets its single 0 length byte. A size of 300
    // gives AC 02.
    do {
      uint8_t b = n & 0x7f;
      n >>= 7;
      u8(static_cast<uint8_t>(b | (n ? 0x80 : 0)));
    } while (n);
    m_out.insert(m_out.end(), s.begin(), s.end());
  }

  void enqueue(const NrbfObject& o) {
    if (!m_written.count(o.id)) m_queue.push_back(&o);
  }

  void library(int32_t id) {
    if (id == 0 || m_libsWritten.count(id)) return;
    auto it = m_g.libraries.find(id);
    if (it == m_g.libraries.end()) bad("library " + std::to_string(id) + " is not in the graph");
    rec(R::BinaryLibrary);
    i32(id);
    lps(it->second);
    m_libsWritten.insert(id);
  }
  void librariesOf(const NrbfMemberType& t) {
    if (t.binaryType == NrbfBinaryType::Class) library(t.libraryId);
  }

  void primitive(const NrbfValue& v, NrbfPrimitive t) {
    // A mismatch would write the wrong number of bytes and shift everything after it.
    if (!v.is(t)) bad("a value does not match its primitive type " + std::to_string(static_cast<int>(t)));
    switch (t) {
      case NrbfPrimitive::Boolean: case NrbfPrimitive::Byte: case NrbfPrimitive::SByte: le(v.bits, 1); break;
      case NrbfPrimitive::Int16: case NrbfPrimitive::UInt16: le(v.bits, 2); break;
      case NrbfPrimitive::Int32: case NrbfPrimitive::UInt32: case NrbfPrimitive::Single: le(v.bits, 4); break;
      case NrbfPrimitive::Char: {
        uint32_t c = static_cast<uint32_t>(v.bits);
        if (c < 0x80) {
          u8(static_cast<uint8_t>(c));
        } else if (c < 0x800) {
          // Two bytes carry 11 bits and the branch below carries 16, so the unit 0x20AC becomes E2
          // 82 AC.
          u8(static_cast<uint8_t>(0xC0 | (c >> 6)));
          u8(static_cast<uint8_t>(0x80 | (c & 0x3F)));
        } else {
          u8(static_cast<uint8_t>(0xE0 | ((c >> 12) & 0x0F)));
          u8(static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F)));
          u8(static_cast<uint8_t>(0x80 | (c & 0x3F)));
        }
        break;
      }
      case NrbfPrimitive::Decimal: lps(m_g.decimals.at(v.bits)); break;
      default: le(v.bits, 8); break;
    }
  }

  void memberType(const NrbfMemberType& t) {
    switch (t.binaryType) {
      case NrbfBinaryType::Primitive:
      case NrbfBinaryType::PrimitiveArray: u8(static_cast<uint8_t>(t.primitive)); break;
      case NrbfBinaryType::SystemClass: lps(t.className); break;
      case NrbfBinaryType::Class:
        lps(t.className);
        i32(t.libraryId);
        break;
      default: break;
    }
  }

  // Writes the record that starts `o` and pushes it to have its values written.
  void begin(const NrbfObject& o) {
    m_written.insert(o.id);
    switch (o.kind) {
      case NrbfObject::Kind::String:
        rec(R::BinaryObjectString);
        i32(o.id);
        lps(o.text);
        return;
      case NrbfObject::Kind::Class: {
        const NrbfClassInfo* c = m_g.classOf(o);
        if (!c) bad("object " + std::to_string(o.id) + " has no class");
        // The record does not state how many values follow; a reader takes that from the class, so
        // the two must agree.
        if (o.values.size() != c->memberNames.size()) bad("object " + std::to_string(o.id) + " does not match its class");
        auto w = m_classWrittenBy.find(o.classIndex);
        if (w != m_classWrittenBy.end()) {
          rec(R::ClassWithId);
          i32(o.id);
          // Names the object whose record carried the full class. It was written earlier, as
          // readObjectRecord requires.
          i32(w->second);
        } else {
          // Libraries go out before the type byte, since a library record cannot stand in the
          // middle of a class record.
          library(c->libraryId);
          for (const NrbfMemberType& t : c->memberTypes) librariesOf(t);
          bool sys = c->libraryId == 0;
          rec(c->hasTypes ? (sys ? R::SystemClassWithMembersAndTypes : R::ClassWithMembersAndTypes)
                          : (sys ? R::SystemClassWithMembers : R::ClassWithMembers));
          i32(o.id);
          lps(c->name);
          i32(static_cast<int32_t>(c->memberNames.size()));
          for (const std::string& n : c->memberNames) lps(n);
          if (c->hasTypes) {
            for (const NrbfMemberType& t : c->memberTypes) u8(static_cast<uint8_t>(t.binaryType));
            for (const NrbfMemberType& t : c->memberTypes) memberType(t);
          }
          if (!sys) i32(c->libraryId);
          m_classWrittenBy.emplace(o.classIndex, o.id);
        }
        break;
      }
      case NrbfObject::Kind::Array: {
        const NrbfMemberType& e = o.elementType;
        // The short array records have no room for a kind, a rank or lower bounds, so other shapes
        // and element types take the general form below.
        bool single = o.arrayType == NrbfArrayType::Single && o.lengths.size() == 1;
        if (single && e.binaryType == NrbfBinaryType::Primitive) {
          rec(R::ArraySinglePrimitive);
          i32(o.id);
          i32(o.lengths[0]);
          u8(static_cast<uint8_t>(e.primitive));
        } else if (single && (e.binaryType == NrbfBinaryType::Object || e.binaryType == NrbfBinaryType::String)) {
          rec(e.binaryType == NrbfBinaryType::Object ? R::ArraySingleObject : R::ArraySingleString);
          i32(o.id);
          i32(o.lengths[0]);
        } else {
          librariesOf(e);
          rec(R::BinaryArray);
          i32(o.id);
          u8(static_cast<uint8_t>(o.arrayType));
          i32(static_cast<int32_t>(o.lengths.size()));
          for (int32_t l : o.lengths) i32(l);
          for (int32_t b : o.lowerBounds) i32(b);
          u8(static_cast<uint8_t>(e.binaryType));
          memberType(e);
        }
        break;
      }
    }
    // Without values there is nothing to step through, so an empty object is finished here.
    if (!o.values.empty()) m_stack.push_back({&o, 0});
  }

  void topLevel(const NrbfObject& o) {
    begin(o);
    while (!m_stack.empty()) step();
  }

  void step() {
    Frame& f = m_stack.back();
    const NrbfObject& o = *f.object;
    if (f.next >= o.values.size()) {
      m_stack.pop_back();
      return;
    }
    bool isArray = o.kind == NrbfObject::Kind::Array;
    const NrbfMemberType* t = nullptr;
    if (isArray) {
      t = &o.elementType;
    } else {
      const NrbfClassInfo* c = m_g.classOf(o);
      // The class needs no null check, because begin has already refused an object without one.
      if (c->hasTypes) t = &c->memberTypes[f.next];
    }
    const NrbfValue& v = o.values[f.next];
    if (t && t->binaryType == NrbfBinaryType::Primitive) {
      primitive(v, t->primitive);
      ++f.next;
      return;
    }
    if (v.isNull()) {
      size_t run = 1;
      // Runs are gathered only in arrays, because the reader refuses them among class members. Up
      // to 255 nulls fit the one-byte count; 256 need the four-byte form.
      if (isArray)
        while (f.next + run < o.values.size() && o.values[f.next + run].isNull()) ++run;
      f.next += run;
      if (run == 1) {
        rec(R::ObjectNull);
      } else if (run < 256) {
        rec(R::ObjectNullMultiple256);
        u8(static_cast<uint8_t>(run));
      } else {
        rec(R::ObjectNullMultiple);
        i32(static_cast<int32_t>(run));
      }
      return;
    }
    // Advanced before a nested object can be pushed, so the parent goes on with its next value
    // once the child is done.
    ++f.next;
    if (v.kind == NrbfValue::Kind::Primitive) {
      // Boxed primitives only travel where the declared type is Object.
      if (t && t->binaryType != NrbfBinaryType::Object) bad("a primitive value where the member type is not Object");
      rec(R::MemberPrimitiveTyped);
      u8(static_cast<uint8_t>(v.type));
      primitive(v, v.type);
      return;
    }
    const NrbfObject* target = m_g.find(v.ref);
    if (!target) bad("a reference to object " + std::to_string(v.ref) + ", which the graph lacks");
    if (target->inlined && !m_written.count(target->id)) {
      begin(*target);  // may push; `f` is not used after this
      return;
    }
    // Covers targets already written and those that stand at top level. The latter may still be
    // ahead in the stream, which works because the reader resolves references at the end.
    rec(R::MemberReference);
    i32(target->id);
    enqueue(*target);
  }
};

}  // namespace

std::vector<uint8_t> NrbfWriter::write(const NrbfGraph& graph) { return Emitter(graph).run(); }
