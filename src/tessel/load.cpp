// Map loading and the map cache.
#include <chrono>
#include <cmath>

#include "platform/console.hpp"
#include "platform/display.hpp"
#include "platform/files.hpp"

#include <filesystem>
#include "tessel/internal.hpp"
#include "tessel/tessel.hpp"
#include "tessel/view_state.hpp"

namespace tessel {
namespace {

// Holds an empty source until setFileSource fills it; fileSource tests for that emptiness to
// choose its fallback.
FileSource& installedSource() {
  static FileSource s;
  return s;
}

// The steady clock never runs backwards, so a change of the system time can't disturb a load time.
double nowMs() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// Rounds to three decimals before formatting: 12.34567 ms becomes 12346 / 1000 = 12.346.
std::string elapsedText(double start) {
  double ms = nowMs() - start;
  return platform::fmtNum(std::round(ms * 1000.0) / 1000.0);
}

bool knownDir(std::string_view dir) {
  return dir.empty() || dir == "Resource" || dir == "Documents" || dir == "Temporary";
}

std::string dirWord(std::string_view dir) { return dir.empty() ? "Resource" : std::string(dir); }

// Decodes a JSON map text into a record, or null with the reason. In a load (`intoGrids`) the
// layers' grids are made from the text's arrays where the grid build would give the same.
MapRecordPtr decodeJsonMap(std::string_view text, std::size_t capacity, const MapSource& src, bool intoGrids,
                           std::string& error) {
  json::Document doc;
  std::string why;
  // The reader is asked for ready grids only in a load with flip rotation off; preloadMap passes
  // false and builds its grids itself afterwards.
  if (!json::readDocument(text, capacity, doc, intoGrids && !state().enableFlipRotation, why)) {
    error = src.path + " is not a valid map: it is not JSON (" + why + ")";
    return nullptr;
  }
  // The modern reader is given the source and its error goes out as it stands, while a legacy
  // error gets the path put in front here.
  if (isModernJson(doc.root)) return readModernJson(doc, src, error);
  auto record = readLegacyJson(doc, error);
  if (!record) error = src.path + " is not a valid map: " + error;
  return record;
}

// Display groups the tree of a map needs under the current switches.
std::int64_t displayGroupCount(const MapRecord& m) {
  const State& s = state();
  // Widened to 64 bits so that the products below are not worked out in int.
  const std::int64_t W = m.width, H = m.height, L = static_cast<std::int64_t>(m.layers.size());
  const bool iso = m.orientation == "isometric" || m.orientationCode == 1;
  // A 10 by 10 map with 2 layers needs (10 + 10 + 2) * 3 = 66 groups under this sort, and 2 * 21 =
  // 42 under the other isometric ones.
  if (iso && s.isoSort == 2) return (W + H + L) * (L + 1);
  if (iso) return L * (W + H + 1);
  // A resolution below 1 counts as 1. With 20 rows, resolution 2 and 3 layers the count is 3 * (40
  // + 1) = 123.
  if (s.enableSpriteSorting) return L * (H * std::max(1, s.spriteSortResolution) + 1);
  return L;
}

// Why a record is beyond what the engine takes, or empty. Every reader's record passes here before
// display trees or windows are made for it.
std::string tooLarge(const MapRecord& m, const std::string& key) {
  const std::int64_t layers = static_cast<std::int64_t>(m.layers.size());
  // Tested first: the cell and group counts below multiply these sides and rely on them being
  // positive and bounded.
  if (m.width < 1 || m.height < 1 || m.width > kMaxMapSide || m.height > kMaxMapSide)
    return key + " is not a valid map: its size is out of range";
  if (std::max(m.layerElements, layers) > kMaxMapLayers)
    return key + " is not a valid map: it has more than " + std::to_string(kMaxMapLayers) +
           " layers (group layers included)";
  // A map without layers is measured as if it had one, so its area still has to fit.
  if (std::int64_t{m.width} * m.height * std::max<std::int64_t>(layers, 1) > kMaxMapCells)
    return key + " is not a valid map: its layers hold more cells than the engine takes";
  if (displayGroupCount(m) > kMaxDisplayGroups)
    return key + " needs more display groups than the engine takes (" + std::to_string(displayGroupCount(m)) + ")";
  return {};
}

}  // namespace

// An unknown directory name gives the path back unchanged. Otherwise "." and ".." are resolved in
// the text alone, without looking at the disk.
std::string fullPathText(std::string_view path, std::string_view dir) {
  auto d = platform::dirFromName(dir);
  if (!d) return std::string(path);
  std::error_code ec;
  auto root = platform::directory(*d);
  return (root / std::filesystem::path(std::string(path))).lexically_normal().string();
}

void resetPerMapValues() {
  State& s = state();
  s.tileSets.clear();
  // Has to run while `s.map` still holds the outgoing record; the next line puts an empty one in
  // its place. A load that fails later therefore leaves that empty map, not the old one and not
  // null.
  recycleGrids(s.map);
  s.map = std::make_shared<MapRecord>();
  s.worldSizeX.reset();
  s.worldSizeY.reset();
  s.layerWidth.clear();
  s.layerHeight.clear();
  clearDisplayTree();
  s.displayGroupData.clear();
  s.spriteLayers.clear();
  s.syncData.clear();
  state().view.animatedTiles.clear();
  s.refLayer.reset();
}

void setFileSource(FileSource source) { installedSource() = std::move(source); }

// Both possible results are statics, so the pointer that loadMap and preloadMap store in a
// MapSource stays valid after the call.
const FileSource& fileSource() {
  static const FileSource fallback = [](std::string_view dir, std::string_view path, std::string& error)
      -> std::optional<std::string> {
    auto d = platform::dirFromName(dir);
    if (!d) {
      error = "ERROR: unknown directory " + std::string(dir);
      return std::nullopt;
    }
    return platform::readText(path, *d, &error);
  };
  return installedSource() ? installedSource() : fallback;
}

MapFileName mapFileName(std::string_view src) {
  MapFileName r;
  auto slash = src.rfind('/');
  std::string_view file = slash == std::string_view::npos ? src : src.substr(slash + 1);
  auto dot = src.rfind('.');
  // An extension counts only when the last dot is among the last seven characters. "map.v1-large"
  // has its dot at 3 and 12 characters, 3 + 7 < 12, so its key becomes "map.v1-large.json".
  bool hasExt = dot != std::string_view::npos && dot + 7 >= src.size();
  if (!hasExt) {
    r.key = std::string(src) + ".json";
    r.json = true;
    return r;
  }
  r.key = std::string(src);
  // Current Tiled names its JSON maps ".tmj"; the key stays the path as given.
  r.json = file.find(".json") != std::string_view::npos || file.ends_with(".tmj");
  return r;
}

// Clears the old map first, then finds or decodes the new record, checks its size and only then
// makes it current. Every failure returns the master group too, so callers can't tell success from
// the result; the reason is printed and left in `debugText`.
std::shared_ptr<platform::Group> loadMap(std::string_view src, std::string_view dir, bool unload) {
  State& s = state();
  const double start = nowMs();
  // `s.source` still names the previous load here, so this must come before it is set to the new
  // key. Loading the same map again with `unload` therefore decodes it anew.
  if (unload && s.source) s.mapStorage.erase(*s.source);
  removeAllSprites();
  resetPerMapValues();
  // Whatever way the load ends, no spare grid outlives it.
  struct SpareGuard {
    ~SpareGuard() { dropSpareGrids(); }
  } spareGuard;
  ensureMasterGroup();

  auto name = mapFileName(src);
  if (!knownDir(dir)) {
    platform::print("ERROR: unknown directory " + std::string(dir));
    platform::print("ERROR: Map Not Found");
    s.debugText = "ERROR: Map Not Found";
    return s.masterGroup;
  }
  s.source = name.key;
  s.debugText = "Directory = " + dirWord(dir);
  s.debugText = "Path to file = " + fullPathText(name.key, dir);
  MapSource msrc{dirWord(dir), name.key, &fileSource()};

  MapRecordPtr record;
  bool fresh = false;
  if (name.json) {
    std::string reason;
    // The text is read even when the record is cached, so a JSON file that can't be read fails the
    // load either way. The other branch looks in the cache first and reads only on a miss.
    auto text = fileSource()(msrc.dir, name.key, reason);
    if (!text) {
      platform::print("ERROR: Map Not Found");
      s.debugText = "ERROR: Map Not Found";
      platform::print("Map Load Time(ms): " + elapsedText(start));
      return s.masterGroup;
    }
    s.debugText = "saveData stream opened";
    s.debugText = "jsonData read";
    auto it = s.mapStorage.find(name.key);
    if (it != s.mapStorage.end()) {
      record = it->second;
    } else {
      std::string error;
      record = decodeJsonMap(*text, text->capacity(), msrc, true, error);
      if (!record) {
        platform::print("ERROR: " + error);
        s.debugText = "ERROR: Map Not Found";
        platform::print("Map Load Time(ms): " + elapsedText(start));
        return s.masterGroup;
      }
      s.mapStorage[name.key] = record;
      // Marks a record that this call put in the cache, so a refusal for size below takes out that
      // one and leaves an older entry alone.
      fresh = true;
    }
    s.debugText = "jsonData decoded";
    s.debugText = "io stream closed";
    platform::print(name.key + " loaded");
    s.debugText = name.key + " loaded";
    s.mapPath = *s.source;
  } else {
    auto it = s.mapStorage.find(name.key);
    if (it != s.mapStorage.end()) {
      record = it->second;
    } else {
      std::string reason;
      auto text = fileSource()(msrc.dir, name.key, reason);
      if (!text) {
        if (!reason.empty()) platform::print(reason);
        platform::print("ERROR: Map Not Found");
        s.debugText = "ERROR: Map Not Found";
        platform::print("Map Load Time(ms): " + elapsedText(start));
        return s.masterGroup;
      }
      std::string error;
      record = readTmx(*text, msrc, error, true);
      if (!record) {
        platform::print("ERROR: " + error);
        s.debugText = "ERROR: " + error;
        platform::print("Map Load Time(ms): " + elapsedText(start));
        return s.masterGroup;
      }
      s.mapStorage[name.key] = record;
      fresh = true;
    }
  }

  // Cached records are checked again as well, because the display group count depends on sorting
  // switches that may have changed since they were stored.
  if (auto why = tooLarge(*record, name.key); !why.empty()) {
    if (fresh) s.mapStorage.erase(name.key);
    platform::print("ERROR: " + why);
    s.debugText = "ERROR: " + why;
    platform::print("Map Load Time(ms): " + elapsedText(start));
    return s.masterGroup;
  }
  s.worldSizeX = record->width;
  s.worldSizeY = record->height;
  platform::print("World Size X: " + platform::fmtNum(record->width));
  platform::print("World Size Y: " + platform::fmtNum(record->height));
  // The current map and the cache share this one record, so what normaliseMap changes is changed
  // in the cache too, and a later load hands it the same record again.
  s.map = record;
  normaliseMap(*record);
  // No light is cast during the load; the flag leaves that to the first placement.
  s.mapLightsPending = true;
  indexObjects(*record);
  platform::print("Map Load Time(ms): " + elapsedText(start));
  return s.masterGroup;
}

// Fills the cache only: the current map, its sprites and the display stay as they are. The record
// is stored after the size check, so a refused map never enters the cache.
void preloadMap(std::string_view src, std::string_view dir) {
  State& s = state();
  const double start = nowMs();
  auto name = mapFileName(src);
  if (!name.json) {
    platform::print("ERROR: " + name.key + " is not a Json file.");
    return;
  }
  if (!knownDir(dir)) {
    platform::print("ERROR: unknown directory " + std::string(dir));
    platform::print("ERROR: Map Not Found");
    return;
  }
  MapSource msrc{dirWord(dir), name.key, &fileSource()};
  std::string reason;
  auto text = fileSource()(msrc.dir, name.key, reason);
  if (!text) {
    platform::print("ERROR: Map Not Found");
    return;
  }
  if (s.mapStorage.count(name.key)) {
    platform::print(name.key + " already preloaded");
    return;
  }
  std::string error;
  auto record = decodeJsonMap(*text, text->capacity(), msrc, false, error);
  if (!record) {
    platform::print("ERROR: " + error);
    return;
  }
  if (auto why = tooLarge(*record, name.key); !why.empty()) {
    platform::print("ERROR: " + why);
    return;
  }
  s.mapStorage[name.key] = record;
  platform::print(name.key + " preloaded");
  // Needed because the decode above was told not to make grids from the text.
  buildWorldGrids(*record);
  platform::print("Map Load Time: " + elapsedText(start));
}

// Touches neither the cache nor the current map, and leaves the size limits unchecked. A view
// knows of no spare room behind its text, so its size is passed as the capacity.
MapRecordPtr readMapText(std::string_view text, const MapSource& src, bool json, std::string& error) {
  if (json) return decodeJsonMap(text, text.size(), src, false, error);
  return readTmx(text, src, error);
}

std::vector<std::string> getLoadedMaps() {
  std::vector<std::string> keys;
  keys.reserve(state().mapStorage.size());
  for (auto& [k, v] : state().mapStorage) keys.push_back(k);
  return keys;
}

// Drops only the cache's hold; a map in use lives on through `s.map`. The path must be the full
// key: a map loaded as "level1" is stored as "level1.json".
void unloadMap(std::string_view path) { state().mapStorage.erase(std::string(path)); }

}  // namespace tessel
