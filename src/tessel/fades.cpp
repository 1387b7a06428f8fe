// Fades, tints and zoom: each call queues a step list that the frame update consumes.
#include <cmath>

#include "platform/console.hpp"
#include "tessel/easing_steps.hpp"
#include "tessel/view.hpp"
#include "tessel/view_internal.hpp"

namespace tessel {

namespace {

// Without a time the list has a single step, so the whole change lands in one frame.
int framesOf(std::optional<double> time) {
  return time ? framesFor(*time, state().frameTime) : 1;
}

// A missing layer is reported and replaced by the reference layer, while a wrong number gives
// nullopt and the caller stops. `missing` is the start of a message that the layer number and a
// full stop complete.
std::optional<int> layerArg(std::optional<int> layer, std::string_view fn, std::string_view missing) {
  if (!layer) {
    platform::print(std::string(missing) + platform::fmtNum(referenceLayer()) + ".");
    return referenceLayer();
  }
  if (!validLayer(*layer)) {
    platform::print("WARNING(" + std::string(fn) + "): Layer " + platform::fmtNum(*layer) + " doesn't exist.");
    return std::nullopt;
  }
  return layer;
}

// The drawn tile at a loc of a layer (the cell of locToGrid, the loc not wrapped).
TileObj* drawnTile(long locX, long locY, int layer) {
  if (!validLayer(layer) || static_cast<std::size_t>(layer) >= state().windows.size()) return nullptr;
  const auto& w = state().windows[static_cast<std::size_t>(layer)];
  // With rect1LocX = 98, loc 100 is cell 3, but loc 2 gives -95 and finds no tile, even if the
  // world wraps there.
  const long gx = locX - w.rect1LocX + 1, gy = locY - w.rect1LocY + 1;
  if (!w.rects.has(gx, gy)) return nullptr;
  // A plain pointer, null for an empty cell; the window keeps ownership of the tile.
  return w.rects.at(static_cast<int>(gx), static_cast<int>(gy)).get();
}

bool running(const std::optional<StepList>& l) { return l && !l->done(); }

// True while at least one of the three channels has steps left.
bool tintRunning(const std::optional<std::array<StepList, 3>>& t) {
  return t && (!(*t)[0].done() || !(*t)[1].done() || !(*t)[2].done());
}

// The layer's light is the starting colour of a tint; 255 per channel stands in when the layer
// isn't found.
std::array<double, 3> baseColour(int layer) {
  auto l = state().map->layer(layer);
  return l ? std::array<double, 3>{l->redLight, l->greenLight, l->blueLight} : std::array<double, 3>{255, 255, 255};
}

double level(std::optional<double> lv) {
  if (!lv) {
    platform::print("ERROR: No level specified. Defaulting to level 1.");
    return 1;
  }
  return *lv;
}

bool finiteAll(const Rgb& c) { return std::isfinite(c[0]) && std::isfinite(c[1]) && std::isfinite(c[2]); }

}  // namespace

// Two uses in one: with neither alpha nor time it reports whether a fade is running, otherwise it
// queues one. Queuing returns false as well, so false says nothing about success. A time without
// an alpha only prints a warning.
bool fadeLayer(std::optional<int> layerIn, std::optional<double> alpha, std::optional<double> time,
               std::string_view easing) {
  const auto layer = layerArg(layerIn, "fadeLayer", "ERROR: No layer specified. Defaulting to layer ");
  if (!layer) return false;
  auto& gd = groupData(*layer);
  if (!alpha && !time) return running(gd.deltaFade);
  if (!alpha || !std::isfinite(*alpha)) {
    platform::print("WARNING(fadeLayer): No alpha given.");
    return false;
  }
  // Starting from the present alpha lets a new fade replace a running one without a jump. From 0.6
  // to 1 in 4 linear frames each step is -0.1, and subtracting it raises the alpha.
  const double start = gd.alpha;
  gd.deltaFade = towards(start, *alpha, framesOf(time), easing);
  gd.tempAlpha = start;
  return false;
}

bool fadeTile(std::optional<long> locX, std::optional<long> locY, std::optional<int> layer,
              std::optional<double> alpha, std::optional<double> time, std::string_view easing) {
  if (!locX || !locY || !layer) {
    platform::print("ERROR: Please specify locX, locY, and layer.");
    return false;
  }
  TileObj* t = drawnTile(*locX, *locY, *layer);
  // Asking about a tile that isn't drawn is a quiet false; only a request to change it warns.
  if (!alpha && !time) return t && state().view.fadingTiles.has(t);
  if (!t) {
    platform::print("WARNING(fadeTile): No drawn tile at that loc.");
    return false;
  }
  if (!alpha || !std::isfinite(*alpha)) {
    platform::print("WARNING(fadeTile): No alpha given.");
    return false;
  }
  // A tile without a node has no alpha to read, so the fade starts from fully opaque.
  const double start = t->node ? t->node->alpha : 1;
  t->deltaFade = towards(start, *alpha, framesOf(time), easing);
  t->tempAlpha = start;
  // The query above looks in this set and not at the step list, so a queued fade has to be entered
  // here to be reported.
  state().view.fadingTiles.add(t);
  return false;
}

// Levels are compared for exact equality. Each matching layer fades from its own alpha but over
// the same number of frames, so they all finish together.
bool fadeLevel(std::optional<double> lv, std::optional<double> alpha, std::optional<double> time,
               std::string_view easing) {
  const double L = level(lv);
  if (!alpha && !time) {
    for (int i = 1; i <= layerCount(); ++i)
      if (layerLevel(i) == L && running(groupData(i).deltaFade)) return true;
    return false;
  }
  for (int i = 1; i <= layerCount(); ++i)
    if (layerLevel(i) == L) fadeLayer(i, alpha, time, easing);
  return false;
}

// As a query, one running layer is enough for true. Otherwise the request goes to fadeLayer for
// each layer, so a missing alpha prints its warning once per layer.
bool fadeMap(std::optional<double> alpha, std::optional<double> time, std::string_view easing) {
  if (!alpha && !time) {
    for (int i = 1; i <= layerCount(); ++i)
      if (running(groupData(i).deltaFade)) return true;
    return false;
  }
  for (int i = 1; i <= layerCount(); ++i) fadeLayer(i, alpha, time, easing);
  return false;
}

// Follows fadeLayer's double use: no colour and no time asks, anything else queues and returns
// false.
bool tintLayer(std::optional<int> layerIn, std::optional<Rgb> color, std::optional<double> time,
               std::string_view easing) {
  const auto layer = layerArg(layerIn, "tintLayer", "ERROR: No layer specificed. Defaulting to layer ");
  if (!layer) return false;
  auto& gd = groupData(*layer);
  if (!color && !time) return tintRunning(gd.deltaTint);
  if (!color || !finiteAll(*color)) {
    platform::print("WARNING(tintLayer): No colour given.");
    return false;
  }
  // The start is the layer's light at the time of the call. The channels share one frame count and
  // so end together: red from 255 to 55 in 4 linear frames takes steps of 50.
  const auto base = baseColour(*layer);
  const int n = framesOf(time);
  gd.deltaTint = std::array<StepList, 3>{towards(base[0], (*color)[0], n, easing),
                                         towards(base[1], (*color)[1], n, easing),
                                         towards(base[2], (*color)[2], n, easing)};
  return false;
}

bool tintTile(std::optional<long> locX, std::optional<long> locY, std::optional<int> layer,
              std::optional<Rgb> color, std::optional<double> time, std::string_view easing) {
  if (!locX || !locY || !layer) {
    platform::print("ERROR: Please specify locX, locY, and layer.");
    return false;
  }
  TileObj* t = drawnTile(*locX, *locY, *layer);
  if (!color && !time) return t && state().view.tintingTiles.has(t);
  if (!t) {
    platform::print("WARNING(tintTile): No drawn tile at that loc.");
    return false;
  }
  if (!color || !finiteAll(*color)) {
    platform::print("WARNING(tintTile): No colour given.");
    return false;
  }
  // Only a tile without a colour of its own starts from the layer's light; a later tint continues
  // from the stored colour.
  if (!t->currentColor) t->currentColor = baseColour(*layer);
  const int n = framesOf(time);
  for (int c = 0; c < 3; ++c) t->deltaTint[c] = towards((*t->currentColor)[c], (*color)[c], n, easing);
  state().view.tintingTiles.add(t);
  return false;
}

// Picks layers by exact level like fadeLevel, and a missing level likewise means level 1.
bool tintLevel(std::optional<double> lv, std::optional<Rgb> color, std::optional<double> time,
               std::string_view easing) {
  const double L = level(lv);
  if (!color && !time) {
    for (int i = 1; i <= layerCount(); ++i)
      if (layerLevel(i) == L && tintRunning(groupData(i).deltaTint)) return true;
    return false;
  }
  for (int i = 1; i <= layerCount(); ++i)
    if (layerLevel(i) == L) tintLayer(i, color, time, easing);
  return false;
}

bool tintMap(std::optional<Rgb> color, std::optional<double> time, std::string_view easing) {
  if (!color && !time) {
    for (int i = 1; i <= layerCount(); ++i)
      if (tintRunning(groupData(i).deltaTint)) return true;
    return false;
  }
  for (int i = 1; i <= layerCount(); ++i) tintLayer(i, color, time, easing);
  return false;
}

// Queues a change of scale, or reports a running one when called without scale and time.
bool zoom(std::optional<double> scale, std::optional<double> time, std::string_view easing) {
  auto& s = state();
  if (!scale && !time) return running(s.deltaZoom);
  if (!scale || !std::isfinite(*scale)) {
    platform::print("WARNING(zoom): No scale given.");
    return false;
  }
  const auto& master = s.masterGroup;
  // Starts from the scale the master group has now, so a zoom begun during another continues
  // smoothly; without a group it starts from 1. Going from 1 to 2 in 4 linear frames gives steps
  // of -0.25.
  s.currentScale = master ? master->xScale : 1.0;
  s.deltaZoom = towards(*s.currentScale, *scale, framesOf(time), easing);
  return false;
}

}  // namespace tessel
