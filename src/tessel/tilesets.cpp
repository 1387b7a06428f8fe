// Tilesets: sheet geometry, registrations and the image search.
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "platform/console.hpp"
#include "platform/display.hpp"
#include "platform/files.hpp"
#include "platform/sheet.hpp"
#include "tessel/internal.hpp"
#include "tessel/tessel.hpp"
#include "tessel/xml.hpp"

namespace tessel {
namespace {

using platform::print;

SheetMaker& installedMaker() {
  static SheetMaker m;
  return m;
}

// The tileset's frames laid out on an image of the given size.
TileSheetLayout layoutOnImage(const MapTileset& ts, double imageWidth, double imageHeight) {
  TileSheetLayout l;
  if (!(ts.tilewidth > 0) || !(ts.tileheight > 0) || ts.spacing < 0 || ts.margin < 0) return l;
  auto count = [](double image, double margin, double tile, double spacing) {
    double n = std::floor((image - 2 * margin + spacing) / (tile + spacing));
    return n > 0 && n < 1e6 ? static_cast<int>(n) : 0;
  };
  l.columns = count(imageWidth, ts.margin, ts.tilewidth, ts.spacing);
  l.rows = count(imageHeight, ts.margin, ts.tileheight, ts.spacing);
  return l;
}

// The size of an image file in the resource directory; none when there is no such image.
std::optional<platform::Point> realImageSize(const std::string& path) {
  if (path.empty()) return std::nullopt;
  auto full = platform::pathFor(path, platform::Dir::Resource);
  std::error_code ec;
  if (!full || !std::filesystem::is_regular_file(*full, ec)) return std::nullopt;
  const platform::Point size = platform::imageSize(path);
  if (!(size.x > 0 && size.y > 0)) return std::nullopt;
  return size;
}

// The image's own size decides the sheet's columns and rows. A tileset that declared another size
// is told once: the record keeps the real size from then on.
void adoptRealImageSize(MapTileset& ts, const std::string& path) {
  const auto real = realImageSize(path);
  if (!real) return;
  const platform::Point size = *real;
  if (size.x == ts.imagewidth && size.y == ts.imageheight) return;
  if (ts.imagewidth > 0 || ts.imageheight > 0)
    print("WARNING(loadTileSetSheet): tileset " + ts.name + " declares its image " + path + " as " +
          platform::fmtNum(ts.imagewidth) + " x " + platform::fmtNum(ts.imageheight) + ", but it is " +
          platform::fmtNum(size.x) + " x " + platform::fmtNum(size.y) + "; the real size is used.");
  ts.imagewidth = size.x;
  ts.imageheight = size.y;
  // Counts the file wrote follow the real image, as Tiled counts them.
  const TileSheetLayout layout = tileSheetLayout(ts);
  if (ts.columns) ts.columns = layout.columns;
  if (ts.tilecount) ts.tilecount = layout.frames();
}

// `frames` gets the frame count of a tileset's geometry, counted in 64 bits; a count beyond what
// one sheet may hold is refused with a line and leaves 0, so the tileset's tiles draw empty.
bool countFrames(const MapTileset& ts, int& frames) {
  const std::int64_t n = tileSheetLayout(ts).frames();
  if (n <= platform::kMaxSheetFrames) {
    frames = static_cast<int>(n);
    return true;
  }
  print("ERROR: tileset " + ts.name + " would hold " + std::to_string(n) + " frames, more than " +
        std::to_string(platform::kMaxSheetFrames) + "; it has no sheet");
  frames = 0;
  return false;
}

// `frames` gets the frame count of the sheet's geometry once the real image size is known. An
// image found whose geometry holds too many frames makes no sheet, but is not searched again.
bool makeSheet(const std::string& path, MapTileset& ts, int& frames, std::shared_ptr<platform::ImageSheet>& out) {
  out.reset();
  if (path.empty()) return false;
  adoptRealImageSize(ts, path);
  if (!countFrames(ts, frames)) return true;
  const SheetMaker& maker = installedMaker() ? installedMaker() : defaultSheetMaker();
  return maker(path, ts, out);
}

// File name of a path: the text after its last "/".
std::string_view fileOf(std::string_view path) {
  auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// `name` without its extension, where `whole` decides by the seven-character rule.
std::string_view stemOf(std::string_view name, std::string_view whole) {
  auto dot = whole.rfind('.');
  if (dot == std::string_view::npos || dot + 7 < whole.size()) return name;
  auto nd = name.rfind('.');
  return nd == std::string_view::npos ? name : name.substr(0, nd);
}

// Merges the tile properties of a registered tile-property file into a tileset.
void mergeTilePropertyFile(MapTileset& ts, const std::string& file) {
  std::string reason;
  auto text = fileSource()("Resource", file, reason);
  if (!text) {
    print("ERROR: tile property file " + file + " not found");
    return;
  }
  auto doc = xml::ParseXmlText(*text);
  if (!doc.ok()) {
    print("ERROR: " + doc.error);
    return;
  }
  for (const xml::Element& tile : doc.root->child) {
    const std::string* idText = tile.attr("id");
    if (!idText) continue;
    auto id = canonicalTileId(*idText);
    if (!id) {
      print("WARNING(loadTileSetSheet): tile id \"" + *idText + "\" in " + file + " is not a tile id; ignored");
      continue;
    }
    if (!ts.tileproperties) ts.tileproperties.emplace();
    auto& set = (*ts.tileproperties)[*id];
    if (!set) set = std::make_shared<TilePropertySet>();
    if (tile.child.empty()) continue;
    for (const xml::Element& prop : tile.child.front().child) {
      const std::string* n = prop.attr("name");
      const std::string* v = prop.attr("value");
      if (n) set->values.set(*n, v ? *v : (prop.value ? *prop.value : std::string()));
    }
  }
}

}  // namespace

void setSheetMaker(SheetMaker maker) { installedMaker() = std::move(maker); }

TileSheetLayout tileSheetLayout(const MapTileset& ts) { return layoutOnImage(ts, ts.imagewidth, ts.imageheight); }

std::int64_t tileCountOfImage(const MapTileset& ts) {
  if (const auto real = realImageSize(ts.image)) return layoutOnImage(ts, real->x, real->y).frames();
  return ts.tilecount ? *ts.tilecount : tileSheetLayout(ts).frames();
}

void sortTilesets(MapRecord& m) {
  std::stable_sort(m.tilesets.begin(), m.tilesets.end(),
                   [](const MapTilesetPtr& a, const MapTilesetPtr& b) { return a->firstgid < b->firstgid; });
}

std::optional<GidTile> tileOfGid(const MapRecord& m, std::uint32_t gid) {
  gid &= kGidMask;
  if (gid == 0) return std::nullopt;
  // The list is sorted at load: the first tileset past the gid follows the one that holds it.
  const auto& sets = m.tilesets;
  const auto past = std::upper_bound(sets.begin(), sets.end(), gid,
                                     [](std::uint32_t g, const MapTilesetPtr& ts) { return g < ts->firstgid; });
  if (past == sets.begin()) return std::nullopt;
  const MapTileset& ts = **(past - 1);
  if (ts.firstgid > gid) return std::nullopt;  // a list reordered since the load
  return GidTile{static_cast<int>(past - sets.begin()), static_cast<int>(gid - ts.firstgid)};
}

bool gidIsTile(const MapRecord& m, std::uint32_t gid, int tileset, int localId) {
  const auto t = tileOfGid(m, gid);
  return t && t->tileset == tileset && t->localId == localId;
}

void loadTileSetSheet(int index) {
  State& s = state();
  MapRecord& m = *s.map;
  if (index < 1 || index > static_cast<int>(m.tilesets.size())) return;
  MapTileset& ts = *m.tilesets[index - 1];
  if (m.numFrames.size() < m.tilesets.size()) m.numFrames.resize(m.tilesets.size(), 0);
  if (s.tileSets.size() < m.tilesets.size()) s.tileSets.resize(m.tilesets.size());
  auto& sheet = s.tileSets[index - 1];
  int& frames = m.numFrames[index - 1];
  if (!countFrames(ts, frames)) {
    sheet.reset();
    return;
  }

  auto reg = s.loadedTileSets.find(ts.name);
  if (reg != s.loadedTileSets.end()) {
    TilesetRegistration& r = reg->second;
    r.fileNotFound = !makeSheet(r.image, ts, frames, sheet);
    if (r.fileNotFound) print("ERROR: tileset image " + r.image + " not found");
    if (r.dataSource) mergeTilePropertyFile(ts, *r.dataSource);
    return;
  }
  if (ts.image.empty()) {
    print("WARNING(loadTileSetSheet): tileset " + ts.name + " has no image");
    return;
  }
  if (makeSheet(ts.image, ts, frames, sheet)) return;

  const std::string F(fileOf(ts.image));
  const std::string S(stemOf(F, ts.image));
  const std::string key = s.source.value_or("");
  const std::string M(fileOf(key));
  const std::string N(stemOf(M, key));
  print("Searching for tileset " + F + "...");
  struct Try {
    std::string announce, path;
  };
  const Try tries[] = {{"Checking Resource Directory...", F},
                       {"Checking " + M + " folder...", M + "/" + F},
                       {"Checking " + N + " folder...", N + "/" + F},
                       {"Checking " + F + " folder...", F + "/" + F},
                       {"Checking " + S + " folder...", S + "/" + F}};
  bool found = false;
  for (int i = 0; i < 5 && !found; ++i) {
    print(tries[i].announce);
    if (makeSheet(tries[i].path, ts, frames, sheet)) {
      found = true;
      print(i == 0 ? "Found " + F + " in resource directory." : "Found " + F + " in " + tries[i].path);
    }
  }
  if (!found) {
    print("Could not find " + F);
    print("Use tessel.getTilesetNames() and tessel.loadTileset(name) to load tilesets programmatically.");
  }
  print(" ");
}

void loadTileSet(std::string_view name, std::string_view source, std::optional<std::string> dataSource) {
  State& s = state();
  s.loadedTileSets[std::string(name)] = TilesetRegistration{std::string(source), std::move(dataSource), false};
  const auto& sets = s.map->tilesets;
  for (int i = 1; i <= static_cast<int>(sets.size()); ++i)
    if (sets[i - 1]->name == name) loadTileSetSheet(i);
}

std::vector<std::string> getTileSetNames() {
  std::vector<std::string> names;
  for (const auto& ts : state().map->tilesets) names.push_back(ts->name);
  return names;
}

}  // namespace tessel
