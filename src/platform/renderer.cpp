#include "platform/renderer.hpp"

#include <SDL_image.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

#include "platform/console.hpp"
#include "platform/internal.hpp"

namespace platform {
namespace {
// The frame's vertex and index lists: grown, never shrunk while the platform runs, and written in
// place without the zero fill a std::vector's resize would spend on every quad.
template <class T>
class Batch {
 public:
  T* data() { return data_.get(); }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  void clear() { size_ = 0; }
  // Room for n more at the end, counted as written.
  T* append(std::size_t n) {
    if (size_ + n > capacity_) grow(size_ + n);
    T* p = data_.get() + size_;
    size_ += n;
    return p;
  }
  void push_back(const T& v) { *append(1) = v; }
  // Room for n more without growing; a run of quads then writes through data() and sets the size.
  void reserve(std::size_t n) {
    if (size_ + n > capacity_) grow(size_ + n);
  }
  void resize(std::size_t n) { size_ = n; }  // within what reserve() made room for

 private:
  void grow(std::size_t need) {
    const std::size_t cap = std::max(need, capacity_ * 2 + 256);
    auto bigger = std::make_unique_for_overwrite<T[]>(cap);
    std::copy_n(data_.get(), size_, bigger.get());
    data_ = std::move(bigger);
    capacity_ = cap;
  }
  std::unique_ptr<T[]> data_;
  std::size_t size_ = 0, capacity_ = 0;
};
struct View {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// What the renderer holds between calls: the screen it draws for, the frame's batch and the
// frame read back for readPixel. resetRenderer() brings it back to this start.
struct State {
  ScreenMetrics metrics = computeMetrics(480, 320);
  SDL_Surface* target = nullptr;  // headless: the frame
  int margin = 0;                 // the frame's offset inside the drawing surface
  Color background = kBlack;
  DrawStats stats;
  Batch<SDL_Vertex> verts;
  Batch<int> index;
  SDL_Texture* batchTex = nullptr;
  // The last texture drawn in this frame (held, so its address cannot come back for another one),
  // and its SDL texture.
  std::shared_ptr<Texture> lastTexture;
  SDL_Texture* lastSdlTexture = nullptr;
  bool software = false;  // the current renderer is SDL's software one
  View view;              // the frame, in surface pixels
  SDL_Rect clip{0, 0, -1, -1};  // the clip in force, in window pixels; w < 0 when none
  // Room for a shape's outline, local and in pixels, kept so that shapes do not allocate.
  std::vector<Point> localOutline;
  std::vector<SDL_FPoint> outline;
  std::uint64_t frameCount = 0;  // drawn frames
  SDL_Surface* readBack = nullptr;  // windowed: the frame read back for readPixel
  std::uint64_t readBackFrame = 0;
  SDL_Renderer* readBackRenderer = nullptr;
};
State st;

void flush() {
  if (!st.index.empty()) {
    SDL_RenderGeometry(currentRenderer(), st.batchTex, st.verts.data(), static_cast<int>(st.verts.size()),
                       st.index.data(), static_cast<int>(st.index.size()));
    ++st.stats.drawCalls;
  }
  st.verts.clear();
  st.index.clear();
}

void useTexture(SDL_Texture* t) {
  if (t != st.batchTex) {
    flush();
    st.batchTex = t;
  }
}

// lround of a value in 0..255, inline: four per drawn object.
inline Uint8 roundChannel(double v) {
  if (!(v > 0)) return 0;  // NaN too
  int r = static_cast<int>(v + 0.5);
  if (r - v > 0.5) --r;  // v + 0.5 rounded up in floating point
  return static_cast<Uint8>(r);
}

// c == kWhite, at once where the processor has SSE2: most of a frame is untinted.
inline bool isWhite(const Color& c) {
#if defined(__SSE2__)
  static_assert(sizeof(Color) == sizeof(__m128));
  __m128 v;
  std::memcpy(&v, &c, sizeof v);
  return _mm_movemask_ps(_mm_cmpeq_ps(v, _mm_set1_ps(1.0f))) == 15;
#else
  return c == kWhite;
#endif
}

inline SDL_Color toSdl(const Color& c, double alpha) {
  if (alpha == 1 && isWhite(c)) return {255, 255, 255, 255};
  auto ch = [](double v) { return roundChannel(std::clamp(v, 0.0, 1.0) * 255.0); };
  return {ch(c.r), ch(c.g), ch(c.b), ch(c.a * alpha)};
}

SDL_FPoint pt(const Affine& m, double x, double y) {
  Point p = m.apply(x, y);
  return {static_cast<float>(p.x), static_cast<float>(p.y)};
}

// Also true for points SDL cannot take (not finite, or far beyond any window).
bool offscreen(const SDL_FPoint* p, int n) {
  for (int i = 0; i < n; ++i)
    if (!(std::fabs(p[i].x) < 1e7f) || !(std::fabs(p[i].y) < 1e7f)) return true;
  float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
  for (int i = 1; i < n; ++i) {
    x0 = std::min(x0, p[i].x), x1 = std::max(x1, p[i].x);
    y0 = std::min(y0, p[i].y), y1 = std::max(y1, p[i].y);
  }
  return x1 < st.view.x0 || y1 < st.view.y0 || x0 > st.view.x1 || y0 > st.view.y1;
}

// A device-pixel edge. Neighbouring quads reach the same edge through different transforms, which
// differ in the last bits of a double; the corners come here as floats, which merges that noise, so
// both neighbours round to the same pixel. The floor goes through an integer where one holds it.
inline float pixelEdge(float v) {
  const double d = static_cast<double>(v) + 0.5;
  if (!(std::fabs(d) < 1e15)) return static_cast<float>(std::floor(d));
  auto i = static_cast<std::int64_t>(d);
  if (static_cast<double>(i) > d) --i;
  return static_cast<float>(i);
}
bool near(float a, float b) { return std::fabs(a - b) <= 1e-3f; }

// A texture coordinate of texel edge k of a texture n texels wide. SDL's software renderer turns
// coordinates back into whole texels by truncating u * n in float, and k / n in float times n can
// fall just below k: the frame would start one texel early, in its neighbour. There a coordinate
// moves a sliver of a texel towards the side that the truncation keeps. SDL refuses coordinates
// outside 0..1; at those ends the float product is exact anyway.
[[maybe_unused]] float texCoord(double k, int n, double nudge) {
  if (n <= 0) return 0;
  return static_cast<float>(std::clamp((k + nudge) / n, 0.0, 1.0));
}
// texCoord of two edges of one axis, both divisions at once where the processor has SSE2.
inline void texCoords(double k0, double k1, int n, double nudge0, double nudge1, float& c0, float& c1) {
#if defined(__SSE2__)
  if (n <= 0) {
    c0 = c1 = 0;
    return;
  }
  // max and min return their second operand for a NaN, as std::clamp returns the value.
  __m128d q = _mm_div_pd(_mm_add_pd(_mm_set_pd(k1, k0), _mm_set_pd(nudge1, nudge0)), _mm_set1_pd(n));
  q = _mm_min_pd(_mm_set1_pd(1.0), _mm_max_pd(_mm_setzero_pd(), q));
  alignas(16) float out[4];
  _mm_store_ps(out, _mm_cvtpd_ps(q));
  c0 = out[0], c1 = out[1];
#else
  c0 = texCoord(k0, n, nudge0), c1 = texCoord(k1, n, nudge1);
#endif
}
constexpr double kSliver = 1.0 / 64;

// The software renderer truncates texel coordinates. A blit (an upright quad whose p0-p2 diagonal
// runs from top left to bottom right) takes its source rectangle from the top-left corner and the
// far corner: the first moves up, the far one away from it (farLeads: p2 lies before p0).
// Triangles move every coordinate up, and their far texel edge one texel on, as SDL takes it one
// texel short.
struct Nudges {
  double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
};
inline Nudges softwareNudges(bool blit, bool farLeads) {
  Nudges n;
  n.u0 = n.v0 = blit && farLeads ? -kSliver : kSliver;
  n.u1 = n.v1 = blit ? kSliver : 1 + kSliver;
  return n;
}

// Appends the quad p0..p3, already placed and culled, showing texels su0..su1 by sv0..sv1 of a
// texture tw by th (0 by 0: no texture). upright: its edges run along the axes; split: it goes to
// SDL as two triangles with an empty one between them.
inline void emitQuad(const SDL_FPoint* p, SDL_Color col, double su0, double sv0, double su1, double sv1, int tw,
                     int th, bool upright, bool split) {
  Nudges n;
  if (st.software && tw > 0)
    n = softwareNudges(upright && !split && (p[2].x - p[0].x) * (p[2].y - p[0].y) > 0, p[2].x < p[0].x);
  float u0, u1, v0, v1;
  texCoords(su0, su1, tw, n.u0, n.u1, u0, u1);
  texCoords(sv0, sv1, th, n.v0, n.v1, v0, v1);
  const int base = static_cast<int>(st.verts.size());
  SDL_Vertex* v = st.verts.append(4);
  v[0] = {p[0], col, {u0, v0}};
  v[1] = {p[1], col, {u1, v0}};
  v[2] = {p[2], col, {u1, v1}};
  v[3] = {p[3], col, {u0, v1}};
  if (split) {
    int* i = st.index.append(9);
    i[0] = base, i[1] = base + 1, i[2] = base + 2, i[3] = i[4] = i[5] = i[6] = base;
    i[7] = base + 2, i[8] = base + 3;
  } else {
    int* i = st.index.append(6);
    i[0] = base, i[1] = base + 1, i[2] = base + 2, i[3] = base, i[4] = base + 2, i[5] = base + 3;
  }
  ++st.stats.quads;
}

// A quad of corners p0..p3 showing texels su0..su1 by sv0..sv1 of a texture tw by th (0 by 0: no
// texture).
void quad(const SDL_FPoint* corners, SDL_Color col, double su0, double sv0, double su1, double sv1, int tw = 0,
          int th = 0) {
  SDL_FPoint p[4] = {corners[0], corners[1], corners[2], corners[3]};
  // Upright quads get whole-pixel edges, each edge rounded once, so that the quads of a tile grid
  // meet without a gap or an overlap at any position and scale, in every renderer.
  const bool along = near(p[0].y, p[1].y) && near(p[3].y, p[2].y) && near(p[0].x, p[3].x) && near(p[1].x, p[2].x);
  const bool across = near(p[0].x, p[1].x) && near(p[3].x, p[2].x) && near(p[0].y, p[3].y) && near(p[1].y, p[2].y);
  if (along) {
    const float x0 = pixelEdge(p[0].x), x1 = pixelEdge(p[1].x), y0 = pixelEdge(p[0].y), y1 = pixelEdge(p[3].y);
    if (x0 == x1 || y0 == y1) return;
    p[0] = {x0, y0}, p[1] = {x1, y0}, p[2] = {x1, y1}, p[3] = {x0, y1};
  } else if (across) {
    const float x0 = pixelEdge(p[0].x), x1 = pixelEdge(p[3].x), y0 = pixelEdge(p[0].y), y1 = pixelEdge(p[1].y);
    if (x0 == x1 || y0 == y1) return;
    p[0] = {x0, y0}, p[1] = {x0, y1}, p[2] = {x1, y1}, p[3] = {x1, y0};
  }
  if (offscreen(p, 4)) return;
  // SDL's software renderer turns two triangles that form an upright rectangle into a blit, which
  // can mirror but not transpose: a quad whose texture runs across gets an empty triangle between its
  // two halves, so that SDL draws them as triangles.
  const float ex = p[1].x - p[0].x, ey = p[1].y - p[0].y, fx = p[3].x - p[0].x, fy = p[3].y - p[0].y;
  const bool split = ex * fy - ey * fx < 0 && std::fabs(ex) < std::fabs(ey);
  emitQuad(p, col, su0, sv0, su1, sv1, tw, th, along || across, split);
}

#if defined(__SSE2__)
// pixelEdge of two values below 1e7 in size, in the low half: below 1e7 the floor goes through an
// int32 (truncate, then one less where that rose above).
inline __m128 pixelEdges(__m128d v) {
  const __m128d d = _mm_add_pd(v, _mm_set1_pd(0.5));
  const __m128d t = _mm_cvtepi32_pd(_mm_cvttpd_epi32(d));
  return _mm_cvtpd_ps(_mm_sub_pd(t, _mm_and_pd(_mm_cmpgt_pd(t, d), _mm_set1_pd(1.0))));
}
#endif

// The device edges of the box (lx0, ly0)-(lx1, ly1) under the upright transform x -> a * x + tx,
// y -> d * y + ty, as quad() makes them for such a box, or false when quad() would draw nothing:
// empty once rounded, outside the view, or with a corner that is not finite or lies far beyond any
// window (a float below 1e7 keeps its rounded edge below 1e7, as floats from 2^23 on are whole).
// All four edges at once where the processor has SSE2.
inline bool uprightEdges(double a, double tx, double d, double ty, double lx0, double ly0, double lx1, double ly1,
                         const View& view, float& x0, float& y0, float& x1, float& y1) {
#if defined(__SSE2__)
  const __m128 fx = _mm_cvtpd_ps(_mm_add_pd(_mm_mul_pd(_mm_set1_pd(a), _mm_set_pd(lx1, lx0)), _mm_set1_pd(tx)));
  const __m128 fy = _mm_cvtpd_ps(_mm_add_pd(_mm_mul_pd(_mm_set1_pd(d), _mm_set_pd(ly1, ly0)), _mm_set1_pd(ty)));
  const __m128 f = _mm_movelh_ps(fx, fy);  // x0 x1 y0 y1
  const __m128 size = _mm_and_ps(f, _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff)));
  if (_mm_movemask_ps(_mm_cmplt_ps(size, _mm_set1_ps(1e7f))) != 15) return false;  // NaN fails too
  const __m128 e = _mm_movelh_ps(pixelEdges(_mm_cvtps_pd(f)), pixelEdges(_mm_cvtps_pd(_mm_movehl_ps(f, f))));
  const __m128 other = _mm_shuffle_ps(e, e, _MM_SHUFFLE(2, 3, 0, 1));  // x1 x0 y1 y0
  if (_mm_movemask_ps(_mm_cmpeq_ps(e, other)) != 0) return false;
  const __m128 before = _mm_cmplt_ps(_mm_max_ps(e, other), _mm_set_ps(view.y0, view.y0, view.x0, view.x0));
  const __m128 after = _mm_cmpgt_ps(_mm_min_ps(e, other), _mm_set_ps(view.y1, view.y1, view.x1, view.x1));
  if (_mm_movemask_ps(_mm_or_ps(before, after)) != 0) return false;
  x0 = _mm_cvtss_f32(e);
  x1 = _mm_cvtss_f32(_mm_shuffle_ps(e, e, 1));
  y0 = _mm_cvtss_f32(_mm_shuffle_ps(e, e, 2));
  y1 = _mm_cvtss_f32(_mm_shuffle_ps(e, e, 3));
  return true;
#else
  x0 = static_cast<float>(a * lx0 + tx), x1 = static_cast<float>(a * lx1 + tx);
  y0 = static_cast<float>(d * ly0 + ty), y1 = static_cast<float>(d * ly1 + ty);
  for (float v : {x0, x1, y0, y1})
    if (!(std::fabs(v) < 1e7f)) return false;
  x0 = pixelEdge(x0), x1 = pixelEdge(x1), y0 = pixelEdge(y0), y1 = pixelEdge(y1);
  if (x0 == x1 || y0 == y1) return false;
  return !(std::max(x0, x1) < view.x0 || std::max(y0, y1) < view.y0 || std::min(x0, x1) > view.x1 ||
           std::min(y0, y1) > view.y1);
#endif
}

// Writes the quad of edges x0, y0, x1, y1 (from uprightEdges) showing texels src of a texture tw by
// th as four vertices at v, numbered from base, and six indices at idx: emitQuad's upright quad.
inline void writeUpright(SDL_Vertex* v, int* idx, int base, float x0, float y0, float x1, float y1, SDL_Color col,
                         const FrameRect& src, int tw, int th, bool software) {
  Nudges n;
  if (software && tw > 0) n = softwareNudges((x1 - x0) * (y1 - y0) > 0, x1 < x0);
  float u0, u1, v0, v1;
  texCoords(src.x, src.x + src.width, tw, n.u0, n.u1, u0, u1);
  texCoords(src.y, src.y + src.height, th, n.v0, n.v1, v0, v1);
  v[0] = {{x0, y0}, col, {u0, v0}};
  v[1] = {{x1, y0}, col, {u1, v0}};
  v[2] = {{x1, y1}, col, {u1, v1}};
  v[3] = {{x0, y1}, col, {u0, v1}};
  idx[0] = base, idx[1] = base + 1, idx[2] = base + 2, idx[3] = base, idx[4] = base + 2, idx[5] = base + 3;
}

// The quad of quad() for the box (lx0, ly0)-(lx1, ly1) under an upright transform m, without its
// tests of the shape.
inline void uprightQuad(const Affine& m, double lx0, double ly0, double lx1, double ly1, SDL_Color col,
                        const FrameRect& src, int tw, int th) {
  float x0, y0, x1, y1;
  if (!uprightEdges(m.a, m.tx, m.d, m.ty, lx0, ly0, lx1, ly1, st.view, x0, y0, x1, y1)) return;
  const int base = static_cast<int>(st.verts.size());
  writeUpright(st.verts.append(4), st.index.append(6), base, x0, y0, x1, y1, col, src, tw, th, st.software);
  ++st.stats.quads;
}

void solidQuad(const SDL_FPoint* p, SDL_Color col) {
  useTexture(nullptr);
  quad(p, col, 0, 0, 0, 0);
}

void boxQuad(const Affine& m, double x0, double y0, double x1, double y1, SDL_Color col) {
  SDL_FPoint p[4] = {pt(m, x0, y0), pt(m, x1, y0), pt(m, x1, y1), pt(m, x0, y1)};
  solidQuad(p, col);
}

void texturedBox(const Affine& m, const std::shared_ptr<Texture>& tex, const FrameRect& src, double x0, double y0,
                 double x1, double y1, SDL_Color col) {
  if (!tex || src.width <= 0 || src.height <= 0 || x1 <= x0 || y1 <= y0) return;
  // Runs of quads share a texture: its SDL texture is looked up once per run.
  if (tex != st.lastTexture) {
    st.lastTexture = tex;
    st.lastSdlTexture = sdlTexture(*tex);
  }
  SDL_Texture* t = st.lastSdlTexture;
  if (!t) return;
  useTexture(t);
  // Most of a frame is unrotated: its corners are those of pt() with the zero terms left out.
  if (m.b == 0 && m.c == 0) {
    uprightQuad(m, x0, y0, x1, y1, col, src, tex->sdlW, tex->sdlH);
    return;
  }
  SDL_FPoint p[4] = {pt(m, x0, y0), pt(m, x1, y0), pt(m, x1, y1), pt(m, x0, y1)};
  quad(p, col, src.x, src.y, src.x + src.width, src.y + src.height, tex->sdlW, tex->sdlH);
}

// Filled convex fan over an outline in pixels.
void fillFan(const std::vector<SDL_FPoint>& outline, SDL_Color col) {
  const int n = static_cast<int>(outline.size());
  if (n < 3 || offscreen(outline.data(), n)) return;
  useTexture(nullptr);
  int base = static_cast<int>(st.verts.size());
  for (const SDL_FPoint& p : outline) st.verts.push_back({p, col, {0, 0}});
  int* idx = st.index.append(3 * static_cast<std::size_t>(n - 2));
  for (int i = 1; i + 1 < n; ++i, idx += 3) idx[0] = base, idx[1] = base + i, idx[2] = base + i + 1;
}

// A thick polyline of local points, width in local units.
void strokeLocal(const Affine& m, const Point* pts, int n, bool closed, double width, SDL_Color col) {
  if (n < 2 || !(width > 0)) return;
  int segs = closed ? n : n - 1;
  for (int i = 0; i < segs; ++i) {
    const Point& a = pts[i];
    const Point& b = pts[(i + 1) % n];
    double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
    if (len <= 0) continue;
    double nx = -dy / len * width / 2, ny = dx / len * width / 2;
    // Extend each end by half the width so corners close.
    double ex = dx / len * width / 2, ey = dy / len * width / 2;
    SDL_FPoint p[4] = {pt(m, a.x - ex + nx, a.y - ey + ny), pt(m, b.x + ex + nx, b.y + ey + ny),
                       pt(m, b.x + ex - nx, b.y + ey - ny), pt(m, a.x - ex - nx, a.y - ey - ny)};
    solidQuad(p, col);
  }
}

// The outline of a rounded box, in local units, into `out`.
void roundedOutline(std::vector<Point>& out, double x0, double y0, double w, double h, double r) {
  out.clear();
  r = std::clamp(r, 0.0, std::min(w, h) / 2);
  const int steps = r > 0 ? 6 : 0;
  const double cx[4] = {x0 + w - r, x0 + w - r, x0 + r, x0 + r};
  const double cy[4] = {y0 + r, y0 + h - r, y0 + h - r, y0 + r};
  const double startDeg[4] = {-90, 0, 90, 180};
  for (int c = 0; c < 4; ++c)
    for (int s = 0; s <= steps; ++s) {
      double a = (startDeg[c] + 90.0 * (steps ? double(s) / steps : 0)) * std::numbers::pi / 180;
      out.push_back({cx[c] + r * std::cos(a), cy[c] + r * std::sin(a)});
    }
}

// n points of a circle, in local units, into `out`.
void ellipseOutline(std::vector<Point>& out, double cx, double cy, double r, int n) {
  out.clear();
  for (int i = 0; i < n; ++i) {
    double a = 2 * std::numbers::pi * i / n;
    out.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
}

// Fills a convex outline of local points under m; `device` is room for it in pixels.
void fillLocalOutline(const Affine& m, const std::vector<Point>& local, std::vector<SDL_FPoint>& device,
                      SDL_Color col) {
  device.clear();
  for (const Point& p : local) device.push_back(pt(m, p.x, p.y));
  fillFan(device, col);
}

void drawObject(const DisplayObject& o, const Affine& parent, double parentAlpha);
void drawChildren(const std::vector<DisplayObjectPtr>& kids, const Affine& m, double alpha);

constexpr std::size_t kPrefetchAhead = 8;
// The cache lines of an object that the walk reads: an image's fields from x to its source
// rectangle, 200 bytes from a 16-byte boundary, so four lines.
inline void prefetchObject(const DisplayObject* o) {
  const char* p = reinterpret_cast<const char*>(&o->x);
  for (int line = 0; line < 4; ++line) __builtin_prefetch(p + line * 64);
}

void drawClipped(const Group& g, const Affine& m, double alpha) {
  const Bounds& c = *g.clip;
  SDL_FPoint p[4] = {pt(m, c.xMin, c.yMin), pt(m, c.xMax, c.yMin), pt(m, c.xMax, c.yMax), pt(m, c.xMin, c.yMax)};
  float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
  for (const auto& q : p) x0 = std::min(x0, q.x), x1 = std::max(x1, q.x), y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
  SDL_Rect r{static_cast<int>(std::floor(x0)), static_cast<int>(std::floor(y0)), 0, 0};
  r.w = std::max(0, static_cast<int>(std::ceil(x1)) - r.x);
  r.h = std::max(0, static_cast<int>(std::ceil(y1)) - r.y);
  const SDL_Rect outer = st.clip;
  if (outer.w >= 0 && !SDL_IntersectRect(&outer, &r, &r)) r.w = r.h = 0;
  if (c.empty || r.w <= 0 || r.h <= 0) return;
  flush();
  st.clip = r;
  SDL_RenderSetClipRect(currentRenderer(), &r);
  drawChildren(g.children(), m, alpha);
  flush();
  st.clip = outer;
  SDL_RenderSetClipRect(currentRenderer(), outer.w >= 0 ? &outer : nullptr);
}

// An object's alpha as drawn: its own, clamped to 0..1 (1 when not a number), times its parent's.
inline double drawnAlpha(const DisplayObject& o, double parentAlpha) {
  return parentAlpha * std::clamp(std::isfinite(o.alpha) ? o.alpha : 1.0, 0.0, 1.0);
}

// What every object's draw begins with: false when it shows nothing; else its transform and alpha.
inline bool enterObject(const DisplayObject& o, const Affine& parent, double parentAlpha, Affine& m, double& alpha) {
  if (!o.visible) return false;
  alpha = drawnAlpha(o, parentAlpha);
  if (alpha <= 0) return false;
  m = parent * o.localTransform();
  ++st.stats.objects;
  return true;
}

// An image drawn on its own, where a run of images (drawChildren) does not take it.
inline void drawImage(const Image& img, const Affine& parent, double parentAlpha) {
  Affine m;
  double alpha;
  if (!enterObject(img, parent, parentAlpha, m, alpha)) return;
  const double w = img.BoxObject::width(), h = img.BoxObject::height();
  const double x0 = -img.anchorX * w, y0 = -img.anchorY * h;
  texturedBox(m, img.texture(), img.sourceRect(), x0, y0, x0 + w, y0 + h, toSdl(img.fill, alpha));
}

// A group's children. Images, most of a frame, go in runs that hold the vertex lists, the view
// and the texture in locals while they draw as drawImage draws them: unrotated, upright and in the
// texture of the batch. Any other child ends the run and is drawn on its own.
void drawChildren(const std::vector<DisplayObjectPtr>& kids, const Affine& m, double alpha) {
  // A run needs an upright transform into the group.
  if (!(m.b == 0 && m.c == 0 && std::isfinite(m.a) && std::isfinite(m.d))) {
    for (const auto& c : kids) drawObject(*c, m, alpha);
    return;
  }
  const std::size_t n = kids.size();
  std::size_t i = 0;
  while (i < n) {
    const View view = st.view;
    const bool software = st.software;
    // The run draws in the texture of the batch.
    const Texture* const tex = st.lastTexture.get();
    const bool batched = tex && st.lastSdlTexture && st.lastSdlTexture == st.batchTex;
    const int tw = tex ? tex->sdlW : 0, th = tex ? tex->sdlH : 0;
    st.verts.reserve(4 * (n - i));  // at most one quad a child
    st.index.reserve(6 * (n - i));
    SDL_Vertex* const verts = st.verts.data();
    int* const index = st.index.data();
    const std::size_t ni0 = st.index.size();
    std::size_t nv = st.verts.size(), ni = ni0;
    int objects = 0;
    for (; i < n; ++i) {
      // The objects of a long list lie apart in memory: ask for a few ahead.
      if (i + kPrefetchAhead < n) prefetchObject(kids[i + kPrefetchAhead].get());
      const DisplayObject& c = *kids[i];
      if (c.kind() != Kind::Image) break;
      const auto& img = static_cast<const Image&>(c);
      if (!img.visible) continue;
      const double a = drawnAlpha(img, alpha);
      if (a <= 0) continue;
      if (!batched || img.rotation != 0 || img.texture().get() != tex) break;
      // m * localTransform(), upright with these entries but for the sign of a zero, which the
      // rounding to pixels drops; a position or scale that is not finite culls the quad in both.
      const double ca = m.a * img.xScale, cd = m.d * img.yScale;
      const double ctx = m.a * img.x + m.tx, cty = m.d * img.y + m.ty;
      ++objects;
      const FrameRect& src = img.sourceRect();
      const double w = img.BoxObject::width(), h = img.BoxObject::height();
      const double x0 = -img.anchorX * w, y0 = -img.anchorY * h, x1 = x0 + w, y1 = y0 + h;
      if (src.width <= 0 || src.height <= 0 || x1 <= x0 || y1 <= y0) continue;
      float ex0, ey0, ex1, ey1;
      if (!uprightEdges(ca, ctx, cd, cty, x0, y0, x1, y1, view, ex0, ey0, ex1, ey1)) continue;
      writeUpright(verts + nv, index + ni, static_cast<int>(nv), ex0, ey0, ex1, ey1, toSdl(img.fill, a), src, tw, th,
                   software);
      nv += 4;
      ni += 6;
    }
    st.verts.resize(nv);
    st.index.resize(ni);
    st.stats.objects += objects;
    st.stats.quads += static_cast<int>((ni - ni0) / 6);
    if (i < n) drawObject(*kids[i++], m, alpha);
  }
}

void drawObject(const DisplayObject& o, const Affine& parent, double parentAlpha) {
  if (o.kind() == Kind::Image) {
    drawImage(static_cast<const Image&>(o), parent, parentAlpha);
    return;
  }
  Affine m;
  double alpha;
  if (!enterObject(o, parent, parentAlpha, m, alpha)) return;
  const Kind kind = o.kind();
  const bool box = kind != Kind::Group;  // a group's size walks its children: not needed here
  // Sprites give their size without a virtual call.
  const bool plainBox = kind == Kind::Sprite;
  const auto* b = plainBox ? static_cast<const BoxObject*>(&o) : nullptr;
  const double w = b ? b->BoxObject::width() : box ? o.width() : 0;
  const double h = b ? b->BoxObject::height() : box ? o.height() : 0;
  const double x0 = -o.anchorX * w, y0 = -o.anchorY * h;
  switch (o.kind()) {
    case Kind::Group: {
      auto& g = static_cast<const Group&>(o);
      if (g.clip) {
        drawClipped(g, m, alpha);
        return;
      }
      drawChildren(g.children(), m, alpha);
      return;
    }
    case Kind::Image:
      return;  // drawImage above
    case Kind::Sprite: {
      auto& s = static_cast<const Sprite&>(o);
      int f = s.sheetFrame();
      if (f > 0 && s.sheet())
        texturedBox(m, s.sheet()->texture(), s.sheet()->pixelFrame(f), x0, y0, x0 + w, y0 + h,
                    toSdl(o.fill, alpha));
      return;
    }
    case Kind::Text: {
      auto& t = static_cast<const Text&>(o);
      double scale = st.metrics.scale;
      auto tex = t.texture(scale);
      if (!tex) return;
      double tw = tex->w / scale, th = tex->h / scale;
      double left = x0;
      if (t.boxWidth() > 0) {
        if (t.align == TextAlign::Center) left += (w - tw) / 2;
        if (t.align == TextAlign::Right) left += w - tw;
      }
      double shownH = std::min(th, h > 0 ? h : th);
      FrameRect src{0, 0, double(tex->w), shownH * scale};
      Affine mt = m;
      if (m.b == 0 && m.c == 0 && m.a > 0 && m.d > 0) {
        // Unrotated text lands on whole pixels so its glyphs stay crisp.
        Point p0 = m.apply(left, y0);
        mt.tx += std::round(p0.x) - p0.x;
        mt.ty += std::round(p0.y) - p0.y;
      }
      texturedBox(mt, tex, src, left, y0, left + tw, y0 + shownH, toSdl(o.fill, alpha));
      return;
    }
    case Kind::Rect: {
      if (o.fill.a > 0) boxQuad(m, x0, y0, x0 + w, y0 + h, toSdl(o.fill, alpha));
      double sw = o.strokeWidth;
      if (sw > 0 && o.stroke.a > 0) {
        SDL_Color c = toSdl(o.stroke, alpha);
        double hs = sw / 2;
        boxQuad(m, x0 - hs, y0 - hs, x0 + w + hs, y0 + hs, c);
        boxQuad(m, x0 - hs, y0 + h - hs, x0 + w + hs, y0 + h + hs, c);
        boxQuad(m, x0 - hs, y0 + hs, x0 + hs, y0 + h - hs, c);
        boxQuad(m, x0 + w - hs, y0 + hs, x0 + w + hs, y0 + h - hs, c);
      }
      return;
    }
    case Kind::RoundedRect: {
      auto& r = static_cast<const RoundedRect&>(o);
      roundedOutline(st.localOutline, x0, y0, w, h, r.radius);
      if (o.fill.a > 0) fillLocalOutline(m, st.localOutline, st.outline, toSdl(o.fill, alpha));
      if (o.strokeWidth > 0 && o.stroke.a > 0)
        strokeLocal(m, st.localOutline.data(), static_cast<int>(st.localOutline.size()), true, o.strokeWidth,
                    toSdl(o.stroke, alpha));
      return;
    }
    case Kind::Circle: {
      double r = w / 2;
      const double px = r * std::hypot(m.a, m.b);
      const int n = std::isfinite(px) ? static_cast<int>(std::clamp(px, 12.0, 64.0)) : 12;
      ellipseOutline(st.localOutline, x0 + r, y0 + r, r, n);
      if (o.fill.a > 0) fillLocalOutline(m, st.localOutline, st.outline, toSdl(o.fill, alpha));
      if (o.strokeWidth > 0 && o.stroke.a > 0)
        strokeLocal(m, st.localOutline.data(), n, true, o.strokeWidth, toSdl(o.stroke, alpha));
      return;
    }
    case Kind::Line: {
      auto& l = static_cast<const Line&>(o);
      strokeLocal(m, l.points().data(), static_cast<int>(l.points().size()), false, o.strokeWidth,
                  toSdl(o.stroke, alpha));
      return;
    }
    case Kind::Polygon: {
      auto& p = static_cast<const Polygon&>(o);
      const auto& v = p.vertices();
      if (o.fill.a > 0 && p.closed) {
        const auto& tri = p.triangles();
        std::vector<SDL_FPoint>& outline = st.outline;
        outline.clear();
        for (const Point& q : v) outline.push_back(pt(m, q.x, q.y));
        if (!tri.empty() && !offscreen(outline.data(), static_cast<int>(outline.size()))) {
          useTexture(nullptr);
          SDL_Color c = toSdl(o.fill, alpha);
          int base = static_cast<int>(st.verts.size());
          for (const SDL_FPoint& q : outline) st.verts.push_back({q, c, {0, 0}});
          for (int i : tri) st.index.push_back(base + i);
        }
      }
      if (o.strokeWidth > 0 && o.stroke.a > 0)
        strokeLocal(m, v.data(), static_cast<int>(v.size()), p.closed, o.strokeWidth, toSdl(o.stroke, alpha));
      return;
    }
  }
}
}  // namespace

ScreenMetrics computeMetrics(int pw, int ph) {
  ScreenMetrics m;
  pw = std::max(pw, 1);
  ph = std::max(ph, 1);
  m.pixelWidth = pw;
  m.pixelHeight = ph;
  m.scale = std::min(pw / kContentWidth, ph / kContentHeight);
  m.originX = 0;
  m.originY = -((ph / m.scale) - kContentHeight) / 2;
  if (m.originY > 0) m.originY = 0;
  m.viewableWidth = pw / m.scale;
  m.viewableHeight = ph / m.scale;
  return m;
}

const ScreenMetrics& screenMetrics() { return st.metrics; }
void setMetrics(int pw, int ph) { st.metrics = computeMetrics(pw, ph); }

void setBackground(Color c) { st.background = c; }

SDL_Surface* targetSurface() { return st.target; }
void setTargetSurface(SDL_Surface* s, int margin) {
  st.target = s;
  st.margin = s ? margin : 0;
}
int targetMargin() { return st.margin; }

const DrawStats& drawStats() { return st.stats; }

void drawStage() {
  SDL_Renderer* r = currentRenderer();
  if (!r) return;
  st.stats = {};
  ++st.frameCount;
  SDL_RendererInfo info{};
  st.software = SDL_GetRendererInfo(r, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
  st.view.x0 = static_cast<float>(st.margin);
  st.view.y0 = static_cast<float>(st.margin);
  st.view.x1 = st.view.x0 + static_cast<float>(st.metrics.pixelWidth);
  st.view.y1 = st.view.y0 + static_cast<float>(st.metrics.pixelHeight);
  SDL_Color bg = toSdl(st.background, 1);
  SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(r, bg.r, bg.g, bg.b, 255);
  SDL_RenderClear(r);
  SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
  const double s = st.metrics.scale;
  Affine base{s, 0, 0, s, -st.metrics.originX * s + st.margin, -st.metrics.originY * s + st.margin};
  st.batchTex = nullptr;
  drawObject(*stage(), base, 1.0);
  flush();
  st.lastTexture.reset();
  st.batchTex = nullptr;
  SDL_RenderFlush(r);
}

namespace {
// A copy of the frame as drawn (headless: the target; windowed: read back after a fresh draw).
SDL_Surface* frameCopy() {
  if (st.target) return SDL_DuplicateSurface(st.target);
  SDL_Renderer* r = currentRenderer();
  if (!r) return nullptr;
  drawStage();
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, st.metrics.pixelWidth, st.metrics.pixelHeight, 32,
                                                  SDL_PIXELFORMAT_ARGB8888);
  if (!s) return nullptr;
  if (SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch) != 0) {
    SDL_FreeSurface(s);
    return nullptr;
  }
  return s;
}
}  // namespace

void dropFrameCopy() {
  if (st.readBack) SDL_FreeSurface(st.readBack);
  st.readBack = nullptr;
  st.readBackRenderer = nullptr;
}

void resetRenderer() {
  dropFrameCopy();
  st = State{};
}

std::string rendererName() {
  SDL_RendererInfo info{};
  SDL_Renderer* r = currentRenderer();
  return r && SDL_GetRendererInfo(r, &info) == 0 && info.name ? info.name : "";
}

Pixel readPixel(int px, int py) {
  SDL_Surface* s = st.target;
  if (!s && currentRenderer()) {
    if (!st.readBack || st.readBackFrame != st.frameCount || st.readBackRenderer != currentRenderer()) {
      dropFrameCopy();
      st.readBack = frameCopy();
      st.readBackFrame = st.frameCount;
      st.readBackRenderer = currentRenderer();
    }
    s = st.readBack;
  }
  if (!s || px < 0 || py < 0 || px >= s->w || py >= s->h) return {};
  Uint32 v = *reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + py * s->pitch + px * 4);
  Pixel p;
  SDL_GetRGBA(v, s->format, &p.r, &p.g, &p.b, &p.a);
  return p;
}

Pixel readContentPixel(double cx, double cy) {
  const double s = st.metrics.scale;
  return readPixel(static_cast<int>(std::floor((cx - st.metrics.originX) * s)),
                   static_cast<int>(std::floor((cy - st.metrics.originY) * s)));
}

bool saveScreenshot(const std::string& path) {
  SDL_Surface* s = frameCopy();
  if (!s) {
    print("ERROR: no frame to save to \"" + path + "\"");
    return false;
  }
  bool ok = IMG_SavePNG(s, path.c_str()) == 0;
  if (!ok) print("ERROR: cannot save \"" + path + "\": " + IMG_GetError());
  SDL_FreeSurface(s);
  return ok;
}

ImagePtr captureFrame(const GroupPtr& parent) {
  if (st.target) drawStage();
  SDL_Surface* s = frameCopy();
  if (!s) return nullptr;
  auto tex = makeTexture(s, "capture");
  if (!tex) return nullptr;
  FrameRect src{0, 0, double(tex->w), double(tex->h)};
  auto img = std::make_shared<Image>(tex, src, st.metrics.viewableWidth, st.metrics.viewableHeight);
  img->anchorX = img->anchorY = 0;
  img->x = st.metrics.originX;
  img->y = st.metrics.originY;
  (parent ? parent : stage())->insert(img);
  return img;
}

}  // namespace platform
