/*
 * Opens SDL_ttf fonts on demand, measures text with them and renders text into textures. A face
 * name goes through resolveFont() to a file, and font() keeps one open handle per file and pixel
 * size, which measureText() and the Text methods share. Text works lazily: a setter drops the
 * texture and the measurement, and a later texture(), width() or height() call makes again what it
 * needs. Measuring is done in pixels at the window's scale and divided by that scale before a size
 * is handed out.
 */
#include <SDL_ttf.h>

#include <cmath>
#include <map>

#include "platform/console.hpp"
#include "platform/display.hpp"
#include "platform/internal.hpp"
#include "platform/renderer.hpp"
#include "platform/system.hpp"

namespace platform {
namespace {
// The fonts open by file and pixel size, the game's resolver and whether the last resort failed.
struct State {
  FontResolver resolver;
  std::map<std::pair<std::string, int>, TTF_Font*> fonts;
  bool warnedFont = false;
};
State st;

const char* kDefaultFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

bool ttfReady() {
  if (TTF_WasInit()) return true;
  if (TTF_Init() != 0) {
    print(std::string("ERROR: cannot start SDL_ttf: ") + TTF_GetError());
    return false;
  }
  return true;
}

// The handle belongs to st.fonts: callers must not close it or keep it past releaseFonts(). Null
// when SDL_ttf cannot start or when neither the face's file nor the default opens.
TTF_Font* font(std::string_view face, double pixelSize) {
  if (!ttfReady()) return nullptr;
  // Clamped before rounding, so a huge size cannot overflow the int: 13.5 gives 14, 0.2 gives 1
  // and 5000 gives 1000.
  const int px = std::isfinite(pixelSize) ? static_cast<int>(std::lround(std::clamp(pixelSize, 1.0, 1000.0))) : 12;
  std::string path = resolveFont(face);
  auto key = std::make_pair(path, px);
  if (auto it = st.fonts.find(key); it != st.fonts.end()) return it->second;
  TTF_Font* f = TTF_OpenFont(path.c_str(), px);
  if (!f && path != kDefaultFont) {
    print("WARNING: cannot open font \"" + path + "\" for face \"" + std::string(face) + "\"; using DejaVu Sans");
    f = TTF_OpenFont(kDefaultFont, px);
  }
  if (!f) {
    if (!st.warnedFont) print(std::string("ERROR: no font can be opened: ") + TTF_GetError());
    st.warnedFont = true;
    return nullptr;
  }
  // The key holds the requested path even when the default font was opened in its place, so the
  // warning above comes once per path and size, not at each use.
  st.fonts.emplace(key, f);
  return f;
}

double currentScale() {
  double s = screenMetrics().scale;
  return s > 0 && std::isfinite(s) ? s : 1;
}

double safeSize(double size) { return std::isfinite(size) && size > 0 ? size : 12; }
}  // namespace

void releaseFonts() {
  // SDL_ttf must still be running here, as fonts may not be closed after TTF_Quit.
  for (auto& [k, f] : st.fonts) TTF_CloseFont(f);
  st.fonts.clear();
}

void resetFonts() {
  releaseFonts();
  st.resolver = nullptr;
  st.warnedFont = false;
}

void setFontResolver(FontResolver r) { st.resolver = std::move(r); }

// An empty answer from the resolver passes the face on to fontFileFor(); the result itself is
// never empty.
std::string resolveFont(std::string_view face) {
  if (st.resolver) {
    std::string p = st.resolver(face);
    if (!p.empty()) return p;
  }
  std::string file = fontFileFor(face);
  return file.empty() ? kDefaultFont : file;
}

Point measureText(std::string_view text, std::string_view face, double size) {
  double scale = currentScale();
  TTF_Font* f = font(face, safeSize(size) * scale);
  if (!f) return {0, 0};
  int w = 0, h = 0;
  std::string s(text);
  // Empty text keeps width 0 but still gets the font's line height below.
  if (!s.empty()) TTF_SizeUTF8(f, s.c_str(), &w, &h);
  h = TTF_FontHeight(f);
  return {w / scale, h / scale};
}

// ---- Text -------------------------------------------------------------------------------------

Text::Text(std::string text, std::string face, double size, double boxWidth, double boxHeight)
    : DisplayObject(Kind::Text), text_(std::move(text)), face_(std::move(face)), size_(safeSize(size)),
      boxW_(std::isfinite(boxWidth) && boxWidth > 0 ? boxWidth : 0),
      boxH_(std::isfinite(boxHeight) && boxHeight > 0 ? boxHeight : 0) {}

void Text::setText(std::string text) {
  if (text == text_) return;
  text_ = std::move(text);
  measured_ = false;
  tex_.reset();
}

void Text::setFont(std::string face, double size) {
  face_ = std::move(face);
  size_ = safeSize(size);
  measured_ = false;
  tex_.reset();
}

std::shared_ptr<Texture> Text::texture(double scale) const {
  if (tex_ && texScale_ == scale && texAlign_ == align) return tex_;
  tex_.reset();
  // measure() takes its numbers from this texture, so a render at another scale or alignment makes
  // them stale.
  measured_ = false;
  texScale_ = scale;
  texAlign_ = align;
  TTF_Font* f = font(face_, size_ * scale);
  if (!f || text_.empty()) return nullptr;
  SDL_Color white{255, 255, 255, 255};
  SDL_Surface* s = nullptr;
  if (boxW_ > 0) {
    // The handle is shared by all texts of this file and size, so the alignment is set again
    // before each wrapped render.
    TTF_SetFontWrappedAlign(f, align == TextAlign::Center  ? TTF_WRAPPED_ALIGN_CENTER
                               : align == TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                           : TTF_WRAPPED_ALIGN_LEFT);
    s = TTF_RenderUTF8_Blended_Wrapped(f, text_.c_str(), white,
                                       static_cast<Uint32>(std::clamp(std::floor(boxW_ * scale), 1.0, 65535.0)));
  } else {
    s = TTF_RenderUTF8_Blended(f, text_.c_str(), white);
  }
  if (!s) {
    print(std::string("WARNING: text cannot be rendered: ") + TTF_GetError());
    return nullptr;
  }
  tex_ = makeTexture(s, "text:" + text_);
  return tex_;
}

void Text::measure() const {
  const double scale = currentScale();
  // Glyph widths do not scale linearly: a new window scale measures again.
  if (measured_ && measuredScale_ == scale) return;
  auto t = texture(scale);
  if (t) {
    measuredW_ = t->w / scale;
    measuredH_ = t->h / scale;
  } else {
    // Empty text is 0 wide but one line high; without a font both are 0.
    measuredW_ = 0;
    TTF_Font* f = font(face_, size_ * scale);
    measuredH_ = f ? TTF_FontHeight(f) / scale : 0;
  }
  measured_ = true;
  measuredScale_ = scale;
}

double Text::width() const {
  if (boxW_ > 0) return boxW_;
  measure();
  return measuredW_;
}

double Text::height() const {
  if (boxH_ > 0) return boxH_;
  measure();
  return measuredH_;
}

}  // namespace platform
