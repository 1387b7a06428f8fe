/*
 * Turns XML text into a tree of elements in a single forward scan, working on views of the input
 * and copying only what the tree keeps. ParseXmlText finds each '<', decides whether it starts
 * skipped markup, CDATA, a tag or plain text, and keeps the unfinished elements on a stack.
 * Attribute text goes through ParseArgs and, like character data, has its references resolved by
 * FromXmlString. Tile elements of map layers can bypass the tree and land as bare numbers in their
 * parent. loadFile puts file reading and console reporting in front of the parser.
 */
#include "tessel/xml.hpp"

#include <charconv>

#include "platform/console.hpp"
#include "platform/files.hpp"

namespace tessel::xml {
namespace {

bool isNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ':';
}

// Unlike isNameChar this excludes ':', so ParseArgs stores the attribute xml:lang under the key
// lang.
bool isAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool isBlankOnly(std::string_view s) {
  for (char c : s)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  return true;
}

// Writes one code point as one to four bytes of UTF-8. The caller has already refused surrogates
// and values above 0x10FFFF. Example: 0x20AC takes the three-byte branch and gives E2 82 AC.
void appendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// One reference starting at text[0] == '&'; returns its length (0 when it is not one we resolve).
std::size_t resolveOne(std::string_view text, std::string& out) {
  std::size_t semi = text.find(';', 1);
  // The ';' must lie within the first eleven characters, which keeps a stray '&' in long text from
  // pairing with a distant ';'. The longest plain form, &#x10FFFF;, has it at index 9.
  if (semi == std::string_view::npos || semi > 10) return 0;
  std::string_view body = text.substr(1, semi - 1);
  if (body.size() >= 2 && body[0] == '#') {
    bool hex = body[1] == 'x';
    std::string_view digits = body.substr(hex ? 2 : 1);
    if (digits.empty()) return 0;
    std::uint32_t cp = 0;
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), cp, hex ? 16 : 10);
    // The whole digit run must be consumed, so &#12z; is refused, as is a number that overflows 32
    // bits.
    if (ec != std::errc() || ptr != digits.data() + digits.size()) return 0;
    // NUL, surrogates and values beyond Unicode stay as written.
    if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return 0;
    appendUtf8(out, cp);
    return semi + 1;
  }
  char c = 0;
  if (body == "quot") c = '"';
  else if (body == "apos") c = '\'';
  else if (body == "gt") c = '>';
  else if (body == "lt") c = '<';
  else if (body == "amp") c = '&';
  else return 0;
  out += c;
  return semi + 1;
}

// End of a tag (the '>'), ignoring '>' inside quoted attribute values; npos when there is none.
std::size_t tagEnd(std::string_view s, std::size_t from) {
  char quote = 0;
  for (std::size_t k = from; k < s.size(); ++k) {
    char c = s[k];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '>') {
      return k;
    } else if ((c == '"' || c == '\'') && k > from && s[k - 1] == '=') {
      quote = c;
    }
  }
  // An unbalanced quote: fall back to the first '>'.
  return quote ? s.find('>', from) : std::string_view::npos;
}

// The gid of a data tile written as Tiled writes it (` gid="N"`, or nothing for an empty cell),
// read without building an attribute table; false for any other form.
bool quickGid(std::string_view args, std::uint32_t& gid) {
  // For the tag <tile gid="5"/> the caller passes only what lies between the name and the slash,
  // with its leading space.
  std::size_t i = 0;
  while (i < args.size() && args[i] == ' ') ++i;
  if (i == args.size()) {
    gid = 0;
    return true;
  }
  if (args.substr(i, 5) != "gid=\"") return false;
  i += 5;
  std::size_t close = args.find('"', i);
  if (close == std::string_view::npos) return false;
  for (std::size_t k = close + 1; k < args.size(); ++k)
    if (args[k] != ' ') return false;
  auto [ptr, ec] = std::from_chars(args.data() + i, args.data() + close, gid);
  return ec == std::errc() && ptr == args.data() + close;
}

// The slower route for forms quickGid turns down, such as single quotes or further attributes.
// Only a gid that is present but not a whole 32-bit number gives false.
bool parseGid(const Attributes& attrs, std::uint32_t& gid) {
  for (const auto& [k, v] : attrs) {
    if (k != "gid") continue;
    auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), gid);
    return ec == std::errc() && ptr == v.data() + v.size();
  }
  gid = 0;  // an empty cell written without its gid
  return true;
}

}  // namespace

const std::string* Element::attr(std::string_view key) const {
  for (const auto& [k, v] : properties)
    if (k == key) return &v;
  return nullptr;
}

const Element* Element::first(std::string_view childName) const {
  for (const auto& c : child)
    if (c.name == childName) return &c;
  return nullptr;
}

// References are resolved from left to right, so "&amp;lt;" becomes "&lt;" and not "<".
std::string FromXmlString(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t amp = text.find('&', i);
    if (amp == std::string_view::npos) {
      out.append(text.substr(i));
      break;
    }
    out.append(text.substr(i, amp - i));
    // One pass: what a reference yields is never resolved again.
    std::size_t n = resolveOne(text.substr(amp), out);
    // Nothing was resolved: keep the '&' and go on just after it, so unknown references come
    // through unchanged.
    if (n == 0) {
      out += '&';
      i = amp + 1;
    } else {
      i = amp + n;
    }
  }
  return out;
}

// Works from each '=' outwards: the key is the alphanumeric run before it, the value what stands
// between the quotes after it. Pieces that do not fit this shape are passed over without an error.
Attributes ParseArgs(std::string_view s) {
  Attributes attrs;
  std::size_t i = 0;
  while (true) {
    std::size_t eq = s.find('=', i);
    if (eq == std::string_view::npos || eq + 1 >= s.size()) break;
    char q = s[eq + 1];
    std::size_t start = eq;
    while (start > i && isAlnum(s[start - 1])) --start;
    if ((q != '"' && q != '\'') || start == eq) {
      i = eq + 1;
      continue;
    }
    std::size_t close = s.find(q, eq + 2);
    if (close == std::string_view::npos) break;
    std::string key(s.substr(start, eq - start));
    std::string val = FromXmlString(s.substr(eq + 2, close - eq - 2));
    bool replaced = false;
    // A repeated key keeps the position of its first appearance and takes the newer value.
    for (auto& [k, v] : attrs)
      if (k == key) {
        v = std::move(val);
        replaced = true;
        break;
      }
    if (!replaced) attrs.emplace_back(std::move(key), std::move(val));
    // Resuming behind the closing quote keeps an '=' inside a value from being read as another
    // attribute.
    i = close + 1;
  }
  return attrs;
}

ParseResult ParseXmlText(std::string_view s, const ParseOptions& options) {
  ParseResult result;
  std::vector<Element> open(1);  // open[0] collects the top-level elements
  // Adds text to the innermost open element. Blank runs between tags are dropped, but CDATA (raw)
  // is kept even when blank and its references stay unresolved.
  auto appendText = [&](std::string_view t, bool raw) {
    if (t.empty() || (!raw && isBlankOnly(t))) return;
    Element& e = open.back();
    const bool plain = raw || t.find('&') == std::string_view::npos;
    // A layer's data is megabytes of text, read once where it lies.
    if (plain && options.viewDataText && !e.value && !e.valueView && (e.name == "data" || e.name == "chunk")) {
      e.valueView = t;
      return;
    }
    auto& v = e.value;
    if (!v) {
      v.emplace();
      // A second piece of text arrived, so one view can no longer cover it: copy the first piece
      // over and drop the view, leaving the text in only one of the two fields.
      if (e.valueView) v->assign(*e.valueView);
      e.valueView.reset();
    }
    // Text without references (the base64 of a layer, say) goes in without a copy between.
    if (plain) v->append(t);
    else v->append(FromXmlString(t));
  };
  auto fail = [&](std::string message) {
    result.error = std::move(message);
    return std::move(result);
  };

  std::size_t pos = 0, textStart = 0;
  while (pos < s.size()) {
    std::size_t lt = s.find('<', pos);
    if (lt == std::string_view::npos) break;
    std::string_view rest = s.substr(lt);
    // Markup that is not an element: skip comments, declarations and doctypes, keep CDATA text.
    std::string_view skipEnd;
    // The search for the end starts behind the opener, so the dashes of "<!-->" do not count as
    // its own end.
    std::size_t skipFrom = 0;
    if (rest.starts_with("<!--")) skipEnd = "-->", skipFrom = 4;
    else if (rest.starts_with("<![CDATA[")) skipEnd = "]]>", skipFrom = 9;
    else if (rest.starts_with("<?")) skipEnd = "?>", skipFrom = 2;
    else if (rest.starts_with("<!")) skipEnd = ">", skipFrom = 2;
    if (!skipEnd.empty()) {
      std::size_t end = rest.find(skipEnd, skipFrom);
      if (end == std::string_view::npos) {  // unterminated: an ordinary character
        pos = lt + 1;
        continue;
      }
      // Text on both sides of skipped markup joins up: a<!--x-->b yields the value "ab".
      appendText(s.substr(textStart, lt - textStart), false);
      if (skipFrom == 9) appendText(rest.substr(9, end - 9), true);
      pos = textStart = lt + end + skipEnd.size();
      continue;
    }

    std::size_t j = lt + 1;
    bool closing = j < s.size() && s[j] == '/';
    if (closing) ++j;
    std::size_t nameStart = j;
    while (j < s.size() && isNameChar(s[j])) ++j;
    if (j == nameStart) {  // not a tag: text
      // Only pos moves on; textStart stays, so the '<' is still included when the text run is
      // added later.
      pos = lt + 1;
      continue;
    }
    std::size_t gt = tagEnd(s, j);
    if (gt == std::string_view::npos) break;  // the rest is text
    std::string_view name = s.substr(nameStart, j - nameStart);
    bool selfClosing = !closing && gt > j && s[gt - 1] == '/';
    std::string_view args = s.substr(j, (selfClosing ? gt - 1 : gt) - j);

    appendText(s.substr(textStart, lt - textStart), false);
    pos = textStart = gt + 1;

    if (closing) {
      if (open.size() == 1) return fail("XmlParser: nothing to close with " + std::string(name));
      if (open.back().name != name)
        return fail("XmlParser: trying to close " + open.back().name + " with " + std::string(name));
      // The element is moved out before the pop destroys its slot, and joins its parent only now,
      // when it is complete.
      Element done = std::move(open.back());
      open.pop_back();
      open.back().child.push_back(std::move(done));
      continue;
    }

    Element& parent = open.back();
    // Tiles of XML-encoded data, straight in a <data> or in a <chunk> of one.
    const Element* data = parent.name == "data"                               ? &parent
                          : parent.name == "chunk" && open.size() >= 3 && open[open.size() - 2].name == "data"
                              ? &open[open.size() - 2]
                              : nullptr;
    // The encoding is looked up on the <data> element even for a tile inside a <chunk>. A tile
    // with a separate closing tag does not qualify and becomes an ordinary child.
    if (options.gatherTiles && selfClosing && name == "tile" && data && !data->attr("encoding")) {
      std::uint32_t gid = 0;
      if (!quickGid(args, gid) && !parseGid(ParseArgs(args), gid)) ++parent.badTiles;
      // A malformed tile is pushed as well as counted, so the position of each later gid still
      // matches its cell.
      parent.tiles.push_back(gid);
      continue;
    }

    Element e;
    e.name = std::string(name);
    e.properties = ParseArgs(args);
    if (selfClosing) {
      parent.child.push_back(std::move(e));
    } else {
      // The stack includes the collector at index 0, so 256 elements may be open at once and the
      // next one that is not self-closing is refused.
      if (open.size() > kMaxDepth) return fail("XmlParser: nesting too deep at " + e.name);
      // This may reallocate the stack, so parent must not be used after it.
      open.push_back(std::move(e));
    }
  }
  appendText(s.substr(std::min(textStart, s.size())), false);
  if (open.size() > 1) return fail("XmlParser: unclosed " + open.back().name);
  if (open[0].child.empty()) return fail("XmlParser: no element found");
  // Further top-level elements are parsed, and can cause errors, but are then discarded.
  result.root = std::move(open[0].child.front());
  return result;
}

ParseResult loadFile(std::string_view name, std::string_view dir) {
  ParseResult r;
  auto d = platform::dirFromName(dir);
  if (!d) {
    r.error = "unknown directory " + std::string(dir);
    platform::print("ERROR: " + r.error);
    return r;
  }
  std::string reason;
  auto text = platform::readText(name, *d, &reason);
  if (!text) {
    r.error = std::string(name) + ": " + (reason.empty() ? "cannot be opened" : reason);
    // The file layer reports a refused name itself.
    if (reason != "refused path") platform::print("ERROR: " + r.error);
    return r;
  }
  // The default options matter here: text dies on return, so a tree holding views into it would
  // dangle.
  return ParseXmlText(*text);
}

}  // namespace tessel::xml
