// The standard method-call codec: exact bytes, round trips of every value kind, and malformed
// input that must end in DecodeError.

#include "tst_plugin_sdk.h"

#include "sl_codec.h"

#include <QRandomGenerator>
#include <QTest>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

// Hand-written byte strings pin the wire format, and encoding followed by decoding checks that
// values, calls and replies come back unchanged. The `_data` slots fill rows that the slot of the
// same base name reads with QFETCH, so column names and types must match on both sides; the
// metatype declarations let those columns carry codec types. One sample value, with nested
// containers and keys that aren't strings, is shared by the round trips, the call and reply checks
// and the damage test. Deep nesting is built twice, as a value at the depth limit and as raw bytes
// beyond it.
Q_DECLARE_METATYPE(sl::Value)
Q_DECLARE_METATYPE(sl::Bytes)

namespace {

// Two hex digits make one byte, so "03feffffff" gives five. QByteArray::fromHex skips characters
// that are not hex digits without reporting them, so a typo here changes the bytes under test
// instead of failing.
sl::Bytes hex(const char* text) {
  const QByteArray raw = QByteArray::fromHex(QByteArray(text));
  return sl::Bytes(raw.begin(), raw.end());
}

// Wraps an int32 in one-element lists from the inside out: depth 0 is the bare 1, depth 2 is
// [[1]].
sl::Value nestedLists(int depth) {
  sl::Value v = int32_t{1};
  for (int i = 0; i < depth; ++i) v = sl::ValueList{v};
  return v;
}

// Writes the list tag 8 and the count 1 for each level, then a null as the innermost element:
// depth 2 gives 08 01 08 01 00. Going straight to bytes reaches depths past the limit without
// building a nested value or calling the encoder.
sl::Bytes nestedListBytes(int depth) {
  sl::Bytes b;
  for (int i = 0; i < depth; ++i) {
    b.push_back(8);
    b.push_back(1);
  }
  b.push_back(0);
  return b;
}

sl::Value sample() {
  return sl::ValueMap{{"s", "汤 soup"},
                      {"i32", int32_t{-2}},
                      {"i64", std::numeric_limits<int64_t>::min()},
                      {"f", 0.1},
                      {"b", sl::Bytes{0, 0x80, 0xff}},
                      {"l", sl::ValueList{nullptr, false, true, sl::ValueList{}, sl::ValueMap{}}},
                      {int64_t{7}, sl::ValueMap{{sl::ValueList{int32_t{1}}, "list key"}}}};
}

}  // namespace

void TestCodec::exactBytes_data() {
  QTest::addColumn<sl::Value>("value");
  QTest::addColumn<sl::Bytes>("bytes");
  QTest::newRow("null") << sl::Value() << hex("00");
  QTest::newRow("false") << sl::Value(false) << hex("01");
  QTest::newRow("true") << sl::Value(true) << hex("02");
  // Numbers are little-endian: -2 is 0xfffffffe, so its low byte fe follows the tag 03.
  QTest::newRow("int32") << sl::Value(int32_t{-2}) << hex("03feffffff");
  QTest::newRow("int64") << sl::Value(int64_t{0x0102030405060708}) << hex("040807060504030201");
  QTest::newRow("float64") << sl::Value(1.0) << hex("05000000000000f03f");
  QTest::newRow("string") << sl::Value("ab") << hex("06026162");
  // The size counts UTF-8 bytes, not characters: this single character takes three.
  QTest::newRow("utf-8 string") << sl::Value("汤") << hex("0603e6b1a4");
  QTest::newRow("bytes") << sl::Value(sl::Bytes{1, 2}) << hex("07020102");
  // Tag 08, count 2, then the elements back to back: 03 01000000 is the int32 and the last 00 is
  // the null.
  QTest::newRow("list") << sl::Value(sl::ValueList{int32_t{1}, nullptr}) << hex("0802030100000000");
  QTest::newRow("map") << sl::Value(sl::ValueMap{{"k", true}}) << hex("090106016b02");
  // Sizes are written seven bits at a time, lowest first, with the high bit set while more follow.
  // 300 is 44 + 2 * 128, so it becomes ac (44 with the high bit) and 02.
  QTest::newRow("two-byte size") << sl::Value(std::string(300, 'a')) << [] {
    sl::Bytes b = hex("06ac02");
    b.insert(b.end(), 300, 'a');
    return b;
  }();
}

void TestCodec::exactBytes() {
  QFETCH(sl::Value, value);
  QFETCH(sl::Bytes, bytes);
  QCOMPARE(sl::encodeValue(value), bytes);
  // Decoding the literal bytes, not the encoder's output, keeps a mistake shared by both
  // directions from cancelling out.
  QVERIFY(sl::decodeValue(bytes) == value);
}

void TestCodec::roundTrip_data() {
  QTest::addColumn<sl::Value>("value");
  QTest::newRow("int32 min") << sl::Value(std::numeric_limits<int32_t>::min());
  QTest::newRow("int32 max") << sl::Value(std::numeric_limits<int32_t>::max());
  QTest::newRow("int64 min") << sl::Value(std::numeric_limits<int64_t>::min());
  QTest::newRow("int64 max") << sl::Value(std::numeric_limits<int64_t>::max());
  // This is 2^53 + 1, which a double cannot hold, so a detour through floating point would change
  // it.
  QTest::newRow("int64 past 2^53") << sl::Value(int64_t{9007199254740993});
  QTest::newRow("negative zero") << sl::Value(-0.0);
  QTest::newRow("infinity") << sl::Value(std::numeric_limits<double>::infinity());
  QTest::newRow("tiny double") << sl::Value(std::numeric_limits<double>::denorm_min());
  QTest::newRow("empty string") << sl::Value("");
  // The explicit length 3 keeps the NUL and the b; built from the pointer alone, the string would
  // end after the a.
  QTest::newRow("string with NUL") << sl::Value(std::string("a\0b", 3));
  QTest::newRow("empty bytes") << sl::Value(sl::Bytes{});
  // 70000 is above 16383, the largest size two bytes can hold, so this row needs a three-byte
  // size: f0 a2 04.
  QTest::newRow("big bytes") << sl::Value(sl::Bytes(70000, 0xab));
  QTest::newRow("nested map") << sample();
  QTest::newRow("deep but allowed") << nestedLists(sl::kMaxDepth);
}

void TestCodec::roundTrip() {
  QFETCH(sl::Value, value);
  const sl::Value back = sl::decodeValue(sl::encodeValue(value));
  QVERIFY(back == value);
  QCOMPARE(back.type(), value.type());  // int32 stays int32, int64 stays int64
  // -0.0 == 0.0 holds, so equality alone would miss a lost sign.
  if (value.isDouble()) QCOMPARE(std::signbit(back.toDouble()), std::signbit(value.toDouble()));
}

// NaN is unequal to itself, so it can't be a row of roundTrip, which compares with ==; its kind
// and isnan are checked instead.
void TestCodec::nanSurvives() {
  const sl::Value back = sl::decodeValue(sl::encodeValue(sl::Value(std::nan(""))));
  QVERIFY(back.isDouble());
  QVERIFY(std::isnan(back.toDouble()));
}

void TestCodec::callsAndReplies() {
  const sl::MethodCall call{"compress", sample()};
  const sl::MethodCall back = sl::decodeMethodCall(sl::encodeMethodCall(call));
  QCOMPARE(back.method, call.method);
  QVERIFY(back.arguments == call.arguments);

  // Not implemented is the empty message, so zero bytes are a valid reply although they are an
  // error as a value or a call.
  QVERIFY(sl::encodeReply(sl::MethodReply::notImplemented()).empty());
  QCOMPARE(sl::decodeReply(sl::Bytes{}).kind, sl::MethodReply::Kind::NotImplemented);
  QCOMPARE(sl::encodeReply(sl::MethodReply::success(int32_t{1})), hex("000301000000"));
  // 01 marks an error, 06 01 65 is the code "e", and the two nulls stand for the absent message
  // and details. A success is 00 followed by its value.
  QCOMPARE(sl::encodeReply(sl::MethodReply::error("e")), hex("010601650000"));

  const sl::MethodReply ok = sl::decodeReply(sl::encodeReply(sl::MethodReply::success(sample())));
  QVERIFY(ok.isSuccess());
  QVERIFY(ok.result == sample());

  const sl::MethodReply error = sl::decodeReply(sl::encodeReply(sl::MethodReply::error("code", "message", sample())));
  QCOMPARE(error.kind, sl::MethodReply::Kind::Error);
  QCOMPARE(error.errorCode, std::string("code"));
  QCOMPARE(error.errorMessage.value_or("<none>"), std::string("message"));
  QVERIFY(error.errorDetails == sample());

  const sl::MethodReply bare = sl::decodeReply(sl::encodeReply(sl::MethodReply::error("code")));
  // A message that was not given must come back as absent, not as an empty string.
  QVERIFY(!bare.errorMessage.has_value());
  QVERIFY(bare.errorDetails.isNull());
}

void TestCodec::malformed_data() {
  QTest::addColumn<QString>("what");  // value, call or reply
  QTest::addColumn<sl::Bytes>("bytes");
  QTest::newRow("empty value") << u"value"_s << sl::Bytes{};
  QTest::newRow("truncated int32") << u"value"_s << hex("03010203");
  QTest::newRow("truncated int64") << u"value"_s << hex("0401020304050607");
  QTest::newRow("truncated float64") << u"value"_s << hex("05");
  QTest::newRow("unknown tag") << u"value"_s << hex("0a");
  QTest::newRow("unknown tag 255") << u"value"_s << hex("ff");
  QTest::newRow("string past the end") << u"value"_s << hex("060561");
  // The size reads as 2^32 - 1 with a single byte left, so it has to be checked against the
  // remaining input before it is used.
  QTest::newRow("bytes past the end") << u"value"_s << hex("07ffffffff0f00");
  QTest::newRow("list count past the end") << u"value"_s << hex("080300");
  QTest::newRow("map missing a value") << u"value"_s << hex("09010601");
  // The count is 2^63 - 1, so reserving room for it before checking the input would fail in some
  // other way than DecodeError.
  QTest::newRow("huge list count") << u"value"_s << hex("08ffffffffffffffff7f00");
  // Nine ff bytes fill 63 bits, leaving room for one more; the tenth byte, 02, would set bit 64.
  QTest::newRow("varint over 64 bits") << u"value"_s << hex("06ffffffffffffffffff02");
  QTest::newRow("varint without end") << u"value"_s << hex("06ffffffffffffffffffffff");
  QTest::newRow("varint cut off") << u"value"_s << hex("0680");
  // One level beyond the "deep but allowed" row of roundTrip, so the two rows together fix the
  // limit exactly.
  QTest::newRow("too deep") << u"value"_s << nestedListBytes(sl::kMaxDepth + 1);
  // Without a depth limit, a recursive decoder could exhaust the call stack here.
  QTest::newRow("very deep") << u"value"_s << nestedListBytes(100000);
  QTest::newRow("trailing byte") << u"value"_s << hex("0000");
  QTest::newRow("empty call") << u"call"_s << sl::Bytes{};
  // Both parts are well-formed values, an int32 0 and a null, so only the check on the method's
  // type can reject them.
  QTest::newRow("method not a string") << u"call"_s
                                       << hex("0300000000"
                                              "00");
  QTest::newRow("call without arguments") << u"call"_s << hex("060161");
  QTest::newRow("call with trailing bytes") << u"call"_s << hex("0601610000");
  QTest::newRow("unknown reply kind") << u"reply"_s << hex("0200");
  QTest::newRow("success without value") << u"reply"_s << hex("00");
  QTest::newRow("error code not a string") << u"reply"_s << hex("01000000");
  QTest::newRow("error message not a string") << u"reply"_s
                                              << hex("0106016502"
                                                     "00");
  QTest::newRow("error without details") << u"reply"_s << hex("0106016500");
  QTest::newRow("reply with trailing bytes") << u"reply"_s << hex("000000");
}

void TestCodec::malformed() {
  QFETCH(QString, what);
  QFETCH(sl::Bytes, bytes);
  if (what == u"value"_s) {
    QVERIFY_THROWS_EXCEPTION(sl::DecodeError, sl::decodeValue(bytes));
  } else if (what == u"call"_s) {
    QVERIFY_THROWS_EXCEPTION(sl::DecodeError, sl::decodeMethodCall(bytes));
  } else {
    // Any other text in the "what" column lands here, so a misspelt kind would be tested as a
    // reply.
    QVERIFY_THROWS_EXCEPTION(sl::DecodeError, sl::decodeReply(bytes));
  }
}

// The encoding is prefix-free, so every cut of a valid message is an error; random damage
// either decodes or is an error, never a crash or a read past the end.
void TestCodec::truncationsAndDamage() {
  const sl::Bytes whole = sl::encodeMethodCall({"m", sample()});
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    // Each cut is copied into its own buffer, so the bytes that were cut off do not sit behind it
    // where an overlong read could find them.
    const sl::Bytes part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
    QVERIFY_THROWS_EXCEPTION(sl::DecodeError, sl::decodeMethodCall(part.data(), part.size()));
  }
  // The fixed seed repeats the same damage on every run, so a failing round can be reproduced.
  QRandomGenerator random(20240307);
  int decoded = 0;
  for (int round = 0; round < 2000; ++round) {
    sl::Bytes damaged = whole;
    // bounded(4) gives 0 to 3, so one to four bytes are overwritten. Positions may repeat and a
    // new byte may equal the old one, so a round can leave the message intact.
    const int flips = 1 + random.bounded(4);
    for (int i = 0; i < flips; ++i) {
      damaged[random.bounded(static_cast<quint32>(damaged.size()))] = static_cast<uint8_t>(random.bounded(256));
    }
    try {
      // Damage inside a string's text or a number can still decode, so success is counted rather
      // than treated as a failure. Only DecodeError is caught; another exception type would escape
      // the test.
      sl::decodeMethodCall(damaged);
      ++decoded;
    } catch (const sl::DecodeError&) {
    }
  }
  // At least one round must have been rejected, or the damage would have tested nothing.
  QVERIFY(decoded < 2000);
}
