/*
 * Checks that the reader turns a serialized stream into a graph of objects, and that the writer
 * turns a graph back into a stream. Hand-made streams from NrbfBytes cover malformed input,
 * references, nesting and runs of nulls, while fixture files cover output from a real runtime.
 * Objects hold values that refer to other objects by id, and deref follows such a value. Many
 * tests end by writing the graph and reading it again, which must give an equal graph.
 */
#include <gtest/gtest.h>

#include <bit>
#include <limits>

#include "platform/nrbf/NrbfReader.h"
#include "platform/nrbf/NrbfWriter.h"
#include "LevelDataTestKit.h"
#include "platform/nrbf/NrbfBytes.h"

namespace {

// Returns the error's message, or an empty string if the stream was read, in which case offset is
// left untouched. Exceptions other than NrbfError pass through to the test.
std::string readError(const std::vector<uint8_t>& b, size_t* offset = nullptr) {
  try {
    NrbfReader::read(b);
  } catch (const NrbfError& e) {
    if (offset) *offset = e.offset();
    return e.what();
  }
  return "";
}

NrbfGraph roundTrip(const NrbfGraph& g) { return NrbfReader::read(NrbfWriter::write(g)); }

TEST(NrbfReaderTest, BadStreamsAreRejectedWithTheOffsetAndWhatWasExpected) {
  auto h = [] { return NrbfBytes().header(); };
  // Ends right after the array's length, at byte 17 + 1 + 4 + 4 = 26, so the elements a case adds
  // start there.
  auto objArray = [&](int len) { return h().u8({16}).i32(1).i32(len); };
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    // Where the error must be reported, counted from the start of the stream: at the faulty field,
    // or at its record's first byte. A member count after the name "A" sits at 17 + 1 + 4 + 2 =
    // 24. The 65536 x 65536 array fails at its second length, byte 31, where the product reaches
    // 2^32.
    size_t offset;
    const char* fragment;
  } cases[] = {
      {"no bytes", {}, 0, "expected the stream header (record 0), found the end of the data"},
      {"not a header", NrbfBytes().u8({1, 0, 0}).b, 0, "expected the stream header"},
      {"version 2.0", NrbfBytes().header(1, 2).end().b, 9, "expected format version 1.0, found 2.0"},
      {"header only", h().b, 17, "expected a record, found the end of the data"},
      {"unknown record", h().u8({42}).b, 17, "unknown record type 42"},
      {"method call", h().u8({21}).b, 17, "method call"},
      {"string longer than the data", h().u8({6}).i32(1).u8({0xff, 0xff, 0xff, 0xff, 0x07}).b, 22, "does not fit"},
      {"length prefix of six bytes", h().u8({6}).i32(1).u8({0x80, 0x80, 0x80, 0x80, 0x80, 0x01}).b, 22,
       "longer than 5 bytes"},
      {"member count 2^31-1", h().u8({4}).i32(1).str("A").i32(0x7fffffff).b, 24, "member count 2147483647 does not fit"},
      {"negative member count", h().u8({4}).i32(1).str("A").i32(-1).b, 24, "negative count -1"},
      {"primitive array of 2^31-1", h().u8({15}).i32(1).i32(0x7fffffff).u8({8}).b, 22, "2147483647 elements does not fit"},
      {"object array of 2^30", objArray(1 << 30).b, 22, "1073741824 elements does not fit"},
      {"rectangular 65536 x 65536", h().u8({7}).i32(1).u8({2}).i32(2).i32(65536).i32(65536).u8({2}).b, 31,
       "at most 2^31-1 elements"},
      {"rank 0", h().u8({7}).i32(1).u8({0}).i32(0).b, 23, "expected an array rank (1), found 0"},
      {"rank 33", h().u8({7}).i32(1).u8({2}).i32(33).b, 23, "expected an array rank (1 to 32), found 33"},
      {"primitive type 4", h().u8({15}).i32(1).i32(1).u8({4}).b, 26, "expected an element type, found 4"},
      {"Boolean 2", h().u8({15}).i32(1).i32(1).u8({1, 2}).end().b, 27, "Boolean (0 or 1), found 2"},
      {"bad UTF-8 Char", h().u8({15}).i32(1).i32(1).u8({3, 0xff}).end().b, 27, "expected a Char"},
      {"object id 0", h().string(0, "x").end().b, 18, "expected an object id, found 0"},
      {"object defined twice", h().string(1, "x").string(1, "y").end().b, 25, "object id 1 is defined twice (first at byte 17)"},
      {"reference never defined", objArray(1).u8({9}).i32(7).end().b, 26,
       "found object id 7, which it never defines"},
      {"root never defined", NrbfBytes().header(5).string(1, "x").end().b, 1, "root object 5"},
      {"class by id of nothing", h().u8({1}).i32(2).i32(9).b, 22, "expected the id of an earlier class object, found 9"},
      {"library never defined", h().u8({5}).i32(1).str("A").i32(0).i32(3).end().b, 28,
       "found library id 3, which it never defines"},
      {"null run past the array", objArray(2).u8({13, 3}).b, 27, "null count of 1 to 2, found 3"},
      {"null run of 0", objArray(2).u8({14}).i32(0).b, 27, "null count of 1 to 2, found 0"},
      {"null run as a member", h().oneMemberClass(1, "A", "m", 2).u8({13, 2}).b, 31, "outside an array"},
      {"typed primitive in a string member", h().oneMemberClass(1, "A", "m", 1).u8({8, 8}).i32(5).b, 31,
       "expected a value for a member of type String, found a typed primitive"},
      {"message end inside an object", objArray(1).end().b, 26, "expected a value record, found the message end"},
      {"bytes after the message end", h().string(1, "x").end().u8({0}).b, 25, "1 more bytes"},
      {"no message end", h().string(1, "x").b, 24, "expected a record, found the end of the data"},
  };
  for (const Case& c : cases) {
    // No case expects 9999, so a stream that is read without an error fails the offset check too.
    size_t offset = 9999;
    std::string err = readError(c.bytes, &offset);
    EXPECT_NE(err.find(c.fragment), std::string::npos) << c.name << ": " << err;
    EXPECT_EQ(offset, c.offset) << c.name << ": " << err;
    // Searching backwards from position 0 can match only at the start, so the message has to begin
    // with the offset.
    EXPECT_EQ(err.rfind("byte " + std::to_string(c.offset) + ": ", 0), 0u) << c.name << ": " << err;
  }
}

TEST(NrbfReaderTest, ForwardReferencesAndSharedObjectsResolveAfterTheStream) {
  // A pair whose two members both refer to a string that comes later, and a
  // second pair that reuses the first one's class by id.
  NrbfBytes s;
  s.header(1).u8({4}).i32(1).str("Pair").i32(2).str("a").str("b").u8({2, 2});
  // Both values point to object 3, which is defined only after both pairs. The reader therefore
  // cannot resolve references as it meets them.
  s.u8({9}).i32(3).u8({9}).i32(3);
  // Object 2 takes its class from object 1 and carries only values: a reference back to object 1,
  // then a null.
  s.u8({1}).i32(2).i32(1).u8({9}).i32(1).u8({10});
  s.string(3, "shared").end();
  NrbfGraph g = NrbfReader::read(s.b);
  const NrbfObject* root = g.root();
  ASSERT_NE(root, nullptr);
  const NrbfObject* a = g.deref(*g.member(*root, "a"));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->text, "shared");
  // Compares pointers: both members must lead to one object, not to two equal strings.
  EXPECT_EQ(g.deref(*g.member(*root, "b")), a);
  const NrbfObject* second = g.find(2);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(g.classOf(*second), g.classOf(*root));
  EXPECT_EQ(g.deref(*g.member(*second, "a")), root);  // a cycle back to the root
  EXPECT_TRUE(g.member(*second, "b")->isNull());
  EXPECT_EQ(roundTrip(g), g);
}

// Each record is the only member value of the one before it, so a reader or writer that called
// itself for each level would need 200000 stack frames.
TEST(NrbfReaderTest, DeepNestingNeedsNoRecursion) {
  // 200000 value-type records each nested in the one before.
  const int depth = 200000;
  NrbfBytes s;
  s.header(1).oneMemberClass(1, "Node", "next", 2);
  // The nested records have negative ids, from -2 down to -200000, and reuse the class of object
  // 1.
  for (int i = 2; i <= depth; ++i) s.u8({1}).i32(-i).i32(1);
  // The innermost member is null, which completes all the levels at once.
  s.u8({10}).end();
  NrbfGraph g = NrbfReader::read(s.b);
  ASSERT_EQ(g.objects().size(), static_cast<size_t>(depth));
  const NrbfObject* last = g.find(-depth);
  ASSERT_NE(last, nullptr);
  EXPECT_TRUE(last->inlined);
  EXPECT_TRUE(last->values[0].isNull());
  EXPECT_EQ(g.deref(g.find(-(depth - 1))->values[0]), last);
  EXPECT_EQ(roundTrip(g), g);
}

TEST(NrbfReaderTest, PrimitivesDecodeLittleEndianWithTheirSigns) {
  // One typed member of each kind, then an untyped class whose values are records.
  NrbfBytes s;
  s.header(1).u8({4}).i32(1).str("P").i32(7);
  for (const char* n : {"i16", "sb", "ch", "ch3", "d", "dec", "u64"}) s.str(n);
  // The seven zeros mark every member as a primitive, and the second group gives their kinds in
  // the same order as the names.
  s.u8({0, 0, 0, 0, 0, 0, 0}).u8({7, 10, 3, 3, 6, 5, 16});
  // The bytes follow the member order. 0xfffe is -2 in 16 bits and 0x80 is -128 in 8. A Char is
  // UTF-8 of varying length, so 0xc3 0xa9 is one Char, U+00E9, and the next three bytes are
  // U+20AC. The decimal is written as text.
  s.raw(0xfffe, 2).u8({0x80}).u8({0xc3, 0xa9}).u8({0xe2, 0x82, 0xac}).raw(std::bit_cast<uint64_t>(-1.5), 8).str("79228162514264337593543950335").raw(0xffffffffffffffffull, 8);
  // This class record gives no member types, so each value has to be a record that states its own:
  // a typed Int32, then a string defined in place.
  s.u8({2}).i32(2).str("Loose").i32(2).str("n").str("s").u8({8, 8}).i32(-42).string(3, "text");
  s.end();
  NrbfGraph g = NrbfReader::read(s.b);
  const NrbfObject& p = *g.root();
  EXPECT_EQ(p.values[0].asInt64(), -2);
  EXPECT_EQ(p.values[1].asInt64(), -128);
  EXPECT_EQ(p.values[2].bits, 0xe9u);
  EXPECT_EQ(p.values[3].bits, 0x20acu);
  EXPECT_EQ(p.values[4].asDouble(), -1.5);
  // A decimal does not fit in 64 bits, so the value's bits are a key into the graph's decimal
  // texts.
  EXPECT_EQ(g.decimals.at(p.values[5].bits), "79228162514264337593543950335");
  // Compared as raw bits, since the same bits read as a signed number would be -1.
  EXPECT_EQ(p.values[6].bits, std::numeric_limits<uint64_t>::max());
  const NrbfObject& loose = *g.find(2);
  EXPECT_FALSE(g.classOf(loose)->hasTypes);
  EXPECT_TRUE(loose.values[0].is(NrbfPrimitive::Int32));
  EXPECT_EQ(loose.values[0].asInt64(), -42);
  EXPECT_EQ(g.deref(loose.values[1])->text, "text");
  EXPECT_EQ(roundTrip(g), g);
}

TEST(NrbfReaderTest, NullRunsFillArraysAndAreWrittenBackAsRuns) {
  NrbfBytes s;
  // The nulls come in three forms: one single null, a short run of 9 and a long run of 290,
  // together 300. The string and a reference to it fill the last two of the 302 slots.
  s.header(1).u8({16}).i32(1).i32(302).u8({10}).u8({13, 9}).u8({14}).i32(290).string(2, "last").u8({9}).i32(2).end();
  NrbfGraph g = NrbfReader::read(s.b);
  const NrbfObject& a = *g.root();
  ASSERT_EQ(a.values.size(), 302u);
  for (size_t i = 0; i < 300; ++i) ASSERT_TRUE(a.values[i].isNull()) << i;
  EXPECT_EQ(g.deref(a.values[300])->text, "last");
  EXPECT_EQ(g.deref(a.values[301]), g.deref(a.values[300]));
  std::vector<uint8_t> w = NrbfWriter::write(g);
  // The three neighbouring forms come back as a single run, so the output stays about as long as
  // the input. One record for each null would add nearly 300 bytes.
  EXPECT_LT(w.size(), s.size() + 8);  // 300 nulls stay one run, not 300 records
  EXPECT_EQ(NrbfReader::read(w), g);
}

TEST(NrbfReaderTest, RunsOfNullsAreBoundedInTotal) {
  // Ten arrays, each as long as the bytes after it and filled by one 5-byte
  // run: each passes the length check, but together they would be a million
  // slots from a 100 kB stream.
  const int arrays = 10, padding = 100000;
  NrbfBytes s;
  s.header(1);
  for (int k = 0; k < arrays; ++k) {
    // An array with its run takes 1 + 4 + 4 + 1 + 4 = 14 bytes. The first length is 100000 + 14 *
    // 9 = 100126 and the last is 100000, so none is longer than the bytes that follow it.
    int len = padding + 14 * (arrays - k - 1);
    s.u8({16}).i32(k + 1).i32(len).u8({14}).i32(len);
  }
  s.string(100, std::string(padding, 'x')).end();
  size_t offset = 0;
  std::string err = readError(s.b, &offset);
  EXPECT_NE(err.find("runs of nulls exceed the limit"), std::string::npos) << err;
  // The error must come within the array records, before the padding string is reached.
  EXPECT_LT(offset, 17u + 14u * arrays);
}

TEST(NrbfReaderTest, MultiDimensionalArraysWithLowerBoundsRoundTrip) {
  NrbfGraph g;
  g.rootId = 1;
  g.libraries[2] = "Lib, Version=1.0.0.0";
  int32_t cls = g.addClass({"Lib.Point", 2, {"x"}, true, {{NrbfBinaryType::Primitive, NrbfPrimitive::Int64, "", 0}}});
  NrbfObject a;
  a.kind = NrbfObject::Kind::Array;
  a.id = 1;
  a.arrayType = NrbfArrayType::RectangularOffset;
  // Two rows of three make six values, which are stored in one flat list.
  a.lengths = {2, 3};
  a.lowerBounds = {-1, 5};
  a.elementType = {NrbfBinaryType::Class, NrbfPrimitive::Null, "Lib.Point", 2};
  for (int i = 0; i < 6; ++i) {
    // Slot 4 stays null, so no object gets the id -14; the others run from -10 to -15.
    if (i == 4) {
      a.values.push_back(NrbfValue::null());
      continue;
    }
    NrbfObject p;
    p.id = -10 - i;
    p.classIndex = cls;
    p.inlined = true;
    p.values = {NrbfValue::primitive(NrbfPrimitive::Int64, static_cast<uint64_t>(-i))};
    // The id is read here because p is moved into the graph on the next line.
    a.values.push_back(NrbfValue::reference(p.id));
    g.addObject(std::move(p));
  }
  g.addObject(std::move(a));
  NrbfGraph back = roundTrip(g);
  EXPECT_EQ(back, g);
  EXPECT_EQ(back.root()->lowerBounds, (std::vector<int32_t>{-1, 5}));
  // Slot 5 has id -10 - 5 = -15 and holds -5. The bits are unsigned and need the cast to show the
  // sign.
  EXPECT_EQ(static_cast<int64_t>(back.find(-15)->values[0].bits), -5);
}

TEST(NrbfReaderTest, ReadsEveryKindOfValueMonoWrites) {
  // tools/level_fixtures/LevelFixtures.cs, class AllKinds.
  NrbfGraph g = NrbfReader::read(levelFixture("allkinds.bin"));
  const NrbfObject& o = *g.root();
  // A missing member is recorded as a failure under its name, and a shared default value is
  // returned, so the checks that follow do not dereference a null pointer.
  auto m = [&](const char* name) -> const NrbfValue& {
    const NrbfValue* v = g.member(o, name);
    EXPECT_NE(v, nullptr) << name;
    static const NrbfValue none;
    return v ? *v : none;
  };
  struct Prim {
    const char* member;
    NrbfPrimitive type;
    // The expected raw 64 bits. Signed numbers are sign-extended, so an SByte of -100 equals the
    // 64-bit pattern of -100, while a Single uses only the low 32 bits.
    uint64_t bits;
  } prims[] = {
      {"t", NrbfPrimitive::Boolean, 1},
      {"u8", NrbfPrimitive::Byte, 200},
      {"s8", NrbfPrimitive::SByte, static_cast<uint64_t>(-100)},
      {"ch", NrbfPrimitive::Char, 0xe9},
      {"ch3", NrbfPrimitive::Char, 0x20ac},
      {"d", NrbfPrimitive::Double, std::bit_cast<uint64_t>(-2.25)},
      {"i16", NrbfPrimitive::Int16, static_cast<uint64_t>(-30000)},
      {"i32", NrbfPrimitive::Int32, static_cast<uint64_t>(-7)},
      {"i64", NrbfPrimitive::Int64, static_cast<uint64_t>(std::numeric_limits<int64_t>::min())},
      {"f", NrbfPrimitive::Single, std::bit_cast<uint32_t>(0.1f)},
      {"ts", NrbfPrimitive::TimeSpan, 900000000},  // 90 s in 100 ns ticks
      {"dt", NrbfPrimitive::DateTime, 637135310450000000ull | (1ull << 62)},  // 2020-01-02 03:04:05, kind UTC
      {"u16", NrbfPrimitive::UInt16, 65535},
      {"u32", NrbfPrimitive::UInt32, 4000000000u},
      {"u64", NrbfPrimitive::UInt64, std::numeric_limits<uint64_t>::max()},
      {"boxed", NrbfPrimitive::Int32, 42},
      {"boxedD", NrbfPrimitive::Double, std::bit_cast<uint64_t>(2.5)},
  };
  for (const Prim& p : prims) {
    EXPECT_TRUE(m(p.member).is(p.type)) << p.member;
    EXPECT_EQ(m(p.member).bits, p.bits) << p.member;
  }
  ASSERT_TRUE(m("dec").is(NrbfPrimitive::Decimal));
  EXPECT_EQ(g.decimals.at(m("dec").bits), "-1.5");
  EXPECT_EQ(g.deref(m("s"))->text, "h\xc3\xa9llo");
  EXPECT_TRUE(m("nothing").isNull());

  const NrbfObject& ints = *g.deref(m("ints"));
  ASSERT_EQ(ints.values.size(), 3u);
  EXPECT_EQ(ints.values[1].asInt64(), -2);
  const NrbfObject& strs = *g.deref(m("strs"));
  EXPECT_EQ(strs.elementType.binaryType, NrbfBinaryType::String);
  EXPECT_TRUE(strs.values[1].isNull());
  EXPECT_EQ(g.deref(strs.values[2]), g.deref(strs.values[0]));  // one "a", referenced twice
  const NrbfObject& objs = *g.deref(m("objs"));
  ASSERT_EQ(objs.values.size(), 5u);
  EXPECT_TRUE(objs.values[0].is(NrbfPrimitive::Int32));
  EXPECT_EQ(g.deref(objs.values[1])->text, "x");
  EXPECT_TRUE(objs.values[4].isNull());
  const NrbfObject& grid = *g.deref(m("grid"));
  EXPECT_EQ(grid.arrayType, NrbfArrayType::Rectangular);
  EXPECT_EQ(grid.lengths, (std::vector<int32_t>{2, 3}));
  ASSERT_EQ(grid.values.size(), 6u);
  // Row 1, column 2 of the 2 x 3 grid is at index 1 * 3 + 2 = 5.
  EXPECT_EQ(grid.values[5].asInt64(), 6);  // row-major
  const NrbfObject& jag = *g.deref(m("jag"));
  EXPECT_EQ(jag.arrayType, NrbfArrayType::Jagged);
  ASSERT_EQ(jag.values.size(), 3u);
  EXPECT_TRUE(jag.values[1].isNull());
  EXPECT_EQ(g.deref(jag.values[2])->values[1].asInt64(), 3);
  const NrbfObject& v = *g.deref(m("v"));
  // A value type is stored inside its owner in the stream, but the graph still reaches it through
  // a reference.
  EXPECT_TRUE(v.inlined);
  EXPECT_EQ(g.member(v, "z")->asSingle(), 3.0f);
  // In a .NET list, _size counts the used slots and _items refers to the backing array, so
  // reaching an element's text takes one deref for the array and another for the string.
  const NrbfObject& names = *g.deref(m("names"));
  EXPECT_EQ(g.member(names, "_size")->asInt64(), 2);
  EXPECT_EQ(g.deref(g.deref(*g.member(names, "_items"))->values[1])->text, "q");
}

// Stricter than a round trip of graphs: a different but equally valid order or choice of records
// would fail here.
TEST(NrbfReaderTest, MonosStreamsWriteBackByteForByte) {
  // Our writer orders records, libraries, class-by-id reuse and null runs as
  // the runtime's formatter does.
  for (const char* name : {"basic", "shared", "nulls", "nullcolors", "capacity", "extreme", "many", "string_root",
                           "int_array_root", "allkinds"}) {
    std::vector<uint8_t> mono = levelFixture(std::string(name) + ".bin");
    // Stops with the fixture's name; otherwise the reader would throw for a stream with no bytes.
    ASSERT_FALSE(mono.empty()) << name;
    EXPECT_EQ(NrbfWriter::write(NrbfReader::read(mono)), mono) << name;
  }
}

// The writer reports a bad graph as std::invalid_argument. The first graph's array refers to id
// 42, which no object has. The second declares its member as a String but stores an Int32 in it,
// so the value contradicts its class.
TEST(NrbfReaderTest, WriterRefusesGraphsItCannotWrite) {
  NrbfGraph g;
  g.rootId = 1;
  NrbfObject a;
  a.kind = NrbfObject::Kind::Array;
  a.id = 1;
  a.lengths = {1};
  a.elementType = {NrbfBinaryType::Object, NrbfPrimitive::Null, "", 0};
  a.values = {NrbfValue::reference(42)};
  g.addObject(a);
  EXPECT_THROW(NrbfWriter::write(g), std::invalid_argument);  // a reference to nothing

  NrbfGraph h;
  h.rootId = 1;
  int32_t c = h.addClass({"S", 0, {"name"}, true, {{NrbfBinaryType::String, NrbfPrimitive::Null, "", 0}}});
  NrbfObject o;
  o.id = 1;
  o.classIndex = c;
  o.values = {NrbfValue::int32(3)};
  h.addObject(o);
  EXPECT_THROW(NrbfWriter::write(h), std::invalid_argument);  // a number where a string goes
}

}  // namespace
