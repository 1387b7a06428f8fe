// A tessel test case: fresh engine state, in-memory files, captured console lines.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/console.hpp"
#include "platform/display.hpp"
#include "tessel/internal.hpp"
#include "tessel/seams.hpp"
#include "tessel/tessel.hpp"

// Base for the engine tests. The three callbacks installed in SetUp capture this, so they must be
// gone before the test object is; a derived class that overrides SetUp or TearDown has to call the
// one here.
class TesselTest : public ::testing::Test {
 protected:
  std::map<std::string, std::string> files;  // "Dir:path" -> text
  std::set<std::string> images;              // image paths a sheet can be made from
  std::vector<std::string> lines;
  int reads = 0;

  void SetUp() override {
    tessel::resetState();
    images.insert("tiles.png");
    tessel::setFileSource([this](std::string_view dir, std::string_view path, std::string& error)
                              -> std::optional<std::string> {
      // Counts failed lookups too, so a test can tell whether the engine asked for a file at all.
      ++reads;
      auto it = files.find(std::string(dir) + ":" + std::string(path));
      if (it == files.end()) {
        error = "cannot open " + std::string(path);
        return std::nullopt;
      }
      return it->second;
    });
    tessel::setSheetMaker([this](const std::string& path, const tessel::MapTileset&,
                                 std::shared_ptr<platform::ImageSheet>& out) {
      // Success is reported without a sheet: out stays null even for a known image, so tests using
      // this maker need no image file.
      out.reset();
      return images.count(path) > 0;
    });
    platform::setConsoleSink([this](std::string_view l) { lines.emplace_back(l); });
  }
  void TearDown() override {
    platform::setConsoleSink(nullptr);
    tessel::setFileSource(nullptr);
    tessel::setSheetMaker(nullptr);
    tessel::resetState();
    platform::resetStage();
  }
  // The key joins both parts, as in "Resource:maps/a.json"; a second put with the same path and
  // dir replaces the text.
  void put(const std::string& path, const std::string& text, const std::string& dir = "Resource") {
    files[dir + ":" + path] = text;
  }
  bool printed(const std::string& line) const {
    for (auto& l : lines)
      if (l == line) return true;
    return false;
  }
  bool printedPrefix(const std::string& prefix) const {
    for (auto& l : lines)
      if (l.rfind(prefix, 0) == 0) return true;
    return false;
  }
  // Lines without the load time, which varies.
  std::vector<std::string> steadyLines() const {
    std::vector<std::string> out;
    for (auto& l : lines)
      if (l.rfind("Map Load Time", 0) != 0) out.push_back(l);
    return out;
  }
};

// A legacy JSON map: w x h tiles of 32 px, one tileset of 4 x 4 frames, the given layers.
inline std::string jsonMap(int w, int h, const std::string& layers, const std::string& extra = "",
                           const std::string& tilesets = "") {
  // The default sheet of 128 x 128 pixels holds 4 x 4 tiles, so gids 1 to 16 are valid with it.
  std::string ts = tilesets.empty()
                       ? R"([{"firstgid":1,"name":"basic","image":"tiles.png","imagewidth":128,)"
                         R"("imageheight":128,"tilewidth":32,"tileheight":32,"spacing":0,"margin":0}])"
                       : tilesets;
  // The arguments are pasted in as raw JSON: extra has to begin with its own comma, and several
  // layers need commas between them.
  return "{\"width\":" + std::to_string(w) + ",\"height\":" + std::to_string(h) +
         ",\"tilewidth\":32,\"tileheight\":32,\"orientation\":\"orthogonal\"" + extra +
         ",\"tilesets\":" + ts + ",\"layers\":[" + layers + "]}";
}

// The data length is not checked against w x h, so the caller must supply matching cells. Unlike
// extra in jsonMap, props is a bare JSON value without a leading comma.
inline std::string tileLayer(int w, int h, const std::vector<int>& data, const std::string& props = "") {
  std::string out = "{\"name\":\"t\",\"type\":\"tilelayer\",\"width\":";
  out += std::to_string(w);
  out += ",\"height\":";
  out += std::to_string(h);
  out += ",\"data\":[";
  for (std::size_t i = 0; i < data.size(); ++i) {
    if (i) out += ',';
    out += std::to_string(data[i]);
  }
  out += ']';
  if (!props.empty()) {
    out += ",\"properties\":";
    out += props;
  }
  out += '}';
  return out;
}
