/*
 * Both newImageSheet overloads load a texture, settle the sheet's content size and build a list of
 * frame rectangles in content units, which the resulting ImageSheet keeps beside its
 * pixels-per-unit factors. Callers number frames from 1, and pixelFrame scales whatever frame
 * returns, so the range check sits in one place. Either overload gives null when the texture does
 * not load.
 */
#include "platform/sheet.hpp"

#include <cmath>

#include "platform/console.hpp"
#include "platform/internal.hpp"

namespace platform {

ImageSheet::ImageSheet(std::string path, std::shared_ptr<Texture> tex, std::vector<FrameRect> frames, double sx,
                       double sy)
    : path_(std::move(path)), texture_(std::move(tex)), frames_(std::move(frames)), scaleX_(sx), scaleY_(sy) {}

FrameRect ImageSheet::frame(int f) const {
  if (!validFrame(f)) return {};
  return frames_[static_cast<std::size_t>(f - 1)];
}

FrameRect ImageSheet::pixelFrame(int f) const {
  FrameRect r = frame(f);
  return {r.x * scaleX_, r.y * scaleY_, r.width * scaleX_, r.height * scaleY_};
}

namespace {
bool positive(double v) { return std::isfinite(v) && v > 0; }

struct Scale {
  double sx = 1, sy = 1, cw = 0, ch = 0;
};
Scale contentScale(const Texture& t, double cw, double ch) {
  Scale s;
  // Each axis falls back to the pixel size on its own, which makes its factor 1. A 200 pixel wide
  // image with a content width of 100 gets sx = 2.
  s.cw = positive(cw) ? cw : t.w;
  s.ch = positive(ch) ? ch : t.h;
  s.sx = t.w / s.cw;
  s.sy = t.h / s.ch;
  return s;
}
}  // namespace

ImageSheetPtr newImageSheet(std::string_view path, const UniformSheetOptions& o) {
  if (!positive(o.frameWidth) || !positive(o.frameHeight)) {
    print("ERROR: image sheet \"" + std::string(path) + "\" needs a frame width and height above 0");
    return nullptr;
  }
  auto tex = loadTexture(path);
  if (!tex) return nullptr;
  Scale s = contentScale(*tex, o.sheetContentWidth, o.sheetContentHeight);
  double border = std::isfinite(o.border) && o.border > 0 ? o.border : 0;
  double stepX = o.frameWidth + 2 * border, stepY = o.frameHeight + 2 * border;
  // The slack saves a last column that rounding would put just short of fitting. With cw 100,
  // frame width 30 and border 1, the step is 32 and 3 columns fit.
  long cols = static_cast<long>(std::floor((s.cw + 1e-9) / stepX));
  long rows = static_cast<long>(std::floor((s.ch + 1e-9) / stepY));
  long fit = cols * rows;
  long count = o.numFrames > 0 ? o.numFrames : fit;
  if (count > fit) {
    print("WARNING: image sheet \"" + std::string(path) + "\" holds " + fmtNum(double(fit)) + " frames, not " +
          fmtNum(o.numFrames));
    count = fit;
  }
  std::vector<FrameRect> frames;
  frames.reserve(static_cast<std::size_t>(count));
  for (long i = 0; i < count; ++i) {
    // Row-major: with 3 columns, i = 4 lands in column 1, row 1. When nothing fits, count is 0 as
    // well, so the division by cols is not reached.
    long c = i % cols, r = i / cols;
    frames.push_back({c * stepX + border, r * stepY + border, o.frameWidth, o.frameHeight});
  }
  return std::make_shared<ImageSheet>(std::string(path), tex, std::move(frames), s.sx, s.sy);
}

ImageSheetPtr newImageSheet(std::string_view path, std::vector<FrameRect> frames, double cw, double ch) {
  auto tex = loadTexture(path);
  if (!tex) return nullptr;
  Scale s = contentScale(*tex, cw, ch);
  std::vector<FrameRect> kept;
  kept.reserve(frames.size());
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const FrameRect& f = frames[i];
    bool ok = std::isfinite(f.x) && std::isfinite(f.y) && f.x >= 0 && f.y >= 0 && positive(f.width) &&
              positive(f.height) && f.x + f.width <= s.cw + 1e-9 && f.y + f.height <= s.ch + 1e-9;
    if (!ok) {
      print("WARNING: frame " + fmtNum(double(i + 1)) + " of image sheet \"" + std::string(path) +
            "\" lies outside the image and draws nothing");
      // An empty rectangle holds the place, so the frames after it keep their numbers and
      // validFrame still accepts this one.
      kept.push_back({});
      continue;
    }
    kept.push_back(f);
  }
  return std::make_shared<ImageSheet>(std::string(path), tex, std::move(kept), s.sx, s.sy);
}

}  // namespace platform
