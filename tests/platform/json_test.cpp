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
  };
  for (const auto& c : cases) {
    auto r = decodeJson(c.text);
    ASSERT_TRUE(r.ok()) << c.text << ": " << r.error;
    EXPECT_EQ(encodeJson(r.value), c.encoded);
    auto again = decodeJson(encodeJson(r.value));
    EXPECT_EQ(again.value, r.value) << c.text;
  }
}

TEST(Json, MalformedTextGivesAnErrorNeverAnAbort) {
  const std::string deep(5000, '[');
  const char* cases[] = {"", "   ", "{", "[1,2", "{\"a\" 1}", "[1,]", "nul", "\"unterminated",
                         "{\"a\":1}}", "01", "[\"\\x\"]", "\xff\xfe", "[1e999999]"};
  for (const char* text : cases) {
    auto r = decodeJson(text);
    EXPECT_FALSE(r.ok()) << text;
    EXPECT_FALSE(r.error.empty());
    EXPECT_TRUE(r.value.isNull());
  }
  EXPECT_FALSE(decodeJson(deep).ok());
  EXPECT_FALSE(decodeJson(std::string("[1,\0 2]", 7)).ok());
}

TEST(Json, AccessorsGiveFallbacksForOtherKinds) {
  JsonValue n(3.0), s("x");
  EXPECT_EQ(s.number(-1), -1);
  EXPECT_EQ(n.string(), "");
  EXPECT_TRUE(n.array().empty());
  EXPECT_EQ(n.find("a"), nullptr);
  EXPECT_EQ(n.size(), 0u);
  // The later of two members with one name wins, as in JavaScript.
  auto r = decodeJson(R"({"k":1,"k":2})");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value.find("k")->number(), 2);
  EXPECT_EQ(encodeJson(JsonValue(std::nan(""))), "null");
  EXPECT_EQ(JsonValue(std::size_t{3}), JsonValue(3.0));
  EXPECT_TRUE(JsonValue(true).isBool());
}
