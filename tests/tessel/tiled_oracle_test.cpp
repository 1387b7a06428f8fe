// Maps saved by Tiled itself (the `tiled` package's export) read into the same records from TMX and
// from JSON, and every layer encoding gives the same grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/console.hpp"
#include "platform/display.hpp"
#include "platform/files.hpp"
#include "platform/runtime.hpp"
#include "support/layer_data.hpp"
#include "tessel/formats.hpp"
#include "tessel/internal.hpp"
#include "tessel/json_doc.hpp"
#include "tessel/seams.hpp"
#include "tessel/tessel.hpp"
#include "tiled_fixtures.hpp"

namespace fs = std::filesystem;
using namespace tessel;

namespace {

// Binary mode keeps the bytes as stored. A file that cannot be opened gives nullopt, while an
// empty one gives an empty string, so callers can tell the two apart.
std::optional<std::string> slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Files under one folder; paths that leave it are refused.
FileSource folderSource(fs::path root) {
  // The root is captured by value because the source is installed and called after folderSource
  // has returned. Both failures follow one pattern, nullopt plus a message in error, and a NUL is
  // refused because it would cut the name short at the operating system.
  return [root](std::string_view, std::string_view path, std::string& error) -> std::optional<std::string> {
    if (path.starts_with("/") || path.starts_with("..") || path.find('\0') != std::string_view::npos) {
      error = "ERROR: " + std::string(path) + " is outside the resource folder";
      return std::nullopt;
    }
    auto text = slurp(root / std::string(path));
    if (!text) error = "ERROR: cannot open " + std::string(path);
    return text;
  };
}

// The shell's command -v exits with 0 when it finds the program, so tests can skip themselves on
// machines without Tiled.
bool haveTiled() { return std::system("command -v tiled >/dev/null 2>&1") == 0; }

// Tiled is a Qt program and needs the offscreen platform to start without a display. The
// parentheses make the redirection cover the whole command list and keep an exit inside it within
// the subshell.
int run(const std::string& cmd) {
  return std::system(("export QT_QPA_PLATFORM=offscreen; (" + cmd + ") >/dev/null 2>&1").c_str());
}

// Runs Tiled exports in `dir`, four at a time (each a separate instance, so none waits on another).
int exportAll(const fs::path& dir, const std::vector<std::string>& args) {
  // The arguments are pasted into a shell script as they stand, so a caller must quote paths that
  // need it. They run after the cd, which is why relative map names work.
  std::string cmds = "cd '" + dir.string() + "' || exit 1\n";
  for (std::size_t i = 0; i < args.size(); ++i) {
    // A wait goes in front of each batch: with 12 exports that is before numbers 0, 4 and 8. The
    // first has nothing to wait for and returns at once.
    if (i % 4 == 0) cmds += "wait\n";
    cmds += "tiled --new-instance --export-map " + args[i] + " &\n";
  }
  // The last wait holds the shell until the final batch has ended; without it the tests could read
  // files that are still being written.
  return run(cmds + "wait");
}

struct TempDir {
  fs::path path;
  TempDir() {
    // mkdtemp overwrites the XXXXXX in place, so it needs a writable buffer and not a temporary's
    // c_str().
    std::string tmpl = (fs::temp_directory_path() / "tformats-XXXXXX").string();
    path = mkdtemp(tmpl.data());
  }
  ~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// Calls the format readers directly and so returns the record before loadMap's normalisation;
// loadThrough below gives the normalised one. On failure the result is null and error says why.
MapRecordPtr readFile(const fs::path& root, const std::string& path, std::string& error) {
  // src holds this object's address. Being static it is shared by all calls, and each call points
  // it at its own root, so reads under different roots must not overlap.
  static FileSource files;
  files = folderSource(root);
  MapSource src{"Resource", path, &files};
  auto text = slurp(root / path);
  if (!text) {
    error = "cannot open " + path;
    return nullptr;
  }
  // The last extension decides: "a.again.tmx" is read as TMX, and "a.embedded.json" falls through
  // to the JSON reader.
  if (path.ends_with(".tmx")) return readTmx(*text, src, error);
  json::Document doc;
  if (!json::readDocument(*text, text->capacity(), doc, false, error)) return nullptr;
  return readModernJson(doc, src, error);
}

// Every difference between two records, as readable lines.
struct Diff {
  // Stays empty when the records match. Differences are gathered instead of stopping at the first,
  // so one failed run shows all that was found.
  std::vector<std::string> lines;
  void add(const std::string& where, const std::string& what) { lines.push_back(where + ": " + what); }
  // Needs no more than == from T, so vectors and optionals work too; that is why the message
  // cannot print the values.
  template <class T>
  void eq(const std::string& where, const T& a, const T& b) {
    if (!(a == b)) add(where, "differs");
  }
  // The tolerance is relative to a, with a floor of one millionth: 0.25 may differ by 0.000001 and
  // 2000 by 0.002. This absorbs numbers that the two formats write with different digits.
  void num(const std::string& where, double a, double b) {
    if (std::fabs(a - b) > 1e-6 * std::max(1.0, std::fabs(a))) add(where, std::to_string(a) + " vs " + std::to_string(b));
  }
  // Two null tables are equal, but a null table and an empty one are not. The loop walks a's keys
  // only, so a key found only in b shows up through the sizes, for example "sizes 1 vs 2".
  void props(const std::string& where, const PropertyTablePtr& a, const PropertyTablePtr& b) {
    if (!a || !b) {
      if (a != b) add(where, "one table is missing");
      return;
    }
    if (a->size() != b->size()) add(where, "sizes " + std::to_string(a->size()) + " vs " + std::to_string(b->size()));
    for (const auto& [k, v] : *a) {
      const PropValue* w = b->find(k);
      if (!w) add(where + "." + k, "missing");
      else if (!(v == *w)) add(where + "." + k, "\"" + (v.text() ? *v.text() : "?") + "\" vs \"" + (w->text() ? *w->text() : "?") + "\"");
    }
  }
  // An absent list differs from an empty one. Lengths are settled before the loop, which indexes
  // both lists with the same i.
  void points(const std::string& where, const std::optional<std::vector<Point>>& a, const std::optional<std::vector<Point>>& b) {
    if (a.has_value() != b.has_value() || (a && a->size() != b->size())) {
      add(where, "point lists differ");
      return;
    }
    if (!a) return;
    for (std::size_t i = 0; i < a->size(); ++i) {
      num(where + "[" + std::to_string(i) + "].x", (*a)[i].x, (*b)[i].x);
      num(where + "[" + std::to_string(i) + "].y", (*a)[i].y, (*b)[i].y);
    }
  }

  // The arguments are not interchangeable: a is the source map and b is what Tiled saved from it.
  // Several fields are checked only where a has them, so swapping the two would report the values
  // that Tiled filled in.
  void maps(const MapRecord& a, const MapRecord& b) {
    eq("width", a.width, b.width);
    eq("height", a.height, b.height);
    num("tilewidth", a.tilewidth, b.tilewidth);
    num("tileheight", a.tileheight, b.tileheight);
    eq("orientation", a.orientation, b.orientation);
    // Tiled's export fills in what older files leave out (render order, tile counts, object ids).
    if (!a.renderorder.empty()) eq("renderorder", a.renderorder, b.renderorder);
    eq("staggeraxis", a.staggeraxis, b.staggeraxis);
    eq("staggerindex", a.staggerindex, b.staggerindex);
    props("properties", a.properties, b.properties);
    if (a.tilesets.size() != b.tilesets.size()) add("tilesets", "counts differ");
    // Stopping at the shorter list lets the shared tilesets still be compared after a count
    // mismatch has been noted.
    for (std::size_t i = 0; i < std::min(a.tilesets.size(), b.tilesets.size()); ++i) {
      const MapTileset& s = *a.tilesets[i];
      const MapTileset& t = *b.tilesets[i];
      std::string w = "tileset " + std::to_string(i + 1);
      eq(w + " firstgid", s.firstgid, t.firstgid);
      eq(w + " name", s.name, t.name);
      if (s.image != t.image) add(w + " image", s.image + " vs " + t.image);
      // Tiled's export measures images whose size the tileset file leaves out.
      if (s.imagewidth) num(w + " imagewidth", s.imagewidth, t.imagewidth);
      if (s.imageheight) num(w + " imageheight", s.imageheight, t.imageheight);
      num(w + " tilewidth", s.tilewidth, t.tilewidth);
      num(w + " tileheight", s.tileheight, t.tileheight);
      num(w + " spacing", s.spacing, t.spacing);
      num(w + " margin", s.margin, t.margin);
      if (s.columns) eq(w + " columns", s.columns, t.columns);
      if (s.tilecount) eq(w + " tilecount", s.tilecount, t.tilecount);
      props(w + " properties", s.properties, t.properties);
      // Presence is compared first, then the counts, then each tile id of s. An id that only t has
      // is caught by the count alone.
      if (s.tileproperties.has_value() != t.tileproperties.has_value()) {
        add(w + " tileproperties", "present in one only");
      } else if (s.tileproperties) {
        if (s.tileproperties->size() != t.tileproperties->size()) add(w + " tileproperties", "counts differ");
        for (const auto& [id, set] : *s.tileproperties) {
          auto it = t.tileproperties->find(id);
          if (it == t.tileproperties->end()) add(w + " tile " + std::to_string(id), "missing");
          else if (!(set->values == it->second->values)) add(w + " tile " + std::to_string(id), "properties differ");
        }
      }
    }
    if (a.layers.size() != b.layers.size()) add("layers", "counts differ");
    for (std::size_t i = 0; i < std::min(a.layers.size(), b.layers.size()); ++i) {
      const MapLayer& l = *a.layers[i];
      const MapLayer& m = *b.layers[i];
      std::string w = "layer " + std::to_string(i + 1) + " (" + l.name + ")";
      eq(w + " name", l.name, m.name);
      eq(w + " type", l.type, m.type);
      eq(w + " width", l.width, m.width);
      eq(w + " height", l.height, m.height);
      num(w + " opacity", l.opacity, m.opacity);
      eq(w + " visible", l.visible, m.visible);
      num(w + " offsetx", l.offsetx, m.offsetx);
      num(w + " offsety", l.offsety, m.offsety);
      eq(w + " data", l.data, m.data);
      eq(w + " image", l.image, m.image);
      props(w + " properties", l.properties, m.properties);
      // Presence is tested before size, so m.objects is dereferenced only when both sides have a
      // list. On a mismatch the layer is left there, because objects are paired by position and
      // the pairs would no longer line up.
      if (l.objects.has_value() != m.objects.has_value() || (l.objects && l.objects->size() != m.objects->size())) {
        add(w + " objects", "differ in number");
        continue;
      }
      if (!l.objects) continue;
      for (std::size_t k = 0; k < l.objects->size(); ++k) {
        const MapObject& o = *(*l.objects)[k];
        const MapObject& p = *(*m.objects)[k];
        std::string v = w + " object " + std::to_string(k + 1);
        // An id of 0 means that the source file gave none.
        if (o.id) eq(v + " id", o.id, p.id);
        eq(v + " name", o.name, p.name);
        eq(v + " type", o.type, p.type);
        num(v + " x", o.x, p.x);
        num(v + " y", o.y, p.y);
        num(v + " width", o.width, p.width);
        num(v + " height", o.height, p.height);
        num(v + " rotation", o.rotation, p.rotation);
        eq(v + " visible", o.visible, p.visible);
        eq(v + " gid", o.gid, p.gid);
        eq(v + " ellipse", o.ellipse, p.ellipse);
        eq(v + " point", o.point, p.point);
        points(v + " polygon", o.polygon, p.polygon);
        points(v + " polyline", o.polyline, p.polyline);
        props(v + " properties", o.properties, p.properties);
      }
    }
  }
};

// Capped at 40 lines so that a comparison gone badly wrong still prints a readable message.
std::string joinLines(const std::vector<std::string>& v) {
  std::string s;
  for (std::size_t i = 0; i < v.size() && i < 40; ++i) s += "  " + v[i] + "\n";
  return s;
}

// loadMap of a file under `root`: the normalised record, or null.
MapRecordPtr loadThrough(const fs::path& root, const std::string& path) {
  // Begins from a reset state so that what an earlier map left behind cannot colour this record.
  resetState();
  setFileSource(folderSource(root));
  // Answers each request with a null sheet and false, so the comparison of records does not depend
  // on building drawable sheets.
  setSheetMaker([](const std::string&, const MapTileset&, std::shared_ptr<platform::ImageSheet>& out) {
    out.reset();
    return false;
  });
  loadMap(path);
  // A failed load shows as a map without layers, not as a null map. A file that really has no
  // layers would therefore also count as not loaded.
  MapRecordPtr m = state().map->layers.empty() ? nullptr : state().map;
  // Takes out both callbacks before returning, so that none stays installed for a folder the test
  // is about to delete.
  setFileSource(nullptr);
  setSheetMaker(nullptr);
  return m;
}

}  // namespace

// One map of our own in every encoding; Tiled re-saves each, and all of Tiled's files agree.
TEST(TiledOracle, EveryLayerEncodingGivesTheSameGrid) {
  if (!haveTiled()) GTEST_SKIP() << "tiled is not installed (scripts/setup test)";
  const int w = 7, h = 5;
  std::vector<std::uint32_t> ground(w * h), top(w * h);
  for (int i = 0; i < w * h; ++i) {
    // There are 35 cells, so the ground runs through gids 1 to 35 and the modulus never wraps. The
    // top layer puts 0 in every third cell, which tests empty cells in each encoding.
    ground[i] = 1 + static_cast<std::uint32_t>(i % 48);
    top[i] = i % 3 == 0 ? 0 : static_cast<std::uint32_t>(i % 48) + 1;
  }
  // Cells 1, 2 and 4 are not multiples of 3, so each flag lands on a real tile: cell 1 holds gid 2
  // and becomes 0x80000002.
  top[1] |= 0x80000000u;  // flipped horizontally
  top[2] |= 0x40000000u;  // flipped vertically
  top[4] |= 0x20000000u;  // flipped diagonally
  TempDir dir;
  fs::copy_file("/usr/share/doc/tiled/examples/tmw_desert_spacing.png", dir.path / "tmw_desert_spacing.png");

  // Builds one data element for a grid. The three plain forms have their own branches; any other
  // name is taken as a compression method and written into the attribute as it is.
  auto dataOf = [&](const std::vector<std::uint32_t>& g, const std::string& enc) {
    std::string attrs, body;
    if (enc == "xml") {
      // An empty cell is written as a tile without a gid, so the reader has to supply the 0.
      for (auto v : g) body += v ? "<tile gid=\"" + std::to_string(v) + "\"/>" : "<tile/>";
    } else if (enc == "csv") {
      attrs = " encoding=\"csv\"";
      for (std::size_t i = 0; i < g.size(); ++i) body += (i ? "," : "") + std::to_string(g[i]);
    } else if (enc == "base64") {
      attrs = " encoding=\"base64\"";
      body = layer_data::base64(layer_data::gidBytes(g));
    } else {
      attrs = " encoding=\"base64\" compression=\"" + enc + "\"";
      // The gids are packed to bytes, compressed and only then turned into base64, because XML
      // text cannot hold raw bytes.
      body = layer_data::base64(layer_data::compress(layer_data::gidBytes(g), enc));
    }
    return "<data" + attrs + ">" + body + "</data>";
  };
  const std::vector<std::string> encodings = {"xml", "csv", "base64", "zlib", "gzip", "zstd"};
  std::vector<std::string> exports;
  for (const auto& enc : encodings) {
    std::ofstream(dir.path / ("src-" + enc + ".tmx"))
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<map version=\"1.8\" orientation=\"orthogonal\" renderorder=\"right-down\" width=\"" << w
        << "\" height=\"" << h << "\" tilewidth=\"32\" tileheight=\"32\" infinite=\"0\">\n"
        << " <tileset firstgid=\"1\" name=\"desert\" tilewidth=\"32\" tileheight=\"32\" spacing=\"1\" margin=\"1\""
           " tilecount=\"48\" columns=\"8\"><image source=\"tmw_desert_spacing.png\" width=\"265\" height=\"199\"/></tileset>\n"
        << " <layer id=\"1\" name=\"ground\" width=\"" << w << "\" height=\"" << h << "\">" << dataOf(ground, enc)
        << "</layer>\n <group id=\"3\" name=\"g\"><layer id=\"2\" name=\"top\" width=\"" << w << "\" height=\"" << h
        << "\">" << dataOf(top, enc) << "</layer></group>\n</map>\n";
    // Two exports for each of the six encodings make twelve files, each named after its encoding
    // so that parallel runs do not write to the same one.
    exports.push_back("tmx src-" + enc + ".tmx out-" + enc + ".tmx");
    exports.push_back("json src-" + enc + ".tmx out-" + enc + ".json");
  }
  ASSERT_EQ(exportAll(dir.path, exports), 0);

  for (const auto& enc : encodings) {
    for (const char* ext : {".tmx", ".json"}) {
      std::string name = "out-" + enc + ext;
      std::string error;
      auto map = readFile(dir.path, name, error);
      ASSERT_TRUE(map) << name << ": " << error;
      // The top layer sits inside a group in the source; the count of two shows that the group was
      // flattened and did not become a layer.
      ASSERT_EQ(map->layers.size(), 2u) << name;
      EXPECT_EQ(map->layers[0]->data, ground) << name;
      // Compared with the flip bits still set, since data holds the gids as stored.
      EXPECT_EQ(map->layers[1]->data, top) << name;
      EXPECT_EQ(map->layers[1]->name, "top") << name;
    }
  }
  // Tiled really wrote the encoding it was given.
  auto zstdOut = slurp(dir.path / "out-zstd.tmx");
  ASSERT_TRUE(zstdOut);
  EXPECT_NE(zstdOut->find("compression=\"zstd\""), std::string::npos);
}

// Tiled's own example maps read from TMX, from the JSON Tiled exports from them (with and without
// embedded tilesets), and from the TMX Tiled saves again from that JSON, into equal records.
TEST(TiledOracle, ExampleMapsReadAlikeFromTmxAndJson) {
  const fs::path examples = "/usr/share/doc/tiled/examples";
  if (!haveTiled() || !fs::exists(examples)) GTEST_SKIP() << "tiled and its examples are not installed";
  TempDir dir;
  // Works on a copy because unpacking and exporting both write beside the maps.
  fs::copy(examples, dir.path / "ex", fs::copy_options::recursive);
  ASSERT_EQ(run("find " + (dir.path / "ex").string() + " -name '*.gz' -exec gunzip -f {} +"), 0);

  std::vector<std::string> maps;
  for (const auto& e : fs::recursive_directory_iterator(dir.path / "ex")) {
    if (e.path().extension() != ".tmx") continue;
    // Kept relative to the temporary folder, which is where exportAll changes to before it runs
    // Tiled.
    maps.push_back(fs::relative(e.path(), dir.path).string());
  }
  // Guards against a missing or moved example folder, where the loops below would pass without
  // comparing anything.
  ASSERT_GE(maps.size(), 8u);
  std::vector<std::string> exports;
  for (const auto& m : maps) {
    // Drops the four characters of ".tmx", so "ex/a.tmx" gives the base "ex/a" for the files made
    // from it.
    std::string base = m.substr(0, m.size() - 4);
    exports.push_back("json " + m + " " + base + ".json");
    exports.push_back("--embed-tilesets json " + m + " " + base + ".embedded.json");
  }
  ASSERT_EQ(exportAll(dir.path, exports), 0);
  // Tiled reads its JSON with external tilesets back (named by full paths: Tiled 1.8 resolves a
  // JSON map's images against the working folder when the map is named relative to it).
  exports.clear();
  // A second round, since it reads the JSON files that the first one writes.
  for (const auto& m : maps) {
    std::string base = (dir.path / m.substr(0, m.size() - 4)).string();
    exports.push_back("tmx '" + base + ".json' '" + base + ".again.tmx'");
  }
  ASSERT_EQ(exportAll(dir.path, exports), 0);

  std::vector<std::string> lines;
  // The sink writes into this local vector, so it has to be taken out again before the test ends.
  platform::setConsoleSink([&](std::string_view l) { lines.emplace_back(l); });
  for (const auto& m : maps) {
    std::string base = m.substr(0, m.size() - 4);
    std::string error;
    auto tmx = readFile(dir.path, m, error);
    ASSERT_TRUE(tmx) << m << ": " << error;
    EXPECT_FALSE(tmx->layers.empty()) << m;
    for (const std::string& json : {base + ".json", base + ".embedded.json", base + ".again.tmx"}) {
      auto fromJson = readFile(dir.path, json, error);
      ASSERT_TRUE(fromJson) << json << ": " << error;
      Diff d;
      // The original TMX goes first because Diff::maps leaves out fields that its first argument
      // lacks.
      d.maps(*tmx, *fromJson);
      EXPECT_TRUE(d.lines.empty()) << m << " vs " << json << ":\n" << joinLines(d.lines);
    }
  }
  // Tiled's own files read without a single complaint.
  EXPECT_TRUE(lines.empty()) << joinLines(lines);

  // Objects made from templates carry the template's fields, their tile in the map's own numbering.
  {
    std::string error;
    auto sandbox = readFile(dir.path, "ex/sticker-knight/map/sandbox.tmx", error);
    ASSERT_TRUE(sandbox) << error;
    const MapObject* hero = nullptr;
    for (const auto& l : sandbox->layers)
      if (l->objects)
        for (const auto& o : *l->objects)
          if (o->id == 58) hero = o.get();
    ASSERT_TRUE(hero);
    EXPECT_EQ(hero->name, "hero");
    EXPECT_EQ(hero->type, "hero");
    EXPECT_EQ(hero->width, 128);
    EXPECT_EQ(hero->x, 45);
    ASSERT_TRUE(hero->gid);
    const MapTileset* objs = nullptr;
    for (const auto& t : sandbox->tilesets)
      if (t->name == "objs") objs = t.get();
    ASSERT_TRUE(objs);
    // Written against the map's own firstgid: if objs began at 100, the hero's gid would be 121.
    EXPECT_EQ(*hero->gid, objs->firstgid + 21);
  }

  // And through loadMap: the same world grids and, after normalisation, equal records. Hexagonal
  // maps, drawn as orthogonal, say so once per load of each of their three files.
  lines.clear();
  std::size_t hexagonal = 0;
  for (const auto& m : maps) {
    // Counted from the source text, independently of the loader, so that the number of warnings
    // can be checked against it at the end.
    if (slurp(dir.path / m)->find("orientation=\"hexagonal\"") != std::string::npos) ++hexagonal;
    std::string base = m.substr(0, m.size() - 4);
    auto tmx = loadThrough(dir.path, m);
    ASSERT_TRUE(tmx) << m;
    for (const std::string& json : {base + ".json", base + ".embedded.json"}) {
      auto fromJson = loadThrough(dir.path, json);
      ASSERT_TRUE(fromJson) << json;
      Diff d;
      d.maps(*tmx, *fromJson);
      // Has to stop the test on a mismatch, since the loop below uses one index for both layer
      // lists.
      ASSERT_EQ(tmx->layers.size(), fromJson->layers.size());
      for (std::size_t i = 0; i < tmx->layers.size(); ++i) {
        const auto& a = tmx->layers[i]->world;
        const auto& b = fromJson->layers[i]->world;
        // Diff::maps does not look at the world grids, so their sizes and cells are compared here.
        if (a.width != b.width || a.height != b.height || a.cells != b.cells)
          d.add("layer " + std::to_string(i + 1) + " world", "grids differ");
      }
      EXPECT_TRUE(d.lines.empty()) << m << " vs " << json << " after loadMap:\n" << joinLines(d.lines);
    }
  }
  platform::setConsoleSink(nullptr);
  resetState();
  platform::resetStage();
  // rfind with position 0 can match only at the start of the line, so a result of 0 means that the
  // line begins with ERROR.
  for (const auto& l : lines) EXPECT_NE(l.rfind("ERROR", 0), 0u) << l;
  // Keeps the count below from passing as 0 equal to 0. With two hexagonal maps it expects six
  // warnings: the TMX, the JSON and the embedded JSON of each.
  EXPECT_GE(hexagonal, 2u);
  EXPECT_EQ(std::count(lines.begin(), lines.end(),
                       "WARNING(loadMap): hexagonal maps are not drawn as such; this one is drawn as orthogonal."),
            static_cast<std::ptrdiff_t>(3 * hexagonal));
}

// Our own maps in each current form read as Tiled reads them: each equals, record and grids, what
// we read from the map Tiled saves from it (TMX, and JSON with external tilesets; templates
// detached, so that Tiled's export lists the tileset a template brought in).
TEST(TiledOracle, CurrentFormsReadAsTiledReadsThem) {
  if (!haveTiled()) GTEST_SKIP() << "tiled is not installed (scripts/setup test)";
  TempDir dir;
  const auto cases = tiled_fixtures::write(dir.path, fs::path(GALE_SOURCE_DIR) / "tests/fixtures/tessel_view/tiles.png");
  // Saved beside each map under its stem (a name holding ".json" reads as JSON), named by full
  // paths (Tiled 1.8 resolves a JSON map's images against the working folder otherwise).
  auto saved = [](const std::string& map, const char* ext) { return fs::path(map).replace_extension().string() + ".tiled" + ext; };
  std::vector<std::string> exports;
  for (const auto& c : cases) {
    const std::string flags = c.detach ? "--detach-templates " : "";
    for (const char* form : {"tmx", "json"})
      exports.push_back(flags + form + " '" + (dir.path / c.map).string() + "' '" +
                        (dir.path / saved(c.map, form == std::string("tmx") ? ".tmx" : ".json")).string() + "'");
  }
  ASSERT_EQ(exportAll(dir.path, exports), 0);
  // Sheets are measured from the real images.
  const fs::path resources = platform::directory(platform::Dir::Resource);
  platform::RuntimeOptions ro;
  ro.headless = true;
  ro.resourceDir = dir.path.string();
  ASSERT_TRUE(platform::init(ro));
  platform::setDirectory(platform::Dir::Resource, dir.path);
  std::vector<std::string> lines;
  platform::setConsoleSink([&](std::string_view l) { lines.emplace_back(l); });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Our own file is loaded once and serves as the first argument for both comparisons, so the
    // record has to stay valid while loadThrough resets the state for Tiled's files.
    auto ours = loadThrough(dir.path, c.map);
    ASSERT_TRUE(ours) << joinLines(lines);
    for (const char* ext : {".tmx", ".json"}) {
      const std::string other = saved(c.map, ext);
      auto tiled = loadThrough(dir.path, other);
      ASSERT_TRUE(tiled) << other;
      Diff d;
      d.maps(*ours, *tiled);
      // The origin matters for the infinite map, whose chunks begin at -16; it is compared here
      // because Diff::maps does not cover it.
      d.eq("originX", ours->originX, tiled->originX);
      d.eq("originY", ours->originY, tiled->originY);
      for (std::size_t i = 0; i < std::min(ours->layers.size(), tiled->layers.size()); ++i)
        if (ours->layers[i]->world.cells != tiled->layers[i]->world.cells)
          d.add("layer " + std::to_string(i + 1) + " world", "grids differ");
      EXPECT_TRUE(d.lines.empty()) << c.map << " vs " << other << ":\n" << joinLines(d.lines);
    }
  }
  platform::setConsoleSink(nullptr);
  for (const auto& l : lines) EXPECT_NE(l.rfind("ERROR", 0), 0u) << l;
  // Only our declared.tmx says 64 x 256; Tiled saves the real size.
  EXPECT_EQ(std::count(lines.begin(), lines.end(),
                       "WARNING(loadTileSetSheet): tileset tiles declares its image tiles.png as 64 x 256, but it is "
                       "128 x 128; the real size is used."),
            1);
  // Undone in the reverse order of the set-up: the engine's state goes first, then the stage, then
  // the runtime beneath them.
  resetState();
  platform::resetStage();
  platform::shutdown();
  platform::setDirectory(platform::Dir::Resource, resources);
}
