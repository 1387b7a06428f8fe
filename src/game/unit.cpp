#include "game/unit.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/console.hpp"

namespace unit {

int SheetSpec::frameCount() const {
  if (widthFrames <= 0 || heightFrames <= 0) return 0;
  return static_cast<int>(std::min<std::int64_t>(std::int64_t{widthFrames} * heightFrames,
                                                 std::numeric_limits<int>::max()));
}

bool SheetSpec::usable() const {
  return !path.empty() && frameWidth > 0 && frameHeight > 0 && frameCount() > 0;
}

std::vector<int> framesFromText(std::string_view text) {
  std::vector<int> frames;
  for (char c : text)
    if (c >= '0' && c <= '9') frames.push_back(c - '0');
  return frames;
}

namespace {

// Reads catalogue columns, noting which statistics were NULL or missing.
struct RowReader {
  const CatalogueRow& row;
  std::vector<std::string> nulls;

  const CatalogueValue* find(std::string_view column) const {
    auto it = row.find(column);
    return it == row.end() ? nullptr : &it->second;
  }
  static bool isNull(const CatalogueValue* v) {
    return !v || std::holds_alternative<std::monostate>(*v);
  }
  std::int64_t whole(std::string_view column) {
    const CatalogueValue* v = find(column);
    if (isNull(v)) {
      nulls.emplace_back(column);
      return 0;
    }
    if (auto* i = std::get_if<std::int64_t>(v)) return *i;
    if (auto* d = std::get_if<double>(v)) {
      if (!std::isfinite(*d)) return 0;
      return static_cast<std::int64_t>(std::clamp(*d, -9.0e18, 9.0e18));
    }
    // Text in a number column: SQLite would compare it as text; read its leading number.
    const std::string& s = std::get<std::string>(*v);
    std::int64_t out = 0;
    bool neg = false;
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
      out = out > (std::numeric_limits<std::int64_t>::max() - 9) / 10 ? out : out * 10 + (s[i] - '0');
    return neg ? -out : out;
  }
  double real(std::string_view column) {
    const CatalogueValue* v = find(column);
    if (isNull(v)) {
      nulls.emplace_back(column);
      return 0;
    }
    if (auto* d = std::get_if<double>(v)) return std::isfinite(*d) ? *d : 0;
    if (auto* i = std::get_if<std::int64_t>(v)) return static_cast<double>(*i);
    return static_cast<double>(whole(column));
  }
  // A text column; NULL gives none (not an error).
  std::optional<std::string> text(std::string_view column) const {
    const CatalogueValue* v = find(column);
    if (isNull(v)) return std::nullopt;
    if (auto* s = std::get_if<std::string>(v)) return *s;
    if (auto* i = std::get_if<std::int64_t>(v)) return std::to_string(*i);
    return platform::fmtNum(std::get<double>(*v));
  }
  int size(std::string_view column) {
    return static_cast<int>(std::clamp<std::int64_t>(whole(column), std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
  }
};

SheetSpec sheetFrom(RowReader& r, std::string path, std::string_view prefix) {
  std::string p(prefix);
  SheetSpec s;
  s.path = std::move(path);
  s.frameWidth = r.size(p + "spritesheet_width");
  s.frameHeight = r.size(p + "spritesheet_height");
  s.widthFrames = r.size(p + "spritesheet_width_frames");
  s.heightFrames = r.size(p + "spritesheet_height_frames");
  return s;
}

// Keeps the frames that lie in the sheet; says which were dropped.
std::optional<Sequence> sequenceFrom(const CatalogueRow& row, const SheetSpec* sheet,
                                     std::string_view kindName) {
  RowReader r{row, {}};
  Sequence seq;
  seq.name = r.text("name").value_or("");
  std::vector<int> all = framesFromText(r.text("frames").value_or(""));
  const int count = sheet ? sheet->frameCount() : 0;
  std::string dropped;
  for (int f : all) {
    if (f >= 1 && f <= count) {
      seq.frames.push_back(f);
    } else {
      if (!dropped.empty()) dropped += ",";
      dropped += std::to_string(f);
    }
  }
  if (!dropped.empty())
    platform::print("Unit " + std::string(kindName) + ": sequence \"" + seq.name +
                    "\" drops frames outside the sheet of " + std::to_string(count) +
                    " frames: " + dropped);
  if (seq.frames.empty()) {
    platform::print("Unit " + std::string(kindName) + ": sequence \"" + seq.name +
                    "\" has no frames and is left out");
    return std::nullopt;
  }
  seq.time = r.size("time");
  seq.loopCount = r.size("loop_count");
  return seq;
}

}  // namespace

Kind kindFromRows(const CatalogueRow& unitRow, const std::vector<CatalogueRow>& animationRows) {
  Kind k;
  RowReader r{unitRow, {}};
  k.found = true;
  k.id = r.whole("id");
  k.name = r.text("name").value_or("Unit");
  const std::int64_t rawMax = r.whole("max_hp");
  k.maxHP = std::max<std::int64_t>(rawMax, 1);
  k.atk = r.whole("attack");
  k.def = r.whole("defense");
  k.agi = r.whole("agility");
  k.block = r.real("block_percent");
  k.mblock = r.real("magic_block_percent");
  k.hearts = r.whole("reward_hearts");
  k.rewardXP = r.whole("reward_exp");
  k.sheet = sheetFrom(r, r.text("spritesheet").value_or(""), "");
  std::optional<std::string> dmg = r.text("dmg_spritesheet");
  if (dmg && *dmg != "nil") {
    platform::print(*dmg);
    k.dmgSheet = sheetFrom(r, *dmg, "dmg_");
  }
  // Statistics and sheet sizes are reported together; a kind without a damage sheet has no use
  // for the damage sheet's size columns.
  std::erase_if(r.nulls, [](const std::string& c) { return c.rfind("dmg_", 0) == 0 && c != "dmg_"; });
  if (rawMax < 1 || !r.nulls.empty()) {
    std::string line = "Unit " + k.name + ":";
    if (rawMax < 1) line += " max_hp " + std::to_string(rawMax) + " read as 1;";
    if (!r.nulls.empty()) {
      line += " NULL read as 0:";
      for (const auto& c : r.nulls) line += " " + c;
    }
    if (line.back() == ';') line.pop_back();
    platform::print(line);
  }

  for (const CatalogueRow& row : animationRows) {
    RowReader a{row, {}};
    const CatalogueValue* flag = a.find("is_dmg_animation");
    // Only a stored 0 marks an own sequence; anything else, NULL included, is a damage effect.
    bool own = false;
    if (flag) {
      if (auto* i = std::get_if<std::int64_t>(flag)) own = *i == 0;
      else if (auto* d = std::get_if<double>(flag)) own = *d == 0.0;
    }
    if (own) {
      if (auto s = sequenceFrom(row, &k.sheet, k.name)) k.sequences.push_back(std::move(*s));
    } else {
      const SheetSpec* sheet = k.dmgSheet ? &*k.dmgSheet : nullptr;
      if (auto s = sequenceFrom(row, sheet, k.name)) k.dmgSequences.push_back(std::move(*s));
    }
  }
  return k;
}

std::int64_t mulSat(std::int64_t a, std::int64_t b) {
  std::int64_t out = 0;
  if (__builtin_mul_overflow(a, b, &out))
    return ((a < 0) != (b < 0)) ? std::numeric_limits<std::int64_t>::min()
                                : std::numeric_limits<std::int64_t>::max();
  return out;
}

std::int64_t addSat(std::int64_t a, std::int64_t b) {
  std::int64_t out = 0;
  if (__builtin_add_overflow(a, b, &out))
    return b < 0 ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
  return out;
}

std::int64_t subSat(std::int64_t a, std::int64_t b) {
  std::int64_t out = 0;
  if (__builtin_sub_overflow(a, b, &out))
    return b < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  return out;
}

DamageOutcome applyDamage(std::int64_t dmg, std::int64_t def, std::int64_t maxHP,
                          std::int64_t& armySize, std::int64_t& curHP) {
  if (maxHP < 1) maxHP = 1;
  DamageOutcome out;
  // The defence of every soldier counts, and every blow does at least 1.
  dmg = std::max<std::int64_t>(subSat(dmg, mulSat(def, armySize)), 1);
  out.shown = dmg;
  if (dmg > maxHP) {
    armySize = subSat(armySize, dmg / maxHP);
    dmg %= maxHP;
  }
  curHP = subSat(curHP, dmg);
  if (armySize <= 0) {
    out.dies = true;
    return out;
  }
  if (curHP <= 0) {
    if (armySize > 1) {
      armySize -= 1;
      curHP = maxHP + curHP;
    } else {
      out.dies = true;
    }
  }
  return out;
}

int barWidthForTenths(std::int64_t tenths) {
  if (tenths <= 0) return 0;
  // floor(tenths / 800 * 50) in whole numbers, so a full charge is exactly 50.
  const std::int64_t w = mulSat(tenths, maxBarWidth) / readyTenths;
  return static_cast<int>(std::min<std::int64_t>(w, std::numeric_limits<int>::max()));
}

int barWidthForFraction(double fraction) {
  if (!(fraction > 0)) return 0;
  const double w = std::floor(fraction * maxBarWidth);
  return w >= static_cast<double>(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                   : static_cast<int>(w);
}

}  // namespace unit

// ---------------------------------------------------------------------------------------------
// The stack.

#include "game/font.hpp"
#include "platform/input.hpp"
#include "platform/random.hpp"
#include "platform/time.hpp"
#include "platform/widgets.hpp"
#include "game/status.hpp"
#include "game/timebar.hpp"
#include "game/worlddata.hpp"

namespace {

unit::CatalogueRow toCatalogueRow(const platform::DbRow& row) {
  unit::CatalogueRow out;
  const auto& names = row.columns();
  const auto& values = row.values();
  for (std::size_t i = 0; i < names.size() && i < values.size(); ++i) {
    const platform::DbValue& v = values[i];
    unit::CatalogueValue cv;
    if (v.isInteger()) cv = v.integer();
    else if (v.isReal()) cv = v.number();
    else if (v.isText()) cv = v.text();
    out.emplace(names[i], std::move(cv));
  }
  return out;
}

// A uniform whole number from m to n; products such as attack x soldiers may leave 32 bits.
std::int64_t randomWide(std::int64_t m, std::int64_t n) {
  constexpr std::int64_t lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
  if (m >= lo && n <= hi && m <= n && n - m < hi)
    return platform::random(static_cast<int>(m), static_cast<int>(n));
  if (m > n) {
    platform::print("random: empty range " + std::to_string(m) + " to " + std::to_string(n) +
                    ", taking " + std::to_string(m));
    return m;
  }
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

platform::ImageSheetPtr sheetFor(const unit::SheetSpec& sheet) {
  if (!sheet.usable()) return nullptr;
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

namespace unit {

Kind readKind(std::string_view name) {
  auto& db = worldData().db;
  platform::print(db ? db->describe() : std::string("nil"));
  Kind none;
  if (!db) {
    platform::print("kind not found: " + std::string(name) + " (no catalogue is open)");
    return none;
  }
  std::optional<CatalogueRow> row;
  db->query("SELECT * FROM units_unit WHERE name = ?", {std::string(name)},
            [&](const platform::DbRow& r) {
              row = toCatalogueRow(r);
              return false;  // the first row only
            });
  if (!row) {
    platform::print("kind not found: " + std::string(name));
    return none;
  }
  auto text = [&](const char* col) {
    auto it = row->find(col);
    if (it == row->end()) return std::string("nil");
    if (auto* i = std::get_if<std::int64_t>(&it->second)) return std::to_string(*i);
    if (auto* d = std::get_if<double>(&it->second)) return platform::fmtNum(*d);
    if (auto* s = std::get_if<std::string>(&it->second)) return *s;
    return std::string("nil");
  };
  platform::print(text("id") + text("name") + text("attack") + text("max_hp"));
  std::vector<CatalogueRow> anims;
  auto idIt = row->find("id");
  std::int64_t kindId = 0;
  if (idIt != row->end())
    if (auto* i = std::get_if<std::int64_t>(&idIt->second)) kindId = *i;
  db->query("SELECT * FROM units_unitanimation WHERE unit_id = ?", {kindId},
            [&](const platform::DbRow& r) {
              anims.push_back(toCatalogueRow(r));
              return true;
            });
  return kindFromRows(*row, anims);
}

}  // namespace unit

std::shared_ptr<Unit> Unit::create(std::string_view unitName, std::int64_t armySize) {
  return fromKind(unit::readKind(unitName), armySize);
}

std::shared_ptr<Unit> Unit::fromKind(unit::Kind kind, std::int64_t armySize) {
  return std::make_shared<Unit>(Token{}, std::move(kind), armySize);
}

Unit::Unit(Token, unit::Kind kind, std::int64_t armySize)
    : kind_(std::move(kind)), armySize_(armySize), curHP_(kind_.maxHP) {
  if (!kind_.found) return;
  sheet_ = sheetFor(kind_.sheet);
  if (!sheet_) platform::print("Unit " + kind_.name + ": no usable sprite sheet");
  if (kind_.dmgSheet) dmgSheet_ = sheetFor(*kind_.dmgSheet);
}

Unit::~Unit() = default;

std::shared_ptr<Unit> Unit::self() { return std::static_pointer_cast<Unit>(shared_from_this()); }

void Unit::setArmySize(std::int64_t newArmySize) {
  armySize_ = newArmySize;
  if (armySizeDisplay_) armySizeDisplay_->setText(count(armySize_));
}

void Unit::setPos(double px, double py) {
  x = px;
  y = py;
}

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

platform::SpritePtr Unit::makeSprite(double scaleW, double scaleH) {
  if (!sheet_ || kind_.sequences.empty()) {
    platform::print("Unit " + kind_.name + ": nothing to show");
    return nullptr;
  }
  auto me = std::static_pointer_cast<platform::Group>(shared_from_this());
  auto sprite = platform::newSprite(me, sheet_, toSequences(kind_.sequences));
  sprite->anchorX = 0;
  sprite->anchorY = 0;
  sprite->x = 0;
  sprite->y = 0;
  if (scaleW > 0 && sprite->width() > 0) sprite->xScale = scaleW / sprite->width();
  if (scaleH > 0 && sprite->height() > 0) sprite->yScale = scaleH / sprite->height();
  animation_ = sprite;
  return sprite;
}

void Unit::makeLabel(double lx, double ly, double size) {
  auto me = std::static_pointer_cast<platform::Group>(shared_from_this());
  armySizeDisplay_ = platform::newText(me, count(armySize_), lx, ly, font::getFont(), size);
  armySizeDisplay_->anchorX = 0;
  armySizeDisplay_->anchorY = 0;
  armySizeDisplay_->x = lx;
  armySizeDisplay_->y = ly;
  armySizeDisplay_->fill = platform::kWhite;
}

void Unit::menuDisplay() {
  makeSprite(minSpriteWidth, minSpriteHeight);
  playAnimation(0, 0, "wait");
  makeLabel(0, 24, font::getMenuSize() + 4);
}

void Unit::reservesDisplay() {
  makeSprite(minSpriteWidth * 0.75, minSpriteHeight * 0.75);
  playAnimation(0, 0, "wait");
  makeLabel(0, 24, font::getMenuSize() - 2);
}

void Unit::shopDisplay() {
  makeSprite(minSpriteWidth * 0.75, minSpriteHeight * 0.75);
  playAnimation(0, 0, "wait");
}

void Unit::statusDisplay() {
  makeSprite(0, 0);
  playAnimation(0, 0, "attack");
}

void Unit::cleanup() {
  removeActions();
  if (targetHighlights_) {
    while (targetHighlights_->numChildren() > 0) targetHighlights_->remove(0);
  }
  if (armySizeDisplay_) armySizeDisplay_->removeSelf();
  armySizeDisplay_.reset();
  if (animation_) animation_->removeSelf();
  animation_.reset();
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
  if (!useAI && touchToken_ == 0)
    touchToken_ = addEventListener("touch", [this](platform::Event& e) { return touch(e); });
  targetHighlights_ = platform::newGroup(nullptr);
}

void Unit::flipAnimation() {
  if (!animation_) return;
  animation_->anchorX = 1;
  animation_->anchorY = 0;
  animation_->xScale = -1;
}

void Unit::update() {
  if (armySizeDisplay_) armySizeDisplay_->setText(count(armySize_));
  if (!ready_) {
    // r / gameSpeed added to the charge is r tenths.
    const std::int64_t r = randomWide(unit::subSat(kind_.agi, 2), unit::addSat(kind_.agi, 2));
    battleTenths_ = unit::addSat(battleTenths_, r);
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

void Unit::releaseFocus() {
  if (platform::isFocused(this)) platform::setFocus(nullptr);
  focused_ = false;
}

void Unit::displayActions() {
  if (!actionButtons_.empty() || !ready_) return;
  struct ActionButton {
    const char* image;
    double bx, by;
  } buttons[] = {{"images/arrow_button.png", -64, -32},
               {"images/defend_button.png", -64, 32},
               {"images/item_button.png", -64, 96}};
  auto me = std::static_pointer_cast<platform::Group>(shared_from_this());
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
    r->anchorX = 0;
    r->anchorY = 0;
    r->x = t.x;
    r->y = t.y;
    r->fill = platform::kClear;
    r->stroke = platform::rgb255(255, 255, 255);
    r->strokeWidth = 1;
  }
}

void Unit::hideTargets() {
  if (!targetHighlights_) return;
  targetHighlights_->removeSelf();
  targetHighlights_ = platform::newGroup(nullptr);
}

void Unit::attack(const std::shared_ptr<Unit>& target) {
  battleTenths_ = 0;
  ready_ = false;
  if (animation_ && target) {
    // One blow per attack: a pending one from an earlier order is dropped.
    if (attackToken_ != 0) animation_->removeEventListener(attackToken_);
    std::weak_ptr<Unit> weak = self();
    platform::Sprite* sprite = animation_.get();
    attackToken_ = animation_->addEventListener("sprite", [weak, sprite, target](platform::Event& e) {
      if (e.phase != "ended") return false;
      auto u = weak.lock();
      if (!u) return false;
      if (u->dmgSheet_ && !u->kind_.dmgSequences.empty()) {
        auto fx = platform::newSprite(nullptr, u->dmgSheet_, toSequences(u->kind_.dmgSequences));
        fx->anchorX = 0;
        fx->anchorY = 0;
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
      target->takeDamage(randomWide(u->kind_.atk, unit::mulSat(u->kind_.atk, u->armySize_)));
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
  const bool anyAlive = std::any_of(stacks.begin(), stacks.end(), [](Unit* u) { return !u->isDead(); });
  if (!anyAlive) return;
  Unit* victim = nullptr;
  do {
    victim = stacks[static_cast<std::size_t>(platform::random(0, static_cast<int>(stacks.size()) - 1))];
  } while (victim->isDead());
  // The enemy plays its own attack and starts charging again; its blow is its attack alone.
  playAnimation(0, 0, "attack");
  battleTenths_ = 0;
  victim->takeDamage(kind_.atk);
}

void Unit::takeDamage(std::int64_t dmg) {
  unit::DamageOutcome out = unit::applyDamage(dmg, kind_.def, kind_.maxHP, armySize_, curHP_);
  auto text = platform::newText(nullptr, count(out.shown), x + 10, y, font::getFont(), font::getDamageSize());
  text->anchorX = 0;
  text->anchorY = 0;
  text->x = x + 10;
  text->y = y;
  platform::TweenProps props;
  props.y = text->y + 15;
  platform::TweenOptions opts;
  opts.onComplete = [](platform::DisplayObject& o) { o.removeSelf(); };
  platform::transitionTo(text, props, opts);
  if (out.dies) die();
}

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
  if (touchToken_ != 0) removeEventListener(touchToken_);
  touchToken_ = 0;
}
