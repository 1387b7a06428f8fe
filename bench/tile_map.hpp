// A map record made in memory as a load leaves it (sizes, layers of tiles, one tileset of 32-pixel
// tiles), with its display tree and every layer's window placed: for benches that measure the
// view rather than the readers, or that need maps beyond what the loader takes.
#pragma once
#include <SDL.h>
#include <SDL_image.h>

#include <filesystem>
#include <string>

#include "platform/files.hpp"
#include "platform/runtime.hpp"
#include "tessel/internal.hpp"
#include "tessel/tessel.hpp"
#include "tessel/view.hpp"
#include "tessel/view_internal.hpp"

namespace bench {

// The headless platform at 480 x 320 on `dir`, the resource folder.
inline bool startHeadless(const std::filesystem::path& dir) {
  platform::RuntimeOptions o;
  o.headless = true;
  o.windowWidth = 480;
  o.windowHeight = 320;
  o.resourceDir = dir.string();
  if (!platform::init(o)) return false;
  platform::setDirectory(platform::Dir::Resource, dir);
  return true;
}

// The end of startHeadless: the map torn down, the platform shut down, `dir` removed.
inline void stopHeadless(const std::filesystem::path& dir) {
  if (tessel::layerCount() > 0) tessel::cleanup();
  platform::shutdown();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

// dir/tiles.png: a `side` x `side` image of 32-pixel tiles, each its own colour.
inline void writeTileImage(const std::filesystem::path& dir, int side) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, side, side, 32, SDL_PIXELFORMAT_RGBA32);
  const int across = side / 32;
  for (int i = 0; i < across * across; ++i) {
    SDL_Rect r{(i % across) * 32, (i / across) * 32, 32, 32};
    SDL_FillRect(s, &r, SDL_MapRGBA(s->format, (i * 53) & 255, (i * 97 + 40) & 255, (i * 151 + 90) & 255, 255));
  }
  IMG_SavePNG(s, (dir / "tiles.png").string().c_str());
  SDL_FreeSurface(s);
}

// `layers` layers of `side` x `side` tiles from tiles.png (`imageSide` pixels a side), the camera
// at (loc, loc). The map before is torn down.
inline void makeTileMap(int side, int layers, int imageSide, double loc) {
  if (tessel::layerCount() > 0) tessel::cleanup();
  auto& st = tessel::state();
  const int frames = (imageSide / 32) * (imageSide / 32);
  auto m = std::make_shared<tessel::MapRecord>();
  m->width = m->height = side;
  m->tilewidth = m->tileheight = 32;
  m->orientationCode = 0;
  auto ts = std::make_shared<tessel::MapTileset>();
  ts->image = "tiles.png";
  ts->imagewidth = ts->imageheight = imageSide;
  ts->tilewidth = ts->tileheight = 32;
  m->tilesets.push_back(ts);
  m->numFrames.push_back(frames);
  st.layerWidth.assign(1, 0);
  st.layerHeight.assign(1, 0);
  st.layerWrapX.assign(1, 0);
  st.layerWrapY.assign(1, 0);
  for (int l = 1; l <= layers; ++l) {
    auto layer = std::make_shared<tessel::MapLayer>();
    layer->width = layer->height = side;
    layer->properties->set("level", 1.0);
    layer->properties->set("scaleX", 1.0);
    layer->properties->set("scaleY", 1.0);
    layer->world.assign(side, side, 0);
    for (int y = 1; y <= side; ++y)
      for (int x = 1; x <= side; ++x)
        layer->world.at(x, y) = static_cast<std::uint32_t>((x * 7 + y * 3 + l * 5) % frames) + 1;
    m->layers.push_back(layer);
    st.layerWidth.push_back(side);
    st.layerHeight.push_back(side);
    st.layerWrapX.push_back(0);
    st.layerWrapY.push_back(0);
  }
  st.map = m;
  st.worldSizeX = st.worldSizeY = side;
  st.refLayer = 1;
  tessel::buildDisplayTree(*m);
  tessel::loadTileSetSheet(1);
  tessel::GotoOptions o;
  o.locX = loc;
  o.locY = loc;
  o.blockScale = 32;
  tessel::gotoView(o);
}

}  // namespace bench
