/*
 * Runs one battle as a group on the stage. start() places both sides and hooks into the stacks'
 * events; update() then advances the living stacks and looks for an end. Events from the stacks
 * come back through relay() to handlers that show actions, make the enemies touchable and pass on
 * the attack. A victory first empties the enemy list and waits for touches on a dialog, while a
 * defeat closes at once. Both go through finish(), and outcome_ then stops further updates.
 */
#include "game/battle.hpp"
#include "game/battle_inspect.hpp"

#include <algorithm>

#include "game/font.hpp"
#include "game/player.hpp"
#include "game/saturating.hpp"
#include "game/metrics.hpp"
#include "platform/console.hpp"
#include "platform/input.hpp"
#include "platform/renderer.hpp"

namespace {

// The key of the battle's listeners on its stacks: one registration each, and a stale one from
// an earlier battle is replaced, never kept.
constexpr const char* kListenerKey = "battle";
// Kept apart from the battle's own key: these touch listeners last for one choice of target, the
// others until the battle ends.
constexpr const char* kTargetKey = "battleTarget";

constexpr const char* kGrassImage = "images/grass_battle_bg.png";
constexpr const char* kBoxImage = "images/menu_background.png";
constexpr double kGrassHeight = 32;
constexpr double kBoxHeight = 80;

std::string num(double v) { return platform::fmtNum(v); }

UnitPtr stackOf(const std::weak_ptr<Unit>& weak) { return weak.lock(); }

}  // namespace

// The battle goes on the stage only once a shared_ptr owns it, since weakSelf() and start() rely
// on shared_from_this, which does not work inside the constructor.
std::shared_ptr<Battle> Battle::create(std::shared_ptr<Party> battleParty, std::vector<UnitPtr> enemies) {
  auto b = std::make_shared<Battle>(Token{}, std::move(battleParty), std::move(enemies));
  platform::stage()->insert(b);
  return b;
}

// With null enemies dropped here, later loops use the entries untested. Party slots may stay null,
// so each loop over them has to check.
Battle::Battle(Token, std::shared_ptr<Party> battleParty, std::vector<UnitPtr> enemies)
    : battleParty_(std::move(battleParty)), enemies_(std::move(enemies)) {
  // Stacks the catalogue could not make have no place in a battle.
  std::erase_if(*enemies_, [](const UnitPtr& u) { return !u; });
}

Battle::~Battle() = default;

// These accessors mostly return references to the battle's own members, so a held reference
// follows later changes: enemies() turns empty at a victory, and targets() is refilled at each
// choice of target.
const std::shared_ptr<Battle::Party>& BattleInspect::battleParty(const Battle& b) { return b.battleParty_; }
const std::optional<std::vector<UnitPtr>>& BattleInspect::enemies(const Battle& b) { return b.enemies_; }
std::int64_t BattleInspect::rewardXP(const Battle& b) { return b.rewardXP_; }
std::int64_t BattleInspect::hearts(const Battle& b) { return b.hearts_; }
const platform::RectPtr& BattleInspect::background(const Battle& b) { return b.background_; }
const platform::ImagePtr& BattleInspect::backgroundImage(const Battle& b) { return b.backgroundImage_; }
const platform::ImagePtr& BattleInspect::victoryDialog(const Battle& b) { return b.victoryDialog_; }
const platform::TextPtr& BattleInspect::victoryText(const Battle& b) { return b.victoryText_; }
int BattleInspect::dialogLine(const Battle& b) { return b.dialogLine_; }
const UnitPtr& BattleInspect::selectedUnit(const Battle& b) { return b.selectedUnit_; }
const std::vector<Unit::TargetBox>& BattleInspect::targets(const Battle& b) { return b.targets_; }

std::weak_ptr<Battle> Battle::weakSelf() {
  return std::static_pointer_cast<Battle>(shared_from_this());
}

// The stack holds this listener, so it captures the stack and the battle weakly. A strong pointer
// to the stack would make it keep itself alive, and one to the battle would let a stack outlast it
// while still holding it. When either is gone the event does nothing.
void Battle::relay(const UnitPtr& stack, const char* event, void (Battle::*handler)(const UnitPtr&)) {
  stack->removeEventListener(event, kListenerKey);
  stack->addEventListener(
      event,
      [weak = weakSelf(), ws = std::weak_ptr<Unit>(stack), handler](platform::Event&) {
        auto b = weak.lock();
        auto s = ws.lock();
        if (b && s) ((*b).*handler)(s);
        return true;
      },
      kListenerKey);
}

void Battle::start() {
  const game::Metrics& m = game::metrics();
  const double contentWidth = platform::screenMetrics().contentWidth;
  auto me = std::static_pointer_cast<platform::Group>(shared_from_this());

  // A black screen under a strip of grass.
  background_ = platform::newRect(me, m.originX, m.originY, m.maximumX, m.maximumY);
  background_->fill = platform::kBlack;
  backgroundImage_ = platform::newImageRect(me, kGrassImage, m.maximumX, kGrassHeight);
  backgroundImage_->x = m.originX;
  backgroundImage_->y = m.originY;

  // The enemies in one column on the left, facing right.
  for (std::size_t k = 0; k < enemies_->size(); ++k) {
    const UnitPtr& e = (*enemies_)[k];
    // Rewards are summed before the fight because checkVictory() discards the enemy list before
    // they are shown or paid.
    rewardXP_ = game::addSat(rewardXP_, e->getRewardXP());
    hearts_ = game::addSat(hearts_, e->getRewardHearts());
    e->setPos(50, 32 + 64.0 * static_cast<double>(k));
    // Into the group first: a stack still marked removed by an earlier battle would make
    // sprites that refuse to play.
    insert(e);
    e->battleStart(true);
    relay(e, "aiAttack", &Battle::onAiAttack);
    e->flipAnimation();
  }

  // The party in two columns on the right: odd slots left, even slots right.
  if (!battleParty_) return;
  for (auto& [slot, u] : *battleParty_) {
    if (!u) continue;
    platform::print(std::to_string(slot));
    // Slots pair up in rows 96 apart: slots 1 and 2 stand at y 32, slots 3 and 4 at y 128, since
    // 48 * (3 - 1) and 48 * (4 - 2) both give 96.
    const double px = slot % 2 != 0 ? contentWidth - 192 : contentWidth - 96;
    const double py = slot % 2 != 0 ? 48.0 * (slot - 1) + 32 : 48.0 * (slot - 2) + 32;
    u->setPos(px, py);
    platform::print(u->getName() + " Battle x: " + num(u->x) + " y: " + num(u->y));
    insert(u);
    u->battleStart(false);
    relay(u, "displayTargets", &Battle::onDisplayTargets);
    relay(u, "displayActions", &Battle::onDisplayActions);
  }
}

void Battle::update(const platform::Event&) {
  if (outcome_) return;

  // Enemies first: a blow of theirs can end the battle for the party in this same frame.
  bool victory = true;
  // Starting from true means an empty or wholly dead list wins at once. A stack that dies during
  // its own update still counts as alive here, so the victory waits for the next update.
  if (enemies_) {
    for (std::size_t i = 0; i < enemies_->size(); ++i) {
      const UnitPtr e = (*enemies_)[i];
      if (e->isDead()) continue;
      e->update();
      victory = false;
    }
  } else {
    // The list is gone once the victory dialog is up; staying false here keeps a second dialog
    // from being made.
    victory = false;
  }
  checkVictory(victory);

  bool defeat = true;
  // Tested after checkVictory(), which may just have emptied the list. If both sides are dead,
  // victory therefore wins, and the party stands still while the dialog waits.
  if (enemies_ && battleParty_) {
    for (auto& [slot, u] : *battleParty_) {
      if (!u || u->isDead()) continue;
      u->update();
      defeat = false;
    }
  } else {
    defeat = false;
  }
  checkDefeat(defeat);
}

void Battle::checkVictory(bool victory) {
  if (!victory) return;
  enemies_.reset();
  const game::Metrics& m = game::metrics();
  const double contentHeight = platform::screenMetrics().contentHeight;

  // On the stage, over the charge bars and target boxes.
  victoryDialog_ = platform::newImageRect(nullptr, kBoxImage, m.maximumX, victoryBoxHeight(m));
  victoryDialog_->x = m.originX;
  victoryDialog_->y = contentHeight - kBoxHeight;

  victoryText_ = platform::newText(nullptr, "Victory!", victoryDialog_->x + 10, victoryDialog_->y,
                                   font::getFont(), font::getDamageSize());
  dialogLine_ = 0;

  std::weak_ptr<Battle> weak = weakSelf();
  victoryDialog_->addEventListener("touch", [weak](platform::Event& e) {
    auto b = weak.lock();
    return b ? b->onVictoryTouch(e) : true;
  });
}

// The box starts kBoxHeight above the content's bottom and must also cover the screen beyond it.
// With originY -44 and overflowHeight 60 it is max(140, 124) = 140 high.
double Battle::victoryBoxHeight(const game::Metrics& m) {
  return std::max(kBoxHeight + m.overflowHeight, kBoxHeight - m.originY);
}

// The first touch replaces "Victory!" with the rewards, and its release does nothing as
// dialogLine_ is 1. The second raises it to 2, and the next event of any other phase, even a move,
// closes the battle.
bool Battle::onVictoryTouch(platform::Event& e) {
  if (e.phase == "began") {
    if (victoryText_)
      victoryText_->setText("You get " + std::to_string(hearts_) + " hearts and " + std::to_string(rewardXP_) +
                            " XP!");
    ++dialogLine_;
  } else if (dialogLine_ >= 2) {
    // At least two touches began on the box: one whose end slid off it must not lock the battle.
    if (victoryDialog_) victoryDialog_->removeEventListeners("touch");
    // Set before finish(), which pays the rewards only when it finds this outcome.
    outcome_ = "victory";
    finish();
  }
  return true;
}

// A party with no living stack loses, an empty one included. The outcome is still unset while
// finish() runs, so nothing is paid.
void Battle::checkDefeat(bool defeat) {
  if (!defeat) return;
  // The party itself is left as it is, for the player record's defeat.
  battleParty_.reset();
  finish();
  outcome_ = "defeat";
}

// Needs battleParty_ to be set; finish() checks that before calling.
void Battle::unlistenParty() {
  for (auto& [slot, u] : *battleParty_) {
    if (!u) continue;
    u->removeEventListener("displayTargets", kListenerKey);
    u->removeEventListener("displayActions", kListenerKey);
  }
}

void Battle::finish() {
  if (enemies_) {
    for (const UnitPtr& e : *enemies_) {
      e->removeEventListener("aiAttack", kListenerKey);
      e->battleEnd();
    }
  }
  if (battleParty_) {
    unlistenParty();
    // The map is shared with whoever supplied the party, so the dead are lost to that owner too.
    // If slot 1 died and slot 2 lives, the survivor stays under key 2.
    for (auto it = battleParty_->begin(); it != battleParty_->end();) {
      const UnitPtr u = it->second;
      if (u && u->isDead()) {
        it = battleParty_->erase(it);  // the living keep their slot numbers
        continue;
      }
      if (u) u->battleEnd();
      ++it;
    }
  }
  if (victoryText_) victoryText_->removeSelf();
  if (victoryDialog_) victoryDialog_->removeSelf();
  if (background_) background_->removeSelf();
  if (backgroundImage_) backgroundImage_->removeSelf();
  victoryText_.reset();
  victoryDialog_.reset();
  background_.reset();
  backgroundImage_.reset();

  if (outcome_ == "victory") {
    if (player()) {
      player()->rewardXP(rewardXP_);
      player()->rewardHearts(hearts_);
    } else {
      platform::print("Battle: no player record to reward");
    }
  }
}

// Clears the actions of the whole party first, so the menu of the stack chosen before does not
// stay beside the new one.
void Battle::onDisplayActions(const UnitPtr& stack) {
  if (battleParty_) {
    for (auto& [slot, u] : *battleParty_) {
      if (!u) continue;
      platform::print("removing actions from " + u->getName());
      u->removeActions();
    }
  }
  stack->displayActions();
}

void Battle::onDisplayTargets(const UnitPtr& stack) {
  platform::print("displayTargets for " + stack->getName());
  selectedUnit_ = stack;
  targets_.clear();
  // A choice can still arrive after the victory has emptied the list; the stack's menu is then
  // closed and nothing stays selected.
  if (!enemies_) {
    stack->removeActions();
    selectedUnit_.reset();
    return;
  }
  platform::print("Targets:");
  std::weak_ptr<Battle> weak = weakSelf();
  for (const UnitPtr& e : *enemies_) {
    if (e->isDead()) continue;
    platform::print(e->getName() + " x: " + num(e->x) + " y: " + num(e->y) + " width: " + num(e->width()) +
                    " height: " + num(e->height()));
    targets_.push_back({e->x, e->y, static_cast<double>(e->getWidth()), static_cast<double>(e->getHeight())});
    std::weak_ptr<Unit> we = e;
    // The enemy holds this listener, so it too captures weakly. onTargetTouch() removes it from
    // every enemy once the choice is over.
    e->addEventListener(
        "touch",
        [weak, we](platform::Event& ev) {
          auto b = weak.lock();
          auto u = we.lock();
          return b && u ? b->onTargetTouch(u, ev) : true;
        },
        kTargetKey);
  }
  stack->displayTargets(targets_);
}

void Battle::onAiAttack(const UnitPtr& enemy) {
  if (battleParty_) enemy->aiAttack(*battleParty_);
}

// The attack is launched when the touch begins; its end only tidies up. An end without a beginning
// on this enemy is ignored, so a finger that slid in from elsewhere cannot cancel the selection.
bool Battle::onTargetTouch(const UnitPtr& enemy, platform::Event& e) {
  const bool focused = stackOf(focusedTarget_) == enemy;
  if (e.phase == "began") {
    // The selected stack may have been killed while its targets were on show, and a dead one must
    // not strike.
    if (selectedUnit_ && !selectedUnit_->isDead()) {
      selectedUnit_->hideTargets();
      selectedUnit_->attack(enemy);
    }
    platform::setFocus(enemy);
    focusedTarget_ = enemy;
  } else if (e.phase == "moved" || !focused) {
    // nothing
  } else if (e.phase == "ended" || e.phase == "cancelled") {
    if (selectedUnit_) selectedUnit_->removeActions();
    selectedUnit_.reset();
    if (enemies_)
      for (const UnitPtr& u : *enemies_) u->removeEventListener("touch", kTargetKey);
    // Focus is released only if this enemy still has it, so that a focus taken by another object
    // in the meantime is kept.
    if (platform::isFocused(enemy.get())) platform::setFocus(nullptr);
    focusedTarget_.reset();
  }
  return true;
}
