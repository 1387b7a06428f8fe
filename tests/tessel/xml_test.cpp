/*
 * Checks the XML reader from text to element tree, and the helpers that read attributes and
 * references. A parse gives one root, whose children, attributes and text the tests walk, or an
 * error text. Two options change how layer data is kept: as a view into the parsed text, or as a
 * list of tile numbers in place of tile elements. The file test points a named directory at its
 * own folder before it loads, and captures the console to read the failures.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/console.hpp"
#include "platform/files.hpp"
#include "tessel/xml.hpp"

#include <filesystem>
#include <fstream>
#include <vector>

using tessel::xml::Element;
using tessel::xml::FromXmlString;
using tessel::xml::ParseArgs;
using tessel::xml::ParseXmlText;

TEST(XmlReader, ReadsElementsAttributesAndText) {
  auto r = ParseXmlText(R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- a map <layer name="not a tag"/> -->
<map width="3" orientation='orthogonal'>
 <properties>
  <property name="a&amp;b" value="&lt;x&gt;"/>
 </properties>
 <note>one <b>two</b> three</note>
 <script><![CDATA[if (a < b && c) {}]]></script>
 <ns:tag/>
</map>
<second/>)");
  ASSERT_TRUE(r.ok()) << r.error;
  const Element& map = *r.root;
  EXPECT_EQ(map.name, "map");
  // Line breaks and indents between child elements don't count as text, so the map has no value at
  // all.
  EXPECT_FALSE(map.value.has_value());
  // The tag inside the comment is no element, and the second root is ignored instead of failing
  // the parse.
  ASSERT_EQ(map.child.size(), 4u);
  EXPECT_EQ(*map.attr("width"), "3");
  EXPECT_EQ(*map.attr("orientation"), "orthogonal");
  const Element& prop = map.child[0].child.at(0);
  EXPECT_EQ(*prop.attr("value"), "<x>");
  EXPECT_EQ(prop.attr("a&amp;b"), nullptr);  // attribute names are letters and digits only
  // Text on both sides of a child is joined with the child taken out, so the space before it and
  // the one after it both stay.
  EXPECT_EQ(*map.child[1].value, "one  three");
  EXPECT_EQ(*map.child[1].child.at(0).value, "two");
  EXPECT_EQ(*map.child[2].value, "if (a < b && c) {}");
  EXPECT_EQ(map.child[3].name, "ns:tag");
}

// Layer data text read where it lies gives the same text as the copied value, in every form.
TEST(XmlReader, ViewsOfDataTextReadAsTheirValues) {
  // A numeric reference or a comment inside the data makes the value differ from any single
  // stretch of the source, so a plain view can't stand for it; text() has to hide that difference
  // from its callers.
  const char* cases[] = {
      "<layer><data encoding=\"csv\">\n1,2,\n3,4\n</data></layer>",
      "<layer><data encoding=\"csv\">1,&#50;,3</data></layer>",
      "<layer><data><![CDATA[a < b & c]]></data></layer>",
      "<layer><data>1,2<!-- between -->,3</data></layer>",
      "<layer><data>  <![CDATA[x]]>y  </data></layer>",
      "<layer><data encoding=\"base64\"><chunk x=\"0\">AQAAAA==</chunk></data></layer>",
      "<layer><data encoding=\"csv\">  \n </data></layer>",
      "<layer><data/></layer>",
  };
  tessel::xml::ParseOptions views;
  views.viewDataText = true;
  for (const char* text : cases) {
    const auto copied = ParseXmlText(text), viewed = ParseXmlText(text, views);
    ASSERT_TRUE(copied.ok() && viewed.ok()) << text;
    const Element& a = copied.root->child.at(0);
    const Element& b = viewed.root->child.at(0);
    EXPECT_EQ(a.text(), b.text()) << text;
    EXPECT_EQ(a.value.has_value(), a.text().has_value()) << text;
    ASSERT_EQ(a.child.size(), b.child.size()) << text;
    for (std::size_t i = 0; i < a.child.size(); ++i) EXPECT_EQ(a.child[i].text(), b.child[i].text()) << text;
  }
  // A view lies in the parsed bytes, not in a copy of them.
  const std::string text = "<layer><data>1,2,3</data></layer>";
  // The views point into text, so it has to outlive the result.
  const auto r = ParseXmlText(text, views);
  const auto data = r.root->child.at(0).text();
  ASSERT_TRUE(data.has_value());
  EXPECT_EQ(data->data(), text.data() + text.find("1,2,3"));
  EXPECT_FALSE(r.root->child.at(0).value.has_value());
}

// A mismatch names the innermost open element first, then the closing tag that did not fit. An
// element closed by its own slash is no longer open, and a tag cut off before its end never
// becomes an element, so the open map is named instead.
TEST(XmlReader, ReportsMalformedDocuments) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"<map></layer>", "XmlParser: trying to close map with layer"},
      {"<map><layer><data></layer></map>", "XmlParser: trying to close data with layer"},
      {"</map>", "XmlParser: nothing to close with map"},
      {"<a/></a>", "XmlParser: nothing to close with a"},
      {"<map><layer>", "XmlParser: unclosed layer"},
      {"<map>text", "XmlParser: unclosed map"},
      {"<map><tile gid=\"1\"", "XmlParser: unclosed map"},
      {"", "XmlParser: no element found"},
      {"just text <!-- and a comment -->", "XmlParser: no element found"},
  };
  for (const auto& c : cases) {
    auto r = ParseXmlText(c.text);
    EXPECT_FALSE(r.ok()) << c.text;
    EXPECT_EQ(r.error, c.error) << c.text;
  }
}

TEST(XmlReader, CapsNestingDepthWithoutRecursion) {
  std::string deep;
  // A reader that called itself for each level could run out of stack on this many open tags; the
  // cap has to end the parse with an error first.
  for (int i = 0; i < 100000; ++i) deep += "<a>";
  auto r = ParseXmlText(deep);
  EXPECT_EQ(r.error, "XmlParser: nesting too deep at a");

  std::string ok;
  // Exactly kMaxDepth levels still parse, so the limit is the deepest level allowed.
  for (std::size_t i = 0; i < tessel::xml::kMaxDepth; ++i) ok += "<a>";
  for (std::size_t i = 0; i < tessel::xml::kMaxDepth; ++i) ok += "</a>";
  EXPECT_TRUE(ParseXmlText(ok).ok());
}

TEST(XmlReader, MarkupThatIsNotATagIsText) {
  auto r = ParseXmlText("<m>a < b and <= c <</m>");
  ASSERT_TRUE(r.ok()) << r.error;
  // Before a space or an equals sign a '<' is text, and of the two in a row at the end the second
  // begins the closing tag.
  EXPECT_EQ(*r.root->value, "a < b and <= c <");
  // A '>' inside a quoted attribute value does not end the tag.
  r = ParseXmlText(R"(<m v="a>b" w='c'/>)");
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(*r.root->attr("v"), "a>b");
  EXPECT_EQ(*r.root->attr("w"), "c");
}

// The result of a reference is not read again, so an escaped ampersand before "lt;" gives those
// characters and not a '<'. Code points come out as UTF-8: U+20AC takes three bytes. Zero, the
// surrogate D800, 110000 (one past the last code point) and unknown or unfinished references stay
// as written, and the twenty-digit number must not wrap round to a valid character.
TEST(XmlReader, ResolvesReferencesOnce) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"&lt;&gt;&quot;&apos;&amp;", "<>\"'&"},
      {"&amp;lt;", "&lt;"},
      {"&#x26;lt;", "&lt;"},
      {"&#65;&#x42;&#x63;", "ABc"},
      {"&#233;&#x20AC;", "\xC3\xA9\xE2\x82\xAC"},
      {"&#0; &#xD800; &#x110000; &#; &#x; &bogus; & alone", "&#0; &#xD800; &#x110000; &#; &#x; &bogus; & alone"},
      {"&#99999999999999999999;", "&#99999999999999999999;"},
      {"tail &amp", "tail &amp"},
  };
  for (const auto& c : cases) EXPECT_EQ(FromXmlString(c.in), c.out) << c.in;
}

TEST(XmlReader, ParsesAttributesAsWritten) {
  auto a = ParseArgs(R"( name="x" v='it''s' n = "skipped" a-b="1" k="2" k="3" odd="unterminated)");
  // Spaces around the equals sign hide n, the unterminated value drops odd, a-b is read as b, and
  // the second k replaces the first, which leaves four.
  ASSERT_EQ(a.size(), 4u);
  EXPECT_EQ(a[0], (std::pair<std::string, std::string>{"name", "x"}));
  EXPECT_EQ(a[1], (std::pair<std::string, std::string>{"v", "it"}));
  EXPECT_EQ(a[2], (std::pair<std::string, std::string>{"b", "1"}));
  EXPECT_EQ(a[3], (std::pair<std::string, std::string>{"k", "3"}));
}

TEST(XmlReader, GathersDataTilesIncludingEmptyCells) {
  const char* text = R"(<map><layer><data>
  <tile gid="1"/><tile/><tile gid='3' /><tile gid="x"/><tile gid="4294967295"/>
 </data></layer><tileset><tile id="0"/></tileset><layer><data encoding="csv">1</data></layer></map>)";
  tessel::xml::ParseOptions gather;
  gather.gatherTiles = true;
  auto r = ParseXmlText(text, gather);
  ASSERT_TRUE(r.ok()) << r.error;
  const Element& data = r.root->child[0].child[0];
  EXPECT_TRUE(data.child.empty());
  // Each tile keeps its place in the list, so the empty tile and the unreadable gid both give 0,
  // but only the latter counts as bad. 4294967295 is the largest 32-bit value and must come
  // through whole.
  EXPECT_EQ(data.tiles, (std::vector<std::uint32_t>{1, 0, 3, 0, 4294967295u}));
  EXPECT_EQ(data.badTiles, 1u);
  EXPECT_EQ(r.root->child[1].child.size(), 1u);  // tileset tiles stay elements
  EXPECT_EQ(*r.root->child[2].child[0].value, "1");

  auto plain = ParseXmlText(text);
  ASSERT_TRUE(plain.ok());
  EXPECT_EQ(plain.root->child[0].child[0].child.size(), 5u);
}

TEST(XmlReader, LoadsFilesFromADirectory) {
  namespace fs = std::filesystem;
  fs::path root = fs::temp_directory_path() / ("xml_load_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  fs::create_directories(root / "tilesets");
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the load reads it.
  std::ofstream(root / "tilesets" / "p.tsx") << "<tileset name=\"p\"><tile id=\"1\"/></tileset>";
  platform::setDirectory(platform::Dir::Temporary, root);
  auto r = tessel::xml::loadFile("tilesets/p.tsx", "Temporary");
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(*r.root->attr("name"), "p");

  std::vector<std::string> lines;
  platform::setConsoleSink([&](std::string_view l) { lines.emplace_back(l); });
  auto missing = tessel::xml::loadFile("tilesets/none.tsx", "Temporary");
  auto escape = tessel::xml::loadFile("../p.tsx", "Temporary");
  // The sink holds a reference to lines, so it is taken off before lines goes out of scope.
  platform::setConsoleSink(nullptr);
  EXPECT_FALSE(missing.root);
  EXPECT_FALSE(escape.root);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "ERROR: tilesets/none.tsx: No such file or directory");
  // A path that climbs out of the directory is reported as refused, not as missing; just the start
  // of the message is compared.
  EXPECT_EQ(lines[1].rfind("ERROR: refused path", 0), 0u);
  fs::remove_all(root);
}
