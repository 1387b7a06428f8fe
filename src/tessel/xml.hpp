// The engine's own small XML reader: elements, attributes, text, references, CDATA; comments,
// declarations and doctypes are skipped. Errors are returned, never thrown.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tessel::xml {

// Attribute name to unescaped value, in document order; a repeated name keeps its last value.
using Attributes = std::vector<std::pair<std::string, std::string>>;

struct Element {
  std::string name;
  std::optional<std::string> value;  // text content; absent when the element has none
  // With ParseOptions::viewDataText, the text of a <data> or <chunk> element written in one piece
  // without references: a view into the parsed text, which must outlive it; `value` is then absent.
  std::optional<std::string_view> valueView;
  Attributes properties;             // attributes
  std::vector<Element> child;
  // Filled only while gathering layer tiles: the gids of the `<tile>` children of a `<data>`
  // element without encoding (no child element is made for them), and how many were malformed.
  std::vector<std::uint32_t> tiles;
  std::size_t badTiles = 0;

  // The text content wherever it is held; absent when the element has none.
  std::optional<std::string_view> text() const {
    if (value) return std::string_view(*value);
    return valueView;
  }
  const std::string* attr(std::string_view key) const;
  const Element* first(std::string_view childName) const;
};

struct ParseOptions {
  bool gatherTiles = false;  // read `<tile>` elements inside `<data>` straight into `tiles`
  bool viewDataText = false;  // leave layer data text in the parsed bytes (see Element::valueView)
};

struct ParseResult {
  std::optional<Element> root;  // the first top-level element
  std::string error;            // "XmlParser: ..." when the text is not well formed
  bool ok() const { return error.empty() && root.has_value(); }
};

// Deeper nesting than this is refused, so hostile input cannot exhaust the stack.
inline constexpr std::size_t kMaxDepth = 256;

ParseResult ParseXmlText(std::string_view text, const ParseOptions& options = {});
Attributes ParseArgs(std::string_view tagText);
// Reads a whole file from a directory ("Resource" when none is given) and parses it. A file that
// cannot be opened prints the platform's reason and gives a result without a root.
ParseResult loadFile(std::string_view name, std::string_view dir = "Resource");
std::string FromXmlString(std::string_view text);

}  // namespace tessel::xml
