// Tile lighting: casting lights over a layer's light grid, clearing them, and the lit colour.
// Nothing here runs unless `enableLighting` was on when the map was loaded.
#pragma once
#include <array>
#include <vector>

#include "tessel/light_grid.hpp"
#include "tessel/state.hpp"

namespace tessel {

using LitRgb = std::array<double, 3>;

// Casts one ray of `light` at `ray` degrees over layer `layer`; appends to the footprint from
// `areaIndex` and stores the next free position back. A ray of exactly 0 is cast as 0.00001.
void processLightRay(int layer, Light& light, double ray);
// Casts the whole sweep (1 to 361 degrees, or over `arc`); rewrites the footprint from the start.
void processLight(int layer, Light& light);

// Casts a light on its own light layer: ray by ray when it has `rays`, else as a sweep.
void castLight(Light& light);
// Removes every entry the light has left in the grids, as its footprint records; the light stays
// registered.
void clearLightArea(Light& light);
// Completes a sprite's light (id, range, position, layer, level) and enters it in `lights`.
// A light that replaces another of the same id first clears the old one's entries.
void registerLight(MapSprite& sprite, Light& light);

// The lit colour (0..255 per channel, not clamped) of an object on `layer` at a loc: the layer's
// ambient colour raised by every light entry at that loc. The ids of the lights met go to litBy
// (emptied first), in the order met.
LitRgb litColor(int layer, int locX, int locY, std::vector<int>& litBy);
LitRgb litColor(int layer, int locX, int locY);

// Empties a layer's light grid (one column per layer column).
void emptyLightGrid(MapLayer& layer);
// The first placement after a load: empties the map's light grids and casts the tile lights that
// belong to this map, each from its own tile at the present block size; other maps' lights stay
// registered and dark.
void castMapLights(MapRecord& m);
// A change of block size: the stored positions of the map's tile lights follow the scale, so a
// light cast again later still shines from its own tile.
void rescaleTileLights(const MapRecord& m, double kx, double ky);
// A tile change at a loc of a layer: the lights whose own tile stood there are cleared and leave
// `lights`; the lights that reach the loc are cast again (cleared first when `clearFirst`).
void dropTileLights(int layer, int locX, int locY);
void recastLightsAt(int layer, int locX, int locY, bool clearFirst);

// Heap bytes the map's lighting holds: its layers' light grids and the change stamps.
std::size_t lightingBytes(const MapRecord& m);

// The stamp a lighting change writes now: the clock in ms, but always above every earlier stamp,
// so a change in the same millisecond as a finished refresh is still seen.
double lightStamp();

}  // namespace tessel
