#include <algorithm>
#include <cmath>

#include "platform/console.hpp"
#include "platform/internal.hpp"
#include "platform/display.hpp"
#include "platform/time.hpp"

namespace platform {
namespace {
// The sprites that play and the frame's copy of that list. Every sprite made may play: both have
// room for all that live from the sprite's making on, so starting one in a frame never grows
// them. A sprite made by a listener while the copy is walked leaves the copy to grow before the
// next walk.
struct Playing {
  std::vector<Sprite*> list;
  std::vector<std::shared_ptr<DisplayObject>> copy;
  std::size_t live = 0;  // sprites that exist
  bool walking = false;  // the copy is being walked
};
// Never destroyed: sprites held by other statics may go after it would.
Playing& playing() {
  static auto* p = new Playing;
  return *p;
}
template <class V>
void roomFor(V& v, std::size_t n) {
  if (v.capacity() < n) v.reserve(std::max(n, 2 * v.capacity()));
}
}  // namespace

// Frame ticks add up in floating point; a tiny slack keeps exact boundaries on their frame.
constexpr double kTick = 1e-6;

std::vector<int> frameRange(int start, int count) {
  std::vector<int> v;
  for (int i = 0; i < count; ++i) v.push_back(start + i);
  return v;
}

Sprite::Sprite(ImageSheetPtr sheet, std::vector<Sequence> sequences)
    : BoxObject(Kind::Sprite, 0, 0), sheet_(std::move(sheet)) {
  if (!sheet_) print("ERROR: sprite made without an image sheet");
  for (auto& s : sequences) {
    std::vector<int> kept;
    for (int f : s.frames) {
      if (sheet_ && sheet_->validFrame(f)) {
        kept.push_back(f);
      } else {
        print("WARNING: sequence \"" + s.name + "\" frame " + fmtNum(f) + " is outside the sheet (" +
              fmtNum(sheet_ ? sheet_->frameCount() : 0) + " frames) and is dropped");
      }
    }
    if (kept.empty()) {
      print("WARNING: sequence \"" + s.name + "\" has no frames and is left out");
      continue;
    }
    s.frames = std::move(kept);
    if (!std::isfinite(s.time) || s.time < 0) s.time = 0;
    if (s.loopCount < 0) s.loopCount = 0;
    sequences_.push_back(std::move(s));
  }
  if (!sequences_.empty()) seq_ = 0;
  setShown();
  Playing& p = playing();
  ++p.live;
  roomFor(p.list, p.live);
  if (!p.walking) roomFor(p.copy, p.live);
}

Sprite::~Sprite() {
  --playing().live;
  if (registered_) std::erase(playing().list, this);
}

void Sprite::setShown() {
  int f = sheetFrame();
  // A positive frame number implies a sheet, since the constructor keeps no sequence without one.
  if (f > 0) {
    FrameRect r = sheet_->frame(f);
    setWidth(r.width);
    setHeight(r.height);
  }
}

void Sprite::play() {
  if (removed() || seq_ < 0) return;
  const Sequence& s = sequences_[static_cast<std::size_t>(seq_)];
  const int n = static_cast<int>(s.frames.size());
  const double perFrame = s.time > 0 ? s.time / n : 1000.0 / frameRate();
  if (s.loopCount > 0 && elapsed_ + kTick >= perFrame * n * s.loopCount) elapsed_ = 0;  // finished: start over
  playing_ = true;
  if (!registered_) {
    playing().list.push_back(this);
    registered_ = true;
  }
}

void Sprite::pause() {
  playing_ = false;
  if (registered_) {
    std::erase(playing().list, this);
    registered_ = false;
  }
}

void Sprite::setSequence(std::string_view name) {
  for (std::size_t i = 0; i < sequences_.size(); ++i)
    if (sequences_[i].name == name) {
      seq_ = static_cast<int>(i);
      index_ = 0;
      elapsed_ = 0;
      pause();
      setShown();
      return;
    }
  print("WARNING: sprite has no sequence \"" + std::string(name) + "\"");
}

void Sprite::setFrame(int index) {
  int n = numFrames();
  if (n == 0) return;
  if (index < 1 || index > n) {
    print("WARNING: sprite frame " + fmtNum(index) + " is outside its sequence (1 to " + fmtNum(n) + ")");
    index = std::clamp(index, 1, n);
  }
  index_ = index - 1;
  const Sequence& s = sequences_[static_cast<std::size_t>(seq_)];
  double perFrame = s.time > 0 ? s.time / n : 1000.0 / frameRate();
  // Moves the clock to the start of the chosen frame so that advance continues from there. With 4
  // frames over 800 ms, index 3 gives index_ 2 and elapsed_ 400.
  elapsed_ = index_ * perFrame;
  setShown();
}

const std::string& Sprite::sequence() const {
  static const std::string none;
  return seq_ >= 0 ? sequences_[static_cast<std::size_t>(seq_)].name : none;
}

int Sprite::numFrames() const {
  return seq_ >= 0 ? static_cast<int>(sequences_[static_cast<std::size_t>(seq_)].frames.size()) : 0;
}

int Sprite::sheetFrame() const {
  if (seq_ < 0) return 0;
  return sequences_[static_cast<std::size_t>(seq_)].frames[static_cast<std::size_t>(index_)];
}

void Sprite::advance(double dt) {
  if (!playing_ || removed() || seq_ < 0) return;
  const Sequence& s = sequences_[static_cast<std::size_t>(seq_)];
  const int n = static_cast<int>(s.frames.size());
  const double perFrame = s.time > 0 ? s.time / n : 1000.0 / frameRate();
  const double pass = perFrame * n;
  elapsed_ += dt;
  if (s.loopCount > 0 && elapsed_ + kTick >= pass * s.loopCount) {
    index_ = n - 1;
    setShown();
    // Pausing comes before the event, so a handler that calls play registers the sprite again and
    // is not undone afterwards. elapsed_ stays past the end, which makes that play start over.
    pause();
    Event e("sprite");
    e.phase = "ended";
    e.setText("sequence", s.name);
    dispatchEvent(e);
    return;
  }
  // Endless sequences drop whole passes to keep elapsed_ small: 810 ms in an 800 ms pass becomes
  // 10. The max stops the subtracted slack from leaving a negative time.
  if (s.loopCount == 0 && elapsed_ + kTick >= pass) elapsed_ = std::max(0.0, std::fmod(elapsed_ + kTick, pass) - kTick);
  // At 450 ms with 200 ms per frame the index is 2. The fmod also folds later passes of a counted
  // loop back onto the first, and the clamp below catches rounding at the edges.
  int idx = static_cast<int>(std::floor(std::fmod(elapsed_ + kTick, pass) / perFrame));
  index_ = std::clamp(idx, 0, n - 1);
  setShown();
}

void runSprites(double dt) {
  Playing& p = playing();
  auto& list = p.copy;
  list.clear();
  roomFor(list, p.live);
  for (Sprite* s : p.list) list.push_back(s->shared_from_this());
  p.walking = true;
  for (auto& s : list) static_cast<Sprite*>(s.get())->advance(dt);
  p.walking = false;
  list.clear();
}

}  // namespace platform
