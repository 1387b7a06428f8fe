// Tile lighting: lights cast by walking rays over a layer's light grid.
#include "tessel/lighting.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/console.hpp"
#include "platform/time.hpp"
#include "tessel/loc_wrap.hpp"
#include "tessel/tessel.hpp"

namespace tessel {

void LightGridFree::operator()(LightGrid* grid) const noexcept { delete grid; }
void StampGridFree::operator()(StampGrid* grid) const noexcept { delete grid; }

void LightGrid::assign(int w, int h) {
  width = w > 0 ? w : 0;
  height = h > 0 ? h : 0;
  head_.clear();
  head_.shrink_to_fit();
  for (auto& b : blocks_) b.reset();
  used_ = 0;
  free_ = 0;
  live_ = 0;
}

std::size_t LightGrid::bytes() const {
  std::size_t b = head_.capacity() * sizeof(std::uint32_t);
  for (int k = 0; k < kBlocks; ++k)
    if (blocks_[static_cast<std::size_t>(k)]) b += (std::size_t{kFirstBlock} << k) * sizeof(Node);
  return b;
}

LightColor* LightGrid::find(int x, int y, int id) {
  if (head_.empty()) return nullptr;
  for (std::uint32_t n = head_[index(x, y)]; n != 0; n = node(n).next)
    if (node(n).id == id) return &node(n).colour;
  return nullptr;
}

void LightGrid::makeIndex() { head_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0); }

LightGrid::Node* LightGrid::addBlock(int k) {
  auto& block = blocks_[static_cast<std::size_t>(k)];
  block.reset(static_cast<Node*>(::operator new((std::size_t{kFirstBlock} << k) * sizeof(Node))));
  return block.get();
}

bool LightGrid::remove(int x, int y, int id) {
  if (head_.empty()) return false;
  std::uint32_t* link = &head_[index(x, y)];
  while (*link != 0) {
    const std::uint32_t n = *link;
    Node& e = node(n);
    if (e.id == id) {
      *link = e.next;
      e.next = free_;
      free_ = n;
      --live_;
      return true;
    }
    link = &e.next;
  }
  return false;
}

void LightGrid::clear() { assign(width, height); }
namespace {

// Degrees to radians as the ray walk has always used it (slightly short of pi / 180).
constexpr double kDegToRad = 0.01745329251994;
// Ray counts and ray lengths stop growing past this many tiles, so a huge range in map data
// cannot hang a cast; on a map smaller than this no result changes.
constexpr double kMaxCastRange = 512;
constexpr std::size_t kMaxRays = 4096;
// A sweep of up to this many rays keeps its directions for the next light of the same sweep.
constexpr double kMaxSweepDirections = 8192;
// A sweep reserves its footprint up to this many entries; a larger one grows as it goes.
constexpr double kMaxAreaReserve = 1 << 16;

bool validColour(const NumberList& l) {
  return l.size() >= 3 && std::isfinite(l[0]) && std::isfinite(l[1]) && std::isfinite(l[2]);
}

double largest(const NumberList& l) {
  double m = -std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < 3 && i < l.size(); ++i) m = std::max(m, l[i]);
  return l.empty() ? 0 : m;
}

// A double as a loc index, when it fits comfortably in an int.
bool toLoc(double v, int& out) {
  if (!std::isfinite(v) || v < -1e8 || v > 1e8) return false;
  out = static_cast<int>(v);
  return true;
}

// ceil(v) as a loc index, when it fits comfortably in an int: the same as toLoc(std::ceil(v)),
// without a call to ceil.
bool ceilToLoc(double v, int& out) {
  if (!(v > -100000001.0 && v <= 1e8)) return false;
  const int t = static_cast<int>(v);
  out = v > t ? t + 1 : t;
  return true;
}

// Writes the footprint at a 0-based position, over whatever stood there.
void putArea(std::vector<std::pair<int, int>>& area, std::size_t& at, int x, int y) {
  if (at < area.size())
    area[at] = {x, y};
  else
    area.emplace_back(x, y);
  ++at;
}

// The change stamps, made at the first cast on a map whose load turned lighting on.
void makeLightToggles(MapRecord& m) {
  if (m.lightToggle || m.lightToggleWidth < 1 || m.lightToggleHeight < 1) return;
  newStampGrid(m.lightToggle).assign(m.lightToggleWidth, m.lightToggleHeight, 0.0);
  newStampGrid(m.lightToggle2).assign(m.lightToggleWidth, m.lightToggleHeight, 0.0);
}

void stampAt(MapRecord& m, int x, int y, double now) {
  if (m.lightToggle && m.lightToggle->has(x, y)) m.lightToggle->at(x, y) = now;
}

// 1 / b when b is a power of two whose inverse is a normal number, else 0. Dividing by such a b
// and multiplying by its inverse round the same real number, so they give the same double.
double exactInverse(double b) {
  int e = 0;
  if (!(std::frexp(b, &e) == 0.5)) return 0;
  const double inv = 1 / b;
  return std::isnormal(inv) ? inv : 0;
}

// Where a ray walk starts and what bounds it.
struct WalkFrame {
  double bX = 0, bY = 0;
  double invBX = 0, invBY = 0;  // exactInverse of the block size: a ray step's division by it
  double px = 0, py = 0;
  int cX = 0, cY = 0;
  double tileX = 0, tileY = 0;
  int worldX = 0, worldY = 0;
  bool wrapX = false, wrapY = false;
};

// What one cast needs, gathered once.
struct CastContext : WalkFrame {
  MapRecord* map = nullptr;
  MapLayer* layer = nullptr;
  LightGrid* grid = nullptr;
  double now = 0;
  int id = 0;
  bool opaqueTiles = false;  // some gid of the map dims light passing through it
};

// The start of a cast: position, own cell, clock. False when nothing can be cast.
bool startCast(int layerIndex, Light& light, CastContext& c) {
  State& s = state();
  if (!s.map || !light.id) return false;
  c.map = s.map.get();
  auto layer = c.map->layer(layerIndex);
  if (!layer || !layer->lighting) return false;
  if (!s.blockScaleX || !s.blockScaleY || !(*s.blockScaleX > 0) || !(*s.blockScaleY > 0)) return false;
  if (!validColour(light.source) || !validColour(light.falloff)) return false;
  c.layer = layer.get();
  c.grid = &*layer->lighting;
  c.opaqueTiles = !c.map->lightingData.empty();
  c.bX = *s.blockScaleX;
  c.bY = *s.blockScaleY;
  c.invBX = exactInverse(c.bX);
  c.invBY = exactInverse(c.bY);
  c.id = *light.id;
  if (!light.levelPosX || !light.levelPosY) {
    if (!light.locX || !light.locY) return false;
    light.levelPosX = *light.locX * c.bX - c.bX / 2;
    light.levelPosY = *light.locY * c.bY - c.bY / 2;
  }
  light.layer = layerIndex;
  c.px = *light.levelPosX;
  c.py = *light.levelPosY;
  if (!toLoc(std::floor((c.px + c.bX / 2) / c.bX + 0.5), c.cX) ||
      !toLoc(std::floor((c.py + c.bY / 2) / c.bY + 0.5), c.cY))
    return false;
  c.tileX = (c.cX - 1) * c.bX;
  c.tileY = (c.cY - 1) * c.bY;
  c.worldX = s.worldSizeX.value_or(c.map->width);
  c.worldY = s.worldSizeY.value_or(c.map->height);
  c.wrapX = s.worldWrapX;
  c.wrapY = s.worldWrapY;
  makeLightToggles(*c.map);
  c.now = lightStamp();
  light.lightToggle = c.now;
  return true;
}

// The own entry, written after startCast and before any ray: the own cell always shows the
// source colour; a cell outside the grid is not written.
void castOwnCell(const CastContext& c, Light& light, std::size_t& at) {
  if (!c.grid->has(c.cX, c.cY)) return;
  bool added = false;
  c.grid->entry(c.cX, c.cY, c.id, added) = LightColor{light.source[0], light.source[1], light.source[2]};
  stampAt(*c.map, c.cX, c.cY, c.now);
  putArea(light.area, at, c.cX, c.cY);
}

struct Direction {
  double dx = 0, dy = 0;
};

// One walk of a ray: the crossings of horizontal (row walk) or vertical (column walk) edges.
struct Walk {
  int x = 0, y = 0;  // cell
  double d = 0;      // distance in tiles
  double edge = 0;   // unwrapped edge coordinate of the next crossing
  bool out = false;
};

// The direction of a ray cast at `angle` degrees.
Direction rayDirection(double angle) {
  const double rad = angle * kDegToRad;
  return {std::cos(rad), std::sin(rad)};
}

// What a ray walk shows a watcher: every cell a walk moves to (the row walk or the column walk),
// every walk that takes a step, every quotient ceil makes a cell. The cast itself watches nothing.
struct NoWatch {
  void moved(bool, int, int) {}
  void took(bool) {}
  void ceiled(double) {}
};

// The crossings of a ray, in order: step(x, y, d) for each cell it enters within the world and
// the grid, at d tiles, until its range, the step cap or the world ends it, or step returns
// false. A walk that leaves the world is out and steps no more; once both are, the ray ends.
// Unbounded, the world has no edge and does not wrap: the walk of a stamp.
template <bool Bounded, class Step, class Watch>
void walkRay(const WalkFrame& c, Direction dir, double maxRange, int gridW, int gridH, Step&& step, Watch&& watch) {
  const double dx = dir.dx, dy = dir.dy;
  if (dx == 0 || dy == 0) return;
  if (!(maxRange > 0)) return;
  // The frame in locals, so that the stores of the walk do not make the compiler read it again.
  const double px = c.px, py = c.py, bX = c.bX, bY = c.bY, invBX = c.invBX, invBY = c.invBY;
  const int worldX = c.worldX, worldY = c.worldY;
  const bool wrapX = Bounded && c.wrapX, wrapY = Bounded && c.wrapY;

  // Row walk: horizontal edges.
  Walk row;
  const double yStep = dy < 0 ? -bY : bY;
  const double y1 = dy < 0 ? c.tileY : c.tileY + bY + 1;
  row.edge = y1;
  row.y = dy < 0 ? c.cY - 1 : c.cY + 1;
  row.d = std::abs(y1 - py) / (std::abs(dy) * bX);
  const double rowInc = 1 / std::abs(dy);
  auto rowColumn = [&](double y) {
    int v = 0;
    const double u = px + (y - py) * dx / dy;
    const double q = invBX != 0 ? u * invBX : u / bX;
    watch.ceiled(q);
    return ceilToLoc(q, v) ? v : std::numeric_limits<int>::min() / 2;
  };
  row.x = rowColumn(row.edge);

  // Column walk: vertical edges.
  Walk col;
  const double xStep = dx < 0 ? -bX : bX;
  const double e1 = dx < 0 ? c.tileX : c.tileX + bX;
  const double x1 = dx < 0 ? e1 : e1 + 1;
  col.edge = e1;
  col.x = dx < 0 ? c.cX - 1 : c.cX + 1;
  col.d = std::abs(x1 - px) / (std::abs(dx) * bY);
  const double colInc = 1 / std::abs(dx);
  auto colRow = [&](double e) {
    int v = 0;
    const double u = py + (e - px) * dy / dx;
    const double q = invBY != 0 ? u * invBY : u / bY;
    watch.ceiled(q);
    return ceilToLoc(q, v) ? v : std::numeric_limits<int>::min() / 2;
  };
  col.y = colRow(col.edge);

  const int rowDir = dy < 0 ? -1 : 1, colDir = dx < 0 ? -1 : 1;
  const long steps = static_cast<long>(std::floor(2 * std::min(maxRange, kMaxCastRange)));
  // A walk wrapped and marked out once it leaves the world; only a walk that moved can change.
  auto settle = [&](Walk& w) {
    if (wrapX) w.x = wrapLoc(w.x, worldX);
    if (wrapY) w.y = wrapLoc(w.y, worldY);
    if (Bounded && !w.out && !(w.x >= 1 && w.y >= 1 && w.x <= worldX && w.y <= worldY)) w.out = true;
    watch.moved(&w == &row, w.x, w.y);
  };
  settle(row);
  settle(col);

  for (long n = 0; n < steps; ++n) {
    if (row.out && col.out) return;

    const bool takeRow = row.d < col.d;
    const Walk& w = takeRow ? row : col;
    const double d = w.d;
    if (d > maxRange) return;
    const int x = w.x, y = w.y;
    const bool out = w.out;
    watch.took(takeRow);
    // Advance the chosen walk to its next crossing.
    if (takeRow) {
      row.edge += yStep;
      row.y += rowDir;
      row.d += rowInc;
      row.x = rowColumn(row.edge);
      settle(row);
    } else {
      col.edge += xStep;
      col.x += colDir;
      col.d += colInc;
      col.y = colRow(col.edge);
      settle(col);
    }
    if (Bounded && (out || x < 1 || y < 1 || x > gridW || y > gridH)) continue;
    if (!step(x, y, d)) return;
    if (row.d > maxRange && col.d > maxRange) return;
  }
}

// The writes of one ray of a light: each cell it reaches is stamped, listed in the footprint and
// takes the light's colour at that distance unless the light's entry there is brighter; an opaque
// tile dims the ray past it.
class RayPaint {
 public:
  RayPaint(const CastContext& c, const Light& light, std::vector<std::pair<int, int>>& area, std::size_t& at)
      : R_(light.source[0]), G_(light.source[1]), B_(light.source[2]),
        f1_(light.falloff[0]), f2_(light.falloff[1]), f3_(light.falloff[2]),
        now_(c.now), id_(c.id), grid_(*c.grid), map_(*c.map), area_(area), at_(at) {
    if (c.map->lightToggle) stamps_ = &*c.map->lightToggle;
    if (c.opaqueTiles) world_ = &c.layer->world;
  }

  // False once the ray is dark.
  bool operator()(int x, int y, double d) {
    if (stamps_ && stamps_->has(x, y)) stamps_->at(x, y) = now_;
    putArea(area_, at_, x, y);
    LightColor v{R_ - f1_ * d, G_ - f2_ * d, B_ - f3_ * d};
    bool added = false;
    LightColor& e = grid_.entry(x, y, id_, added);
    if (!added) {
      v.r = std::max(v.r, e.r);
      v.g = std::max(v.g, e.g);
      v.b = std::max(v.b, e.b);
    }
    e = v;
    if (world_ && world_->has(x, y)) {
      const auto gid = static_cast<std::uint32_t>(world_->at(x, y));
      if (gid != 0) {
        auto op = map_.lightingData.find(gid);
        if (op != map_.lightingData.end()) {
          R_ -= op->second[0];
          G_ -= op->second[1];
          B_ -= op->second[2];
        }
      }
    }
    return !(v.r <= 0 && v.g <= 0 && v.b <= 0);
  }

 private:
  double R_, G_, B_;
  const double f1_, f2_, f3_;
  const double now_;
  const int id_;
  LightGrid& grid_;
  const MapRecord& map_;
  std::vector<std::pair<int, int>>& area_;
  std::size_t& at_;
  StampGrid* stamps_ = nullptr;
  const Grid<std::int32_t>* world_ = nullptr;
};

void castRay(CastContext& c, Light& light, Direction dir, std::size_t& at) {
  RayPaint paint(c, light, light.area, at);
  walkRay<true>(c, dir, light.maxRange, c.grid->width, c.grid->height, paint, NoWatch{});
}

}  // namespace

double lightStamp() {
  State& s = state();
  double now = platform::now();
  if (s.map) {
    double& last = s.map->lastLightStamp;
    if (!(now > last)) now = last + 1.0 / 1024;
    last = now;
  }
  return now;
}

void processLightRay(int layer, Light& light, double ray) {
  if (!std::isfinite(ray)) return;
  std::size_t at = light.areaIndex >= 1 ? static_cast<std::size_t>(light.areaIndex - 1) : 0;
  at = std::min(at, light.area.size());
  CastContext c;
  if (startCast(layer, light, c)) {
    castOwnCell(c, light, at);
    castRay(c, light, rayDirection(ray == 0 ? 0.00001 : ray), at);
  }
  light.areaIndex = static_cast<int>(std::min<std::size_t>(at + 1, std::numeric_limits<int>::max()));
}

namespace {

// f(angle) for each ray of a sweep from `from` to `to`; an angle too large for the step to move it
// is the last.
template <class F>
void forEachSweepAngle(double from, double to, double step, F&& f) {
  for (double a = from; a <= to;) {
    f(a);
    const double next = a + step;
    if (!(next > a)) return;
    a = next;
  }
}

// Lights of one range sweep the same angles, so the directions of the last sweep are kept; null
// for a sweep of more rays than are kept.
const std::vector<Direction>* sweepDirections(double from, double to, double step) {
  struct Sweep {
    double from = 0, to = 0, step = 0;  // a step of 0 matches no sweep
    std::vector<Direction> directions;
  };
  static thread_local Sweep sweep;
  if (!((to - from) / step <= kMaxSweepDirections)) return nullptr;
  if (sweep.from != from || sweep.to != to || sweep.step != step) {
    sweep.directions.clear();
    forEachSweepAngle(from, to, step, [&](double a) { sweep.directions.push_back(rayDirection(a)); });
    sweep.from = from;
    sweep.to = to;
    sweep.step = step;
  }
  return &sweep.directions;
}

// A sweep's rays walked once, relative to the light's own cell. Lights of the same sweep, range
// and whole block size that stand at the middle of their cells cross the same cells at the same
// distances: their walks differ only in rounding the position, which moves no ceil that lies
// clear of a whole tile. So a ray whose walks stay inside the world and the grid repeats the
// stamp's steps, writing what its own walk would write.
struct SweepStamp {
  struct Step {
    int dx = 0, dy = 0;
    double d = 0;
  };
  // Cells about the light's own one.
  struct Box {
    int minX = std::numeric_limits<int>::max(), maxX = std::numeric_limits<int>::min();
    int minY = std::numeric_limits<int>::max(), maxY = std::numeric_limits<int>::min();
    void add(int x, int y) {
      minX = std::min(minX, x);
      maxX = std::max(maxX, x);
      minY = std::min(minY, y);
      maxY = std::max(maxY, y);
    }
    void add(const Box& b) {
      if (b.minX > b.maxX) return;
      add(b.minX, b.minY);
      add(b.maxX, b.maxY);
    }
    // Inside 1..w by 1..h when moved to the cell (x, y).
    bool fits(int x, int y, int w, int h) const {
      return minX <= maxX && x + minX >= 1 && y + minY >= 1 && x + maxX <= w && y + maxY <= h;
    }
  };
  struct Ray {
    std::size_t first = 0, count = 0;
    // Every cell a walk moved to up to its last step. Only there does the world's edge change what
    // the ray writes: a walk out of the world writes nothing more, so it matters only that it is
    // out where it would still step.
    Box box;
    bool repeats = false;
  };
  // What the sweep leaves when nothing dims it and the light holds no entry but its own cell's:
  // the footprint of its rays, and each cell they light, with its colour.
  struct Glow {
    std::array<double, 6> colours{};  // source and falloff; valid with a step
    bool valid = false;
    std::vector<std::pair<int, int>> area;
    // The cells it lights, row by row, as runs of neighbours along a row, and their colours in
    // that order.
    struct Run {
      int dx = 0, dy = 0;
      std::size_t first = 0, count = 0;
    };
    std::vector<Run> runs;
    std::vector<LightColor> lit;
  };
  // What the stamp was walked for; a step of 0 matches no sweep.
  struct Key {
    double from = 0, to = 0, step = 0, bX = 0, bY = 0, maxRange = 0;
    bool operator==(const Key&) const = default;
  };
  Key key;
  std::vector<Step> steps;
  std::vector<Ray> rays;
  Box box;              // of every ray
  Box lit;              // every cell a step writes
  bool repeats = false;  // every ray
  Glow glow;
};

// Stamps stop past these: a stamp's steps, a block size, a world side, a walk's reach in tiles.
constexpr double kMaxStampSteps = 1 << 16;
constexpr double kMaxStampBlock = 1 << 20;
constexpr int kMaxStampWorld = 1 << 16;
constexpr double kStampReach = 1e6;
// A glow is painted on a grid of its own of at most this many cells.
constexpr double kMaxGlowCells = 1 << 16;
// How far from a whole tile a ceil must lie for every light's rounding to keep it: within the
// reach the rounding moves it by less than 1e-9 tile.
constexpr double kStampMargin = 1e-7;

// A light whose sweep can repeat a stamp: whole block sizes, the light at the middle of its cell.
bool stampable(const CastContext& c) {
  auto whole = [](double b) { return b == std::floor(b) && b <= kMaxStampBlock; };
  return whole(c.bX) && whole(c.bY) && c.worldX <= kMaxStampWorld && c.worldY <= kMaxStampWorld &&
         c.px == c.cX * c.bX - c.bX / 2 && c.py == c.cY * c.bY - c.bY / 2;
}

// Walks every ray of the sweep from a light at the middle of cell (0, 0), in a world without edge.
void walkStamp(SweepStamp& stamp, const std::vector<Direction>& directions, const CastContext& c, double maxRange) {
  WalkFrame f;
  f.bX = c.bX;
  f.bY = c.bY;
  f.invBX = c.invBX;
  f.invBY = c.invBY;
  f.px = f.cX * f.bX - f.bX / 2;
  f.py = f.cY * f.bY - f.bY / 2;
  f.tileX = (f.cX - 1) * f.bX;
  f.tileY = (f.cY - 1) * f.bY;
  stamp.steps.clear();
  stamp.rays.clear();
  stamp.box = {};
  stamp.lit = {};
  stamp.repeats = true;
  stamp.glow.valid = false;
  // Each walk's cells since its last step, and whether every ceil lay clear of a whole tile.
  struct Watch {
    SweepStamp::Box& box;
    std::array<SweepStamp::Box, 2> since{};
    bool clear = true;
    void moved(bool row, int x, int y) { since[row].add(x, y); }
    void took(bool row) {
      box.add(since[row]);
      since[row] = {};
    }
    void ceiled(double q) { clear = clear && std::abs(q) < kStampReach && std::abs(q - std::round(q)) > kStampMargin; }
  };
  for (const Direction& dir : directions) {
    SweepStamp::Ray ray;
    ray.first = stamp.steps.size();
    Watch watch{ray.box};
    walkRay<false>(
        f, dir, maxRange, 0, 0,
        [&](int x, int y, double d) {
          stamp.steps.push_back({x, y, d});
          stamp.lit.add(x, y);
          return true;
        },
        watch);
    ray.count = stamp.steps.size() - ray.first;
    // A ray with no step writes nothing wherever it stands.
    if (ray.count == 0) ray.box.add(0, 0);
    ray.repeats = watch.clear;
    stamp.repeats = stamp.repeats && ray.repeats;
    stamp.box.add(ray.box);
    stamp.rays.push_back(ray);
  }
}

// Paints ray i of the stamp from the cell (x, y).
void paintStampRay(const SweepStamp& stamp, std::size_t i, int x, int y, RayPaint& paint) {
  const SweepStamp::Ray& r = stamp.rays[i];
  const SweepStamp::Step* s = stamp.steps.data() + r.first;
  for (const SweepStamp::Step* end = s + r.count; s != end; ++s)
    if (!paint(x + s->dx, y + s->dy, s->d)) return;
}

// The glow of the light's colours: its rays painted on a grid of their own, about a light that
// holds only its own cell's entry.
const SweepStamp::Glow& stampGlow(SweepStamp& stamp, const Light& light) {
  SweepStamp::Glow& g = stamp.glow;
  const std::array<double, 6> colours{light.source[0],  light.source[1],  light.source[2],
                                      light.falloff[0], light.falloff[1], light.falloff[2]};
  if (g.valid && g.colours == colours) return g;
  g.colours = colours;
  g.valid = true;
  g.area.clear();
  g.runs.clear();
  g.lit.clear();
  MapRecord blank;
  LightGrid grid;
  // The light's own cell and every cell its steps write.
  SweepStamp::Box box = stamp.lit;
  box.add(0, 0);
  grid.assign(box.maxX - box.minX + 1, box.maxY - box.minY + 1);
  CastContext c;
  c.map = &blank;
  c.grid = &grid;
  c.id = 1;
  c.cX = 1 - box.minX;
  c.cY = 1 - box.minY;
  bool added = false;
  grid.entry(c.cX, c.cY, c.id, added) = LightColor{light.source[0], light.source[1], light.source[2]};
  std::size_t at = 0;
  for (std::size_t i = 0; i < stamp.rays.size(); ++i) {
    RayPaint paint(c, light, g.area, at);
    paintStampRay(stamp, i, c.cX, c.cY, paint);
  }
  const auto w = static_cast<std::size_t>(grid.width);
  std::vector<bool> seen(w * static_cast<std::size_t>(grid.height));
  std::vector<std::pair<int, int>> cells;  // (row, column) about the own cell
  for (auto& [x, y] : g.area) {
    const std::size_t k = static_cast<std::size_t>(y - 1) * w + static_cast<std::size_t>(x - 1);
    if (!seen[k]) cells.emplace_back(y - c.cY, x - c.cX);
    seen[k] = true;
    x -= c.cX;
    y -= c.cY;
  }
  // Row by row: the index and the stamps are then written along their rows. A light has one entry
  // a cell, so the order its entries are made in changes no loc's order of lights.
  std::sort(cells.begin(), cells.end());
  for (const auto& [dy, dx] : cells) {
    SweepStamp::Glow::Run* last = g.runs.empty() ? nullptr : &g.runs.back();
    if (last && last->dy == dy && last->dx + static_cast<int>(last->count) == dx)
      ++last->count;
    else
      g.runs.push_back({dx, dy, g.lit.size(), 1});
    g.lit.push_back(*grid.find(c.cX + dx, c.cY + dy, c.id));
  }
  return g;
}

// The stamp of a sweep for this light's block size and range, walked at its first use; null for
// a sweep too long to keep.
SweepStamp* sweepStamp(const std::vector<Direction>& directions, double from, double to, double step,
                       const CastContext& c, double maxRange) {
  static thread_local std::array<SweepStamp, 4> kept;
  static thread_local std::size_t next = 0;
  if (!(static_cast<double>(directions.size()) * std::floor(2 * std::min(maxRange, kMaxCastRange)) <= kMaxStampSteps))
    return nullptr;
  const SweepStamp::Key key{from, to, step, c.bX, c.bY, maxRange};
  for (SweepStamp& s : kept)
    if (s.key.step != 0 && s.key == key) return &s;
  SweepStamp& s = kept[next];
  next = (next + 1) % kept.size();
  walkStamp(s, directions, c, maxRange);
  s.key = key;
  return &s;
}

// The stamp's glow about the light, where its sweep leaves just that: null when a wall could dim
// it, a ray would leave the world or the grid, or the light holds an entry on a cell the glow
// lights (`fresh`: it holds none but its own cell's, as after its grid was emptied). Its own cell
// is no cell of the glow, so the answer does not change with the own entry.
const SweepStamp::Glow* glowFor(SweepStamp& stamp, const CastContext& c, const Light& light, bool fresh) {
  const LightGrid& grid = *c.grid;
  const int w = std::min(c.worldX, grid.width), h = std::min(c.worldY, grid.height);
  const double glowCells = (static_cast<double>(stamp.lit.maxX) - stamp.lit.minX + 2) *
                           (static_cast<double>(stamp.lit.maxY) - stamp.lit.minY + 2);
  if (c.opaqueTiles || !stamp.repeats || !stamp.box.fits(c.cX, c.cY, w, h) || !(glowCells <= kMaxGlowCells))
    return nullptr;
  const SweepStamp::Glow& g = stampGlow(stamp, light);
  if (!fresh)
    for (const SweepStamp::Glow::Run& r : g.runs)
      for (int k = 0; k < static_cast<int>(r.count); ++k)
        if (grid.find(c.cX + r.dx + k, c.cY + r.dy, c.id)) return nullptr;
  return &g;
}

// Writes a glow from glowFor about the light, after its own entry.
void paintGlow(const SweepStamp::Glow& g, CastContext& c, Light& light, std::size_t& at) {
  LightGrid& grid = *c.grid;
  // The footprint from `at` on, over what stood there and past it, as putArea writes it.
  // The part past the old end is appended, with no value made first.
  auto& area = light.area;
  const std::size_t n = g.area.size();
  const std::size_t over = std::min(n, area.size() - std::min(at, area.size()));
  const int cX = c.cX, cY = c.cY;
  const std::pair<int, int>* from = g.area.data();
  for (std::size_t i = 0; i < over; ++i) area[at + i] = {cX + from[i].first, cY + from[i].second};
  area.reserve(at + n);
  for (std::size_t i = over; i < n; ++i) area.emplace_back(cX + from[i].first, cY + from[i].second);
  at += n;
  StampGrid* toggle = c.map->lightToggle ? &*c.map->lightToggle : nullptr;
  for (const SweepStamp::Glow::Run& r : g.runs) {
    const int x = cX + r.dx, y = cY + r.dy, count = static_cast<int>(r.count);
    if (toggle) toggle->setRun(x, y, count, c.now);
    grid.appendRun(x, y, count, c.id, g.lit.data() + r.first);
  }
}

// The sweep of processLight; `fresh` as for glowFor.
void sweepLight(int layer, Light& light, bool fresh) {
  std::size_t at = 0;
  CastContext c;
  if (!startCast(layer, light, c)) return;
  const double resolution = state().lightingData.resolution;
  if (!(light.maxRange > 0) || !(resolution > 0) || !std::isfinite(resolution)) return castOwnCell(c, light, at);
  // The ray count follows the range only up to the world's size (or the cast cap).
  // The diagonal exceeds the longer side, so a range within that side needs no hypot.
  const double longer = std::max(double(c.worldX), double(c.worldY));
  const double diagonal = light.maxRange <= longer ? longer + 1 : std::hypot(double(c.worldX), double(c.worldY)) + 1;
  const double countRange = std::min({light.maxRange, diagonal, kMaxCastRange});
  const double step = 360 / (2 * countRange * 3.14 * std::min(resolution, 64.0));
  double from = 1, to = 361;
  if (light.arc && light.arc->size() >= 2) {
    from = (*light.arc)[0];
    to = (*light.arc)[1];
    if (!std::isfinite(from) || !std::isfinite(to)) return castOwnCell(c, light, at);
    to = std::min(to, from + 3600);
  }
  const auto* directions = sweepDirections(from, to, step);
  SweepStamp* stamp = directions && stampable(c) ? sweepStamp(*directions, from, to, step, c, light.maxRange) : nullptr;
  // A glow makes room for the own cell and its footprint at once.
  if (const SweepStamp::Glow* glow = stamp ? glowFor(*stamp, c, light, fresh) : nullptr) {
    light.area.reserve(1 + glow->area.size());
    castOwnCell(c, light, at);
    paintGlow(*glow, c, light, at);
    return;
  }
  castOwnCell(c, light, at);
  // Room for the sweep's footprint at once: a ray writes at most one entry a step.
  if (to >= from) {
    const double rays = std::floor((to - from) / step) + 2;
    const double perRay = std::floor(2 * std::min(light.maxRange, kMaxCastRange));
    light.area.reserve(static_cast<std::size_t>(std::min(static_cast<double>(at) + rays * perRay, kMaxAreaReserve)));
  }
  if (!directions) {
    forEachSweepAngle(from, to, step, [&](double a) { castRay(c, light, rayDirection(a), at); });
    return;
  }
  const int w = std::min(c.worldX, c.grid->width), h = std::min(c.worldY, c.grid->height);
  for (std::size_t i = 0; i < directions->size(); ++i) {
    if (stamp && stamp->rays[i].repeats && stamp->rays[i].box.fits(c.cX, c.cY, w, h)) {
      RayPaint paint(c, light, light.area, at);
      paintStampRay(*stamp, i, c.cX, c.cY, paint);
    } else {
      castRay(c, light, (*directions)[i], at);
    }
  }
}

}  // namespace

void processLight(int layer, Light& light) { sweepLight(layer, light, false); }

void castLight(Light& light) {
  if (light.rays) {
    const std::size_t n = std::min(light.rays->size(), kMaxRays);
    for (std::size_t i = 0; i < n; ++i) processLightRay(light.layer, light, (*light.rays)[i]);
  } else {
    processLight(light.layer, light);
  }
}

void clearLightArea(Light& light) {
  State& s = state();
  if (light.rays) light.areaIndex = 1;
  if (!s.map || light.area.empty()) {
    light.area.clear();
    return;
  }
  MapRecord& m = *s.map;
  auto layer = light.layer >= 1 ? m.layer(light.layer) : nullptr;
  LightGrid* grid = layer && layer->lighting ? &*layer->lighting : nullptr;
  const double now = lightStamp();
  const int W = s.worldSizeX.value_or(m.width), H = s.worldSizeY.value_or(m.height);
  for (auto it = light.area.rbegin(); it != light.area.rend(); ++it) {
    int x = it->first, y = it->second;
    if (s.worldWrapX) x = wrapLoc(x, W);
    if (s.worldWrapY) y = wrapLoc(y, H);
    if (grid && light.id && grid->has(x, y)) {
      grid->remove(x, y, *light.id);
      stampAt(m, x, y, now);
    }
  }
  light.area.clear();
}

void registerLight(MapSprite& sprite, Light& light) {
  State& s = state();
  LightPtr held = sprite.light && sprite.light.get() == &light ? sprite.light : light.weak_from_this().lock();
  if (!held) {
    platform::print("WARNING(registerLight): a light must be held by a shared pointer; not registered");
    return;
  }
  light.created = true;
  if (!light.id) light.id = s.lightIDs;
  ++s.lightIDs;
  if (!(light.maxRange > 0) && !light.range.empty()) light.maxRange = largest(light.range);
  if (!light.levelPosX || !light.levelPosY) {
    light.levelPosX = sprite.levelPosX;
    light.levelPosY = sprite.levelPosY;
  }
  if (light.rays) light.areaIndex = 1;
  const int n = std::max(1, static_cast<int>(s.map ? s.map->layers.size() : 1));
  if (light.layerRelative)
    light.layer = static_cast<int>(std::clamp<long long>(static_cast<long long>(sprite.layer) + *light.layerRelative, 1, n));
  if (light.layer < 1) light.layer = sprite.layer;
  light.level = sprite.level;
  light.dynamic = true;
  // A light registered again leaves nothing behind from its earlier casts.
  if (!light.area.empty()) clearLightArea(light);
  light.area.clear();
  if (!validColour(light.source) || !validColour(light.falloff))
    platform::print("WARNING(registerLight): light " + platform::fmtNum(*light.id) +
                    " needs three numbers of source and falloff; it is not cast");
  auto& slot = s.lights[*light.id];
  // The light that loses its id takes its entries with it, so none is read under the new light.
  if (slot && slot.get() != &light) clearLightArea(*slot);
  slot = held;
}

LitRgb litColor(int layer, int locX, int locY, std::vector<int>& litBy) {
  litBy.clear();
  const State& s = state();
  if (!s.map) return {255, 255, 255};
  const MapRecord& m = *s.map;
  auto L = m.layer(layer);
  if (!L) return {255, 255, 255};
  LitRgb out{L->redLight, L->greenLight, L->blueLight};
  const double level = L->properties ? L->properties->number("level").value_or(1) : 1;
  static const NumberList kLayerDefault{0, 0, 0}, kLevelDefault{255, 255, 255};
  const NumberList* mapLayerFalloff = &kLayerDefault;
  const NumberList* mapLevelFalloff = &kLevelDefault;
  if (m.properties) {
    if (auto* v = m.properties->find("lightLayerFalloff"); v && v->list() && v->list()->size() >= 3)
      mapLayerFalloff = v->list();
    if (auto* v = m.properties->find("lightLevelFalloff"); v && v->list() && v->list()->size() >= 3)
      mapLevelFalloff = v->list();
  }
  const int n = static_cast<int>(m.layers.size());
  for (int i = 1; i <= n; ++i) {
    const auto& li = m.layers[static_cast<std::size_t>(i - 1)];
    if (!li->lighting || !li->lighting->has(locX, locY)) continue;
    li->lighting->visit(locX, locY, [&](int id, const LightColor& e) {
      auto it = s.lights.find(id);
      if (it == s.lights.end() || !it->second) return;
      const Light& light = *it->second;
      const double levelDiff = std::abs(level - light.level);
      const double layerDiff = std::abs(static_cast<double>(layer - light.layer));
      const NumberList& lf = light.levelFalloff && light.levelFalloff->size() >= 3 ? *light.levelFalloff : *mapLevelFalloff;
      const NumberList& yf = light.layerFalloff && light.layerFalloff->size() >= 3 ? *light.layerFalloff : *mapLayerFalloff;
      const double v[3] = {e.r, e.g, e.b};
      for (int ch = 0; ch < 3; ++ch)
        out[static_cast<std::size_t>(ch)] =
            std::max(out[static_cast<std::size_t>(ch)], v[ch] - levelDiff * lf[static_cast<std::size_t>(ch)] -
                                                            layerDiff * yf[static_cast<std::size_t>(ch)]);
      if (std::find(litBy.begin(), litBy.end(), id) == litBy.end()) litBy.push_back(id);
    });
  }
  return out;
}

void emptyLightGrid(MapLayer& layer) {
  if (layer.lighting && layer.lighting->width == layer.width && layer.lighting->height == layer.height)
    layer.lighting->clear();
  else
    newLightGrid(layer).assign(layer.width, layer.height);
}

namespace {
bool tileLightOf(const Light& l, const MapRecord& m) {
  return !l.dynamic && l.locX && l.locY && l.map.lock().get() == &m;
}
}  // namespace

void castMapLights(MapRecord& m) {
  for (auto& layer : m.layers)
    if (layer && layer->lighting) emptyLightGrid(*layer);
  std::vector<LightPtr> own;
  for (auto& [id, l] : state().lights)
    if (l && tileLightOf(*l, m)) own.push_back(l);
  // The grids are empty: a light finds no entry of its own while no light before it had its id.
  bool fresh = &m == state().map.get();
  for (std::size_t i = 0; fresh && i < own.size(); ++i) fresh = own[i]->id && (i == 0 || *own[i - 1]->id < *own[i]->id);
  for (std::size_t i = 0; i < own.size(); ++i) {
    Light* l = own[i].get();
    // The grids are new: the footprint of an earlier visit names nothing in them.
    l->area.clear();
    l->areaIndex = 1;
    l->levelPosX.reset();
    l->levelPosY.reset();
    if (l->rays)
      castLight(*l);
    else
      sweepLight(l->layer, *l, fresh);
  }
}

void rescaleTileLights(const MapRecord& m, double kx, double ky) {
  if (!std::isfinite(kx) || !std::isfinite(ky)) return;
  for (auto& [id, l] : state().lights) {
    if (!l || !tileLightOf(*l, m)) continue;
    if (l->levelPosX) *l->levelPosX *= kx;
    if (l->levelPosY) *l->levelPosY *= ky;
  }
}

namespace {
// Ids of the lights with an entry at a loc of a layer's grid.
std::vector<int> idsAt(int layer, int x, int y) {
  std::vector<int> ids;
  auto l = state().map ? state().map->layer(layer) : nullptr;
  if (!l || !l->lighting || !l->lighting->has(x, y)) return ids;
  l->lighting->visit(x, y, [&](int id, const LightColor&) { ids.push_back(id); });
  return ids;
}
}  // namespace

void dropTileLights(int layer, int locX, int locY) {
  State& s = state();
  for (int id : idsAt(layer, locX, locY)) {
    auto it = s.lights.find(id);
    if (it == s.lights.end() || !it->second) continue;
    LightPtr l = it->second;
    if (l->locX == locX && l->locY == locY && l->baseLayer == layer) {
      clearLightArea(*l);
      s.lights.erase(it);
    }
  }
}

void recastLightsAt(int layer, int locX, int locY, bool clearFirst) {
  State& s = state();
  for (int id : idsAt(layer, locX, locY)) {
    auto it = s.lights.find(id);
    if (it == s.lights.end() || !it->second) continue;
    LightPtr l = it->second;
    if (clearFirst) clearLightArea(*l);
    castLight(*l);
  }
}

std::size_t lightingBytes(const MapRecord& m) {
  std::size_t b = 0;
  for (const auto& l : m.layers)
    if (l && l->lighting) b += l->lighting->bytes();
  for (const auto* g : {&m.lightToggle, &m.lightToggle2})
    if (*g) b += (*g)->bytes();
  return b;
}

LitRgb litColor(int layer, int locX, int locY) {
  thread_local std::vector<int> ids;
  return litColor(layer, locX, locY, ids);
}

}  // namespace tessel
