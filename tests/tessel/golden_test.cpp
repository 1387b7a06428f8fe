// Golden screenshots of a small map of the game's own tilesets: drawn, faded, tinted and zoomed.
// The engine's own frame update runs in every frame, as the world scene runs it; nothing here
// moves, scales or fades a group itself.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "platform/files.hpp"
#include "platform/runtime.hpp"
#include "support/harness.hpp"
#include "tessel/motion.hpp"
#include "tessel/seams.hpp"
#include "tessel/tessel.hpp"
#include "tessel/view.hpp"
#include "tessel/view_internal.hpp"

namespace {

namespace fs = std::filesystem;
using tessel::state;

// 15 x 10 tiles of the basic tileset (ground) and a second layer of objects and town tiles.
std::string goldenMap() {
  std::ostringstream ground, objects;
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 15; ++x) {
      const int g = (x + y) % 5 == 0 ? 2 : (y == 4 ? 4 : (x == 7 ? 7 : 1));
      ground << (x || y ? "," : "") << g;
      int o = 0;
      if (y == 2 && x > 1 && x < 6) o = 10;           // trees
      if (y == 7 && x > 8 && x < 13) o = 65 + x - 9;  // town tiles
      if (x == 12 && y == 2) o = 14;                  // signpost
      objects << (x || y ? "," : "") << o;
    }
  return R"({"width":15,"height":10,"tilewidth":32,"tileheight":32,"orientation":"orthogonal",
    "layers":[{"name":"ground","type":"tilelayer","width":15,"height":10,"data":[)" + ground.str() + R"(]},
              {"name":"objects","type":"tilelayer","width":15,"height":10,"data":[)" + objects.str() + R"(]}],
    "tilesets":[{"firstgid":1,"name":"basicTileset","image":"tilesets/tileset.png","imagewidth":256,"imageheight":256,
                 "tilewidth":32,"tileheight":32,"margin":0,"spacing":0},
                {"firstgid":65,"name":"townTileset","image":"tilesets/town_tileset.png","imagewidth":256,
                 "imageheight":256,"tilewidth":32,"tileheight":32,"margin":0,"spacing":0}]})";
}

class Golden : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(fs::path(harness::buildDir()) / "assets/tilesets/tileset.png"))
      GTEST_SKIP() << "the game's tilesets are not in assets/tilesets";
    platform_ = std::make_unique<harness::Platform>(harness::Options{480, 320, {}, 1});
    platform::setDirectory(platform::Dir::Resource, fs::path(harness::buildDir()) / "assets");
    const std::string text = goldenMap();
    tessel::setFileSource([text](std::string_view, std::string_view path, std::string& error) -> std::optional<std::string> {
      if (path == "maps/golden.json") return text;
      error = "not found";
      return std::nullopt;
    });
    ASSERT_TRUE(tessel::loadMap("maps/golden.json"));
    tessel::GotoOptions o;
    o.locX = 8;
    o.locY = 5;
    o.blockScale = 32;
    tessel::gotoView(o);
    updates_ = platform::runtimeEvents().addEventListener("enterFrame", [](platform::Event&) {
      tessel::update();
      return false;
    });
  }
  void TearDown() override {
    if (!platform_) return;
    platform::runtimeEvents().removeEventListener(updates_);
    tessel::cleanup();
    tessel::setFileSource(nullptr);
    tessel::resetState();
    platform::resetStage();
    platform_.reset();
  }
  // Frames of the engine's update: enough for every list queued here to run out.
  void frame() { platform_->frames(10); }
  std::unique_ptr<harness::Platform> platform_;
  platform::ListenerToken updates_{};
};

TEST_F(Golden, Drawn) {
  frame();
  EXPECT_TRUE(platform_->matchesGolden("tessel_view_drawn"));
}

TEST_F(Golden, Faded) {
  tessel::fadeLayer(2, 0.4, 300, "inOutQuad");
  tessel::fadeLayer(1, 0.7, 100);
  frame();
  EXPECT_TRUE(platform_->matchesGolden("tessel_view_faded"));
}

TEST_F(Golden, Tinted) {
  tessel::tintMap(tessel::Rgb{255, 150, 90}, 100, "inOutQuad");
  frame();
  EXPECT_TRUE(platform_->matchesGolden("tessel_view_tinted"));
}

TEST_F(Golden, Zoomed) {
  tessel::zoom(2, 200, "linear");
  frame();
  EXPECT_TRUE(platform_->matchesGolden("tessel_view_zoomed"));
}

}  // namespace
