/*
 * Checks the text that decodeJson accepts, the text that encodeJson writes and the JsonValue that
 * passes between them. Most checks decode a text, assert ok() before touching the value, then
 * compare the encoded result with an exact string, so member order, kinds and number format are
 * tested together. Text that fails to decode has to leave a message and a null value. The last two
 * tests turn to JsonValue itself: what its accessors return for the wrong kind, and how it copies
 * and moves.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/json.hpp"

using platform::decodeJson;
using platform::encodeJson;
using platform::JsonValue;

TEST(Json, MembersKeepTheirOrderAndKinds) {
  auto r = decodeJson(R"({"z":1,"a":[true,false,null],"m":{"y":"text","b":-2.5e3},"gid":4294967295})");
  ASSERT_TRUE(r.ok()) << r.error;
  // This reference points into r.value, so r has to stay alive and unchanged while o is used.
  const auto& o = r.value.object();
  ASSERT_EQ(o.size(), 4u);
  EXPECT_EQ(o[0].first, "z");
  EXPECT_EQ(o[1].first, "a");
  EXPECT_EQ(o[2].first, "m");
  EXPECT_EQ(o[2].second.object()[0].first, "y");
  EXPECT_EQ(r.value.find("z")->number(), 1);
  EXPECT_TRUE(r.value.find("a")->at(0)->boolean());
  EXPECT_TRUE(r.value.find("a")->at(2)->isNull());
  EXPECT_EQ(r.value.find("a")->at(3), nullptr);
  EXPECT_EQ(r.value.find("m")->find("y")->string(), "text");
  EXPECT_EQ(r.value.find("m")->find("b")->number(), -2500);
  // 4294967295 is 2^32 - 1, too large for a signed 32-bit integer but exact in a double.
  EXPECT_EQ(r.value.find("gid")->number(), 4294967295.0);
  EXPECT_EQ(r.value.find("missing"), nullptr);
  EXPECT_EQ(encodeJson(r.value),
            R"({"z":1,"a":[true,false,null],"m":{"y":"text","b":-2500},"gid":4294967295})");
}

TEST(Json, ScalarsAtTheTopAndRoundTrips) {
  struct Case { const char* text; const char* encoded; };
  const Case cases[] = {
      {"3", "3"},
      {" -0.5 ", "-0.5"},
      {"\"a\\\"b\\n\\u00e9\"", "\"a\\\"b\\n\xc3\xa9\""},
      {"true", "true"},
      {"null", "null"},
      {"[]", "[]"},
      {"{}", "{}"},
      {"[1,[2,[3]]]", "[1,[2,[3]]]"},
      {"0.1", "0.1"},
      {"1e20", "1e+20"},
      // Whole numbers beyond 2^53 keep their exponent, so they decode again.
      {"22222222222222222222.222222222222", "2.222222222222222e+19"},
      {"9007199254740993", "9.007199254740992e+15"},
  };
  // The value has to survive a second pass, not just print as expected. 9007199254740993 is 2^53 +
  // 1, which no double holds, so it becomes 9007199254740992 and is written with an exponent;
  // decoding that text gives the same double again.
  for (const auto& c : cases) {
    auto r = decodeJson(c.text);
    ASSERT_TRUE(r.ok()) << c.text << ": " << r.error;
    EXPECT_EQ(encodeJson(r.value), c.encoded);
    auto again = decodeJson(encodeJson(r.value));
    ASSERT_TRUE(again.ok()) << c.text << ": " << again.error;
    EXPECT_EQ(again.value, r.value) << c.text;
  }
}

// Arrays read their numbers on a path of their own: every kind of number, and containers and
// strings between them, come out as written.
TEST(Json, ArraysMixNumbersWithOtherValues) {
  // The fields own their text because the deeply nested case is concatenated at run time; a const
  // char* into that temporary would dangle.
  struct Case { std::string text; std::string encoded; };
  const Case cases[] = {
      {"[-0,-0.0,0,1e308,-9223372036854775808,18446744073709551615,2.5e-3,1E5]",
       "[0,-0,0,1e+308,-9.223372036854776e+18,1.8446744073709552e+19,0.0025,1e+05]"},
      {R"([1,"two",[3,[],{}],{"k":[4.5,null]},true,false,null,-6])",
       R"([1,"two",[3,[],{}],{"k":[4.5,null]},true,false,null,-6])"},
      {std::string(R"({"a\u0000b":"x\u0000y","e":"\"\\\/\b\f\n\r\t","":[""]})"),
       std::string(R"({"a\u0000b":"x\u0000y","e":"\"\\/\b\f\n\r\t","":[""]})")},
      {R"({"k":1,"k":[2],"k":{"k":3}})", R"({"k":1,"k":[2],"k":{"k":3}})"},
      // Nesting to the parser's depth limit is accepted; one level more is an error (below).
      {std::string(1024, '[') + std::string(1024, ']'), std::string(1024, '[') + std::string(1024, ']')},
  };
  for (const auto& c : cases) {
    auto r = decodeJson(c.text);
    ASSERT_TRUE(r.ok()) << c.text << ": " << r.error;
    EXPECT_EQ(encodeJson(r.value), c.encoded) << c.text;
  }
  auto r = decodeJson(cases[2].text);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value.object()[0].first, std::string("a\0b", 3));
  EXPECT_EQ(r.value.find(std::string_view("a\0b", 3))->string(), std::string("x\0y", 3));
  // -0.0 compares equal to 0.0, so the sign bit is the way to see that the minus survived.
  EXPECT_TRUE(std::signbit(decodeJson("[-0.0]").value.at(0)->number()));
  auto tooDeep = decodeJson(std::string(1025, '[') + std::string(1025, ']'));
  EXPECT_FALSE(tooDeep.ok());
  EXPECT_EQ(tooDeep.error, "The JSON document was too deep (too many nested objects and arrays)");
  EXPECT_TRUE(tooDeep.value.isNull());
}

TEST(Json, MalformedTextGivesAnErrorNeverAnAbort) {
  // With 5000 open brackets and none closed, this is both unfinished and far past the accepted
  // depth of 1024.
  const std::string deep(5000, '[');
  const char* cases[] = {"", "   ", "{", "[1,2", "{\"a\" 1}", "[1,]", "nul", "\"unterminated",
                         "{\"a\":1}}", "01", "[\"\\x\"]", "\xff\xfe", "[1e999999]"};
  // A failure has to be complete: ok() is false, the message has text and the value is null, even
  // where a valid prefix such as [1,2 was read first.
  for (const char* text : cases) {
    auto r = decodeJson(text);
    EXPECT_FALSE(r.ok()) << text;
    EXPECT_FALSE(r.error.empty());
    EXPECT_TRUE(r.value.isNull());
  }
  EXPECT_FALSE(decodeJson(deep).ok());
  // The length of 7 carries the zero byte and what follows it into the decoder. Without that byte
  // the text would be a valid array, so a decoder that skipped it would be caught here.
  EXPECT_FALSE(decodeJson(std::string("[1,\0 2]", 7)).ok());
}

TEST(Json, AccessorsGiveFallbacksForOtherKinds) {
  JsonValue n(3.0), s("x");
  // The argument is the fallback handed back when the value holds another kind.
  EXPECT_EQ(s.number(-1), -1);
  EXPECT_EQ(n.string(), "");
  EXPECT_TRUE(n.array().empty());
  EXPECT_EQ(n.find("a"), nullptr);
  EXPECT_EQ(n.size(), 0u);
  // The later of two members with one name wins, as in JavaScript.
  auto r = decodeJson(R"({"k":1,"k":2})");
  ASSERT_TRUE(r.ok());
  // Duplicate members both stay in the object, and the lookup picks between them.
  EXPECT_EQ(r.value.find("k")->number(), 2);
  // JSON has no way to write a NaN, so it is encoded as null.
  EXPECT_EQ(encodeJson(JsonValue(std::nan(""))), "null");
  EXPECT_EQ(JsonValue(std::size_t{3}), JsonValue(3.0));
  EXPECT_TRUE(JsonValue(true).isBool());
}

// Values are copied and moved whole, also when a value takes one of its own members.
TEST(Json, CopiesAndMovesKeepWholeValues) {
  auto r = decodeJson(R"({"list":[1,"two",[3,{"four":4}]],"name":"a long name past the short-string size"})");
  ASSERT_TRUE(r.ok()) << r.error;
  // Taken before any copy or move, as the reference for the checks below.
  const std::string text = encodeJson(r.value);
  JsonValue copy = r.value;
  EXPECT_EQ(copy, r.value);
  JsonValue moved = std::move(copy);
  EXPECT_EQ(encodeJson(moved), text);
  EXPECT_TRUE(copy.isNull());  // NOLINT(bugprone-use-after-move): a moved-from value is null
  JsonValue inner = moved;
  // The source lives inside the value being overwritten, so the assignment must not release the
  // old contents before it has finished reading them.
  inner = inner.find("list")->array()[2];  // a copy of its own member
  EXPECT_EQ(encodeJson(inner), R"([3,{"four":4}])");
  inner = std::move(inner.mutableArray()->at(1));  // a move of its own member
  EXPECT_EQ(encodeJson(inner), R"({"four":4})");
  moved = 7;
  EXPECT_EQ(moved, JsonValue(7));
  EXPECT_NE(moved, JsonValue("7"));
  // moved holds the number 7 here, so the condition is false and "y" is chosen. The value is read
  // on the right before the assignment replaces it.
  moved = JsonValue(JsonValue::Type::Null == moved.type() ? "x" : "y");
  EXPECT_EQ(moved.string(), "y");
  EXPECT_EQ(encodeJson(r.value), text);  // the source of the first copy is untouched
}
