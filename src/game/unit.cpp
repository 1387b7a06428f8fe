// The stack: a display group for one stack of soldiers of one kind.
#include "game/unit.hpp"
#include "game/unit_inspect.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "game/font.hpp"
#include "game/saturating.hpp"
#include "game/status.hpp"
#include "game/timebar.hpp"
#include "platform/console.hpp"
#include "platform/input.hpp"
#include "platform/random.hpp"
#include "platform/time.hpp"
#include "platform/widgets.hpp"

namespace {

// A uniform whole number from m to n; products such as attack x soldiers may leave 32 bits.
std::int64_t randomWide(std::int64_t m, std::int64_t n) {
  constexpr std::int64_t lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
  // The direct path needs both ends and the count n - m + 1 to fit an int. The bounds are tested
  // first, so n - m cannot overflow here.
  if (m >= lo && n <= hi && m <= n && n - m < hi)
    return platform::random(static_cast<int>(m), static_cast<int>(n));
  if (m > n) {
    platform::print("random: empty range " + std::to_string(m) + " to " + std::to_string(n) +
                    ", taking " + std::to_string(m));
    return m;
  }
  // The span is taken in floating point, since n - m + 1 can exceed 64 bits when the ends lie far
  // apart. For 0 to 5000000000 the span is 5000000001, and a fraction of 0.5 picks 2500000000.
  const long double span = static_cast<long double>(n) - static_cast<long double>(m) + 1.0L;
  const long double off = std::floor(static_cast<long double>(platform::randomFraction()) * span);
  // The sum stays in long double until it is known to lie in [m, n], so the cast is exact.
  const long double pick = std::clamp(static_cast<long double>(m) + std::min(off, span - 1.0L),
                                      static_cast<long double>(m), static_cast<long double>(n));
  return std::clamp(static_cast<std::int64_t>(pick), m, n);
}

std::vector<platform::Sequence> toSequences(const std::vector<unit::Sequence>& in) {
  std::vector<platform::Sequence> out;
  out.reserve(in.size());
  for (const auto& s : in) out.push_back({s.name, s.frames, static_cast<double>(s.time), s.loopCount});
  return out;
}

// A sheet whose frames do not fit its image is refused before anything is sized by them: a frame
// is drawn at the size the row gives it, so a row claiming frames millions of pixels tall would
// make every frame of the unit that large.
platform::ImageSheetPtr sheetFor(const unit::SheetSpec& sheet, const std::string& kindName) {
  if (!sheet.usable()) return nullptr;
  const platform::Point image = platform::imageSize(sheet.path);
  if (image.x <= 0 || image.y <= 0) return nullptr;  // the image's loader has said why
  // The product is formed in 64 bits so that large values cannot wrap and pass the test. Four
  // frames of 64 need 256 pixels, so an image 200 wide is refused.
  if (std::int64_t{sheet.frameWidth} * sheet.widthFrames > image.x ||
      std::int64_t{sheet.frameHeight} * sheet.heightFrames > image.y) {
    platform::print("Unit " + kindName + ": sheet \"" + sheet.path + "\" of " + platform::fmtNum(image.x) +
                    " x " + platform::fmtNum(image.y) + " pixels cannot hold " +
                    std::to_string(sheet.widthFrames) + " x " + std::to_string(sheet.heightFrames) +
                    " frames of " + std::to_string(sheet.frameWidth) + " x " +
                    std::to_string(sheet.frameHeight) + "; its art is refused");
    return nullptr;
  }
  platform::UniformSheetOptions o;
  o.frameWidth = sheet.frameWidth;
  o.frameHeight = sheet.frameHeight;
  // A sequence names frames by one digit, so frames past 9 are never shown; a row claiming
  // billions of them costs no more than nine.
  o.numFrames = std::min(sheet.frameCount(), unit::maxNamedFrame);
  o.sheetContentWidth = static_cast<double>(sheet.frameWidth) * sheet.widthFrames;
  o.sheetContentHeight = static_cast<double>(sheet.frameHeight) * sheet.heightFrames;
  return platform::newImageSheet(sheet.path, o);
}

std::string count(std::int64_t n) { return std::to_string(n); }

}  // namespace

std::shared_ptr<Unit> Unit::create(std::string_view unitName, std::int64_t armySize) {
  return fromKind(unit::readKind(unitName), armySize);
}

// The stack must be owned by a shared_ptr, because self() and the display code call
// shared_from_this().
std::shared_ptr<Unit> Unit::fromKind(unit::Kind kind, std::int64_t armySize) {
  return std::make_shared<Unit>(Token{}, std::move(kind), armySize);
}

// curHP_ is read from kind_, not from the moved-from parameter, so kind_ has to stay declared
// before curHP_. A kind that was not found gets no sheets; makeSprite() then returns null, and the
// code using animation_ tests for that.
Unit::Unit(Token, unit::Kind kind, std::int64_t armySize)
    : kind_(std::move(kind)), armySize_(armySize), curHP_(kind_.maxHP) {
  if (!kind_.found) return;
  sheet_ = sheetFor(kind_.sheet, kind_.name);
  if (!sheet_) platform::print("Unit " + kind_.name + ": no usable sprite sheet");
  if (kind_.dmgSheet) dmgSheet_ = sheetFor(*kind_.dmgSheet, kind_.name);
}

Unit::~Unit() = default;

const platform::SpritePtr& UnitInspect::animation(const Unit& unit) { return unit.animation_; }
const platform::TextPtr& UnitInspect::armySizeDisplay(const Unit& unit) { return unit.armySizeDisplay_; }
const std::shared_ptr<Timebar>& UnitInspect::timebar(const Unit& unit) { return unit.timebar_; }
const platform::GroupPtr& UnitInspect::targetHighlights(const Unit& unit) { return unit.targetHighlights_; }
const std::vector<platform::DisplayObjectPtr>& UnitInspect::actionButtons(const Unit& unit) {
  return unit.actionButtons_;
}
const platform::SpritePtr& UnitInspect::dmgAnimation(const Unit& unit) { return unit.dmgAnimation_; }
bool UnitInspect::actionReady(const Unit& unit) { return unit.ready_; }
std::optional<bool> UnitInspect::isAI(const Unit& unit) { return unit.ai_; }
std::int64_t UnitInspect::battleTenths(const Unit& unit) { return unit.battleTenths_; }
void UnitInspect::setBattleTenths(Unit& unit, std::int64_t tenths) { unit.battleTenths_ = tenths; }

std::shared_ptr<Unit> Unit::self() { return std::static_pointer_cast<Unit>(shared_from_this()); }

void Unit::setArmySize(std::int64_t newArmySize) {
  armySize_ = newArmySize;
  if (armySizeDisplay_) armySizeDisplay_->setText(count(armySize_));
}

void Unit::setPos(double px, double py) {
  x = px;
  y = py;
}

// A status is held at most once, so adding DEAD twice leaves one entry.
void Unit::addStatus(std::string_view status) {
  if (!hasStatus(status)) status_.emplace_back(status);
}

void Unit::removeStatus(std::string_view status) {
  std::erase_if(status_, [&](const std::string& s) { return s == status; });
}

bool Unit::hasStatus(std::string_view status) const {
  return std::find(status_.begin(), status_.end(), status) != status_.end();
}

std::string Unit::dump() const { return kind_.name + "\t" + count(armySize_); }

// All four edges count as hits: a stack at x = 100 with width 64 takes sx from 100 to 164.
bool Unit::checkCollision(double sx, double sy) const {
  // The frame size counts, whatever the display's scale.
  const bool hit = sx >= x && sx <= x + getWidth() && sy >= y && sy <= y + getHeight();
  platform::print("\nChecking against: " + dump());
  platform::print(hit ? "true" : "false");
  return hit;
}

void Unit::playAnimation(double px, double py, std::string_view sequence) {
  if (!animation_) return;
  animation_->x = px;
  animation_->y = py;
  animation_->setSequence(sequence);
  animation_->play();
}

// Adds a new sprite to the stack's group and remembers it as animation_. Call cleanup() before
// displaying a stack again, since it removes just the remembered sprite. A scale argument of 0
// keeps the frame's own size.
platform::SpritePtr Unit::makeSprite(double scaleW, double scaleH) {
  if (!sheet_ || kind_.sequences.empty()) {
    platform::print("Unit " + kind_.name + ": nothing to show");
    return nullptr;
  }
  auto me = std::static_pointer_cast<platform::Group>(shared_from_this());
  auto sprite = platform::newSprite(me, sheet_, toSequences(kind_.sequences));
  // The target size becomes a factor: a frame 32 wide shown at 48 gets xScale 1.5. The test on
  // width() prevents a division by zero.
  if (scaleW > 0 && sprite->width() > 0) sprite->xScale = scaleW / sprite->width();
  if (scaleH > 0 && sprite->height() > 0) sprite->yScale = scaleH / sprite->height();
  animation_ = sprite;
  return sprite;
}

void Unit::makeLabel(double lx, double ly, double size) {
  auto me = std::static_pointer_cast<platform::Group>(shared_from_this());
  armySizeDisplay_ = platform::newText(me, count(armySize_), lx, ly, font::getFont(), size);
  armySizeDisplay_->fill = platform::kWhite;
}

void Unit::show(const platform::GroupPtr& parent, double scaleW, double scaleH, std::string_view sequence) {
  if (parent) parent->insert(self());
  makeSprite(scaleW, scaleH);
  playAnimation(0, 0, sequence);
}

void Unit::menuDisplay(const platform::GroupPtr& parent) {
  show(parent, minSpriteWidth, minSpriteHeight, "wait");
  makeLabel(0, 24, font::getMenuSize() + 4);
}

void Unit::reservesDisplay(const platform::GroupPtr& parent) {
  show(parent, minSpriteWidth * 0.75, minSpriteHeight * 0.75, "wait");
  makeLabel(0, 24, font::getMenuSize() - 2);
}

void Unit::shopDisplay(const platform::GroupPtr& parent) {
  show(parent, minSpriteWidth * 0.75, minSpriteHeight * 0.75, "wait");
}

void Unit::statusDisplay(const platform::GroupPtr& parent) { show(parent, 0, 0, "attack"); }

// Takes down the stack's display and leaves its soldiers, hit points, charge and status alone. The
// pointers are reset after removal, so a second call finds nothing to remove. The touch listener
// stays until battleEnd(), and a running damage effect removes itself when it ends.
void Unit::cleanup() {
  removeActions();
  if (targetHighlights_) {
    while (targetHighlights_->numChildren() > 0) targetHighlights_->remove(0);
  }
  if (armySizeDisplay_) armySizeDisplay_->removeSelf();
  armySizeDisplay_.reset();
  if (animation_) animation_->removeSelf();
  animation_.reset();
  // The bar sits on the stage, so removing the stack's own group would not take it along.
  if (timebar_) timebar_->removeSelf();
  timebar_.reset();
  if (targetHighlights_) targetHighlights_->removeSelf();
  targetHighlights_.reset();
}

// ---- battle ----

void Unit::battleStart(bool useAI) {
  ai_ = useAI;
  if (!useAI) {
    // On the stage, growing upwards from the stack's bottom-left corner.
    timebar_ = Timebar::create(nullptr);
    timebar_->x = x;
    timebar_->y = y + getHeight();
    timebar_->rotation = -90;
  }
  makeSprite(0, 0);
  makeLabel(width(), 0, font::getBattleSize());
  playAnimation(0, 0, "wait");
  platform::print(kind_.name + " Animation x: " + platform::fmtNum(animation_ ? animation_->x : 0) +
                  "Animation y: " + platform::fmtNum(animation_ ? animation_->y : 0));
  // The token prevents a second listener if battleStart() runs again without battleEnd(). The
  // handler keeps a plain this because the listener belongs to this same object; a shared pointer
  // would keep the stack alive through itself.
  if (!useAI && touchToken_ == 0)
    touchToken_ = addEventListener("touch", [this](platform::Event& e) { return touch(e); });
  targetHighlights_ = platform::newGroup(nullptr);
}

// Mirroring happens about the anchor, so the right edge becomes the anchor first: a frame 64 wide
// spans -64 to 0 and flips to 0 to 64, the same box as before. The scale is overwritten, so this
// suits the unscaled sprite of battleStart(), which has to exist already.
void Unit::flipAnimation() {
  if (!animation_) return;
  animation_->anchorX = 1;
  animation_->anchorY = 0;
  animation_->xScale = -1;
}

// One step of charging. A player's stack that is full sets ready_, which stops the charge until
// attack() or die() clears it. An AI stack never sets ready_; it sends "aiAttack" on each update
// while charged, and aiAttack() empties the charge.
void Unit::update() {
  if (armySizeDisplay_) armySizeDisplay_->setText(count(armySize_));
  if (!ready_) {
    // r / gameSpeed added to the charge is r tenths.
    const std::int64_t r = randomWide(game::subSat(kind_.agi, 2), game::addSat(kind_.agi, 2));
    // With agi 10 a step adds 8 to 12 tenths. With agi 1 it draws from -1 to 3, so the charge can
    // also drop slightly.
    battleTenths_ = game::addSat(battleTenths_, r);
    if (timebar_) timebar_->updateTenths(battleTenths_);
  }
  if (battleTenths_ >= unit::readyTenths) {
    if (ai_.value_or(false)) {
      platform::Event e("aiAttack");
      e.setObject("target", shared_from_this());
      dispatchEvent(e);
    } else {
      ready_ = true;
    }
  }
}

// Focus is taken on "began" so that the later phases of the touch reach this stack even off its
// frame. The stack itself opens nothing; it sends "displayActions" for a listener to act on.
bool Unit::touch(platform::Event& e) {
  if (e.phase == "began") {
    platform::setFocus(shared_from_this());
    focused_ = true;
    platform::Event ev("displayActions");
    ev.setObject("target", shared_from_this());
    dispatchEvent(ev);
  } else if (e.phase == "moved" || !focused_) {
    // nothing
  } else if (e.phase == "ended" || e.phase == "cancelled") {
    releaseFocus();
  }
  return true;
}

// The focus is dropped only when this stack holds it, so another object's focus survives a call
// from battleEnd().
void Unit::releaseFocus() {
  if (platform::isFocused(this)) platform::setFocus(nullptr);
  focused_ = false;
}

// Does nothing while buttons are already shown or the charge is not full, so repeated touches
// never add a second set.
void Unit::displayActions() {
  if (!actionButtons_.empty() || !ready_) return;
  struct ActionButton {
    const char* image;
    double bx, by;
  } buttons[] = {{"images/arrow_button.png", -64, -32},
               {"images/defend_button.png", -64, 32},
               {"images/item_button.png", -64, 96}};
  auto me = std::static_pointer_cast<platform::Group>(shared_from_this());
  // The stack holds its buttons, so a shared pointer in their handlers would form an ownership
  // cycle and the stack would not be freed.
  std::weak_ptr<Unit> weak = self();
  for (const auto& s : buttons) {
    platform::ButtonOptions o;
    o.left = s.bx;
    o.top = s.by;
    o.width = 64;
    o.height = 64;
    o.defaultFile = o.overFile = s.image;
    // All three lead to the same choice of target.
    o.onRelease = [weak](platform::Event&) {
      if (auto u = weak.lock()) {
        platform::Event ev("displayTargets");
        ev.setObject("target", u);
        u->dispatchEvent(ev);
      }
      return true;
    };
    actionButtons_.push_back(platform::newButton(o, me));
  }
}

void Unit::removeActions() {
  for (auto& b : actionButtons_) b->removeSelf();
  actionButtons_.clear();
}

void Unit::displayTargets(const std::vector<TargetBox>& targets) {
  if (!targetHighlights_) targetHighlights_ = platform::newGroup(nullptr);
  for (const auto& t : targets) {
    auto r = platform::newRect(targetHighlights_, t.x, t.y, t.width, t.height);
    r->fill = platform::kClear;
    r->stroke = platform::rgb255(255, 255, 255);
    r->strokeWidth = 1;
  }
}

// Swaps the outlines for an empty group, because displayTargets() adds to whatever is already
// there.
void Unit::hideTargets() {
  if (!targetHighlights_) return;
  targetHighlights_->removeSelf();
  targetHighlights_ = platform::newGroup(nullptr);
}

// The charge is spent at once, but the damage waits until the attack animation ends. Without a
// sprite or a target no blow is scheduled. The blow is drawn between atk and atk times the
// soldiers: 5 with 20 soldiers gives 5 to 100.
void Unit::attack(const std::shared_ptr<Unit>& target) {
  battleTenths_ = 0;
  ready_ = false;
  if (animation_ && target) {
    // One blow per attack: a pending one from an earlier order is dropped.
    if (attackToken_ != 0) animation_->removeEventListener(attackToken_);
    std::weak_ptr<Unit> weak = self();
    // The listener lives on the sprite, so it holds a plain pointer to it and a weak one to the
    // attacker; neither keeps its object alive. The target is held by a shared pointer and so
    // still exists when the blow lands.
    platform::Sprite* sprite = animation_.get();
    attackToken_ = animation_->addEventListener("sprite", [weak, sprite, target](platform::Event& e) {
      if (e.phase != "ended") return false;
      auto u = weak.lock();
      if (!u) return false;
      if (u->dmgSheet_ && !u->kind_.dmgSequences.empty()) {
        auto fx = platform::newSprite(nullptr, u->dmgSheet_, toSequences(u->kind_.dmgSequences));
        fx->x = target->x + 10;
        fx->y = target->y;
        fx->setSequence("attack");
        fx->play();
        platform::Sprite* fxRaw = fx.get();
        fx->addEventListener("sprite", [fxRaw](platform::Event& fe) {
          if (fe.phase == "ended") fxRaw->removeSelf();
          return false;
        });
        u->dmgAnimation_ = fx;
      }
      // The blow counts the attacker's soldiers as they are now.
      target->takeDamage(randomWide(u->kind_.atk, game::mulSat(u->kind_.atk, u->armySize_)));
      // The listener removes itself, so later animations deal no further damage. The zeroed token
      // tells attack() that no blow is pending.
      sprite->removeEventListener(u->attackToken_);
      u->attackToken_ = 0;
      return false;
    });
  }
  playAnimation(0, 0, "attack");
  if (timebar_) timebar_->setCharging();
}

void Unit::aiAttack(const Party& battleParty) {
  std::vector<Unit*> stacks;
  for (const auto& [slot, u] : battleParty)
    if (u) stacks.push_back(u.get());
  // The loop below ends only when it draws a living stack, so a party with none has to be turned
  // away first. An empty party stops here too.
  const bool anyAlive = std::any_of(stacks.begin(), stacks.end(), [](Unit* u) { return !u->isDead(); });
  if (!anyAlive) return;
  Unit* victim = nullptr;
  do {
    victim = stacks[static_cast<std::size_t>(platform::random(0, static_cast<int>(stacks.size()) - 1))];
  } while (victim->isDead());
  // The enemy plays its own attack and starts charging again; its blow is its attack alone.
  playAnimation(0, 0, "attack");
  battleTenths_ = 0;
  // Unlike in attack(), the damage follows at once and does not grow with the number of soldiers.
  victim->takeDamage(kind_.atk);
}

void Unit::takeDamage(std::int64_t dmg) {
  unit::DamageOutcome out = unit::applyDamage(dmg, kind_.def, kind_.maxHP, armySize_, curHP_);
  // The number is not a child of this stack, so it finishes its slide of 15 down and removes
  // itself even if die() clears the stack's display.
  auto text = platform::newText(nullptr, count(out.shown), x + 10, y, font::getFont(), font::getDamageSize());
  platform::TweenProps props;
  props.y = text->y + 15;
  platform::TweenOptions opts;
  opts.onComplete = [](platform::DisplayObject& o) { o.removeSelf(); };
  platform::transitionTo(text, props, opts);
  if (out.dies) die();
}

// The status changes before battleEnd(), so isDead() already holds while the display is taken
// down. cleanup() leaves the status, so the stack stays dead afterwards.
void Unit::die() {
  battleTenths_ = 0;
  ready_ = false;
  removeStatus(STATUS::NORMAL);
  addStatus(STATUS::DEAD);
  battleEnd();
}

bool Unit::isDead() const { return hasStatus(STATUS::DEAD); }

void Unit::battleEnd() {
  // A stack that holds the touch focus lets it go, so later touches reach the rest of the battle.
  releaseFocus();
  cleanup();
  // Zeroing the token lets battleEnd() run again after die() without a second removal, and lets
  // battleStart() add a new listener.
  if (touchToken_ != 0) removeEventListener(touchToken_);
  touchToken_ = 0;
}
