/*
 * Holds the player's record: the battle party by position, the reserves in a list, hearts,
 * experience and the walking sprite. create fills both collections, the swap and move methods
 * exchange stacks between places, buyUnit adds to them, and the remove methods drop emptied
 * stacks. Positions passed in count from 1, so reserve n sits at index n - 1; a battle position
 * without a stack may have no entry at all.
 */
#include "game/player.hpp"
#include "game/player_inspect.hpp"

#include <algorithm>
#include <limits>

#include "game/saturating.hpp"
#include "platform/console.hpp"

// Never destroyed: the record's stacks hold textures, which must not outlive the platform's own
// static tables at exit.
std::shared_ptr<Player>& player() {
  static auto& p = *new std::shared_ptr<Player>();
  return p;
}

using game::addSat;
using game::subSat;

Player::Player(Token, std::string_view faction) : faction_(faction) {}

// A new player has the starter at position 1, two Archers at 2, and ten reserve stacks. Without a
// starter, position 1 stays empty and "Unit" is listed as unlocked in its place.
std::shared_ptr<Player> Player::create(std::string_view faction, UnitPtr starter) {
  auto p = std::make_shared<Player>(Token{}, faction);
  p->reserves_.push_back(Unit::create("Archer", 2));
  p->reserves_.push_back(Unit::create("DemonMother", 50));
  for (int i = 0; i < 7; ++i) p->reserves_.push_back(Unit::create("Archer", 2));
  p->reserves_.push_back(Unit::create("FireGolem", 2));
  const std::string starterKind = starter ? starter->getName() : std::string("Unit");
  if (starter) p->battleParty_[1] = std::move(starter);
  p->battleParty_[2] = Unit::create("Archer", 2);
  p->unlockedUnits_ = {starterKind, "FireGolem"};
  platform::UniformSheetOptions o;
  o.frameWidth = 32;
  o.frameHeight = 32;
  o.numFrames = 64;
  p->spriteSheet_ = platform::newImageSheet("images/npc_sheet.png", o);
  // Frames 17 to 32 are the sheet's second character, the block npcSequences reaches with offset 1
  // (b = 16).
  p->sequenceData_ = {{"up", {29, 30, 31, 32}, 400, 0},
                      {"down", {17, 18, 19, 20}, 400, 0},
                      {"left", {21, 22, 23, 24}, 400, 0},
                      {"right", {25, 26, 27, 28}, 400, 0}};
  return p;
}

void Player::dump() const {
  platform::print("Player:" + std::to_string(id_) + "\t" + username_);
  for (const auto& [slot, u] : battleParty_)
    if (u) platform::print(std::to_string(slot) + ":" + u->dump());
}

// Whatever stood at pos is replaced without cleanup(). A null unit is stored as it is, which is
// why loops over the party test each pointer.
void Player::addBattlePartyUnit(int pos, UnitPtr unit) { battleParty_[pos] = std::move(unit); }

void Player::addReserveUnit(UnitPtr unit) { reserves_.push_back(std::move(unit)); }

namespace {
// Compares kind and size, not identity: the remove methods drop every stack of the unit's kind
// with size 0 and leave those with soldiers.
bool emptiedOfKind(const UnitPtr& candidate, const UnitPtr& unit) {
  return candidate && unit && candidate->getArmySize() == 0 && candidate->getName() == unit->getName();
}
}  // namespace

void Player::removeBattlePartyUnit(const UnitPtr& unit) {
  const UnitPtr keep = unit;  // the caller's stack may be one of those removed
  for (auto it = battleParty_.begin(); it != battleParty_.end();) {
    if (emptiedOfKind(it->second, keep)) {
      it->second->cleanup();
      it = battleParty_.erase(it);
    } else {
      ++it;
    }
  }
}

void Player::removeReserveUnit(const UnitPtr& unit) {
  // erase_if shifts elements, so a reference into reserves_ could soon name another stack; the
  // copy keeps the right one. Stacks behind a removed one move up a position.
  const UnitPtr keep = unit;
  std::erase_if(reserves_, [&](const UnitPtr& u) {
    if (!emptiedOfKind(u, keep)) return false;
    u->cleanup();
    return true;
  });
}

bool Player::isOnlyPartyStack(const UnitPtr& unit) const {
  if (!unit) return false;
  bool found = false;
  for (const auto& [slot, u] : battleParty_) {
    if (!u) continue;
    if (u != unit) return false;
    found = true;
  }
  return found;
}

void Player::swapBattlePartyUnits(int pos1, int pos2) {
  // Both entries are erased and just the real stacks written back, so swapping 1 with an empty 4
  // moves the stack and leaves no null entry at 1. Equal positions change nothing.
  UnitPtr a = battleParty_.count(pos1) ? battleParty_[pos1] : nullptr;
  UnitPtr b = battleParty_.count(pos2) ? battleParty_[pos2] : nullptr;
  battleParty_.erase(pos1);
  battleParty_.erase(pos2);
  if (b) battleParty_[pos1] = b;
  if (a) battleParty_[pos2] = a;
}

void Player::swapReserveUnits(int pos1, int pos2) {
  const auto n = static_cast<int>(reserves_.size());
  if (pos1 < 1 || pos2 < 1 || pos1 > n || pos2 > n) {
    platform::print("swapReserveUnits: no reserve at " + std::to_string(pos1 < 1 || pos1 > n ? pos1 : pos2));
    return;
  }
  std::swap(reserves_[pos1 - 1], reserves_[pos2 - 1]);
}

// An exchange despite the name: pos1 is a battle position and pos2 a reserve one;
// moveReserveUnitToBattle takes them the other way round.
void Player::moveBattleUnitToReserve(int pos1, int pos2) {
  auto it = battleParty_.find(pos1);
  const auto n = static_cast<int>(reserves_.size());
  // Both places must hold a stack, so the reserves never get a gap.
  if (it == battleParty_.end() || !it->second || pos2 < 1 || pos2 > n || !reserves_[pos2 - 1]) {
    platform::print("moveBattleUnitToReserve: both places must hold a stack");
    return;
  }
  platform::print("temp :" + it->second->getName());
  platform::print(reserves_[pos2 - 1]->getName());
  std::swap(it->second, reserves_[pos2 - 1]);
}

void Player::moveReserveUnitToBattle(int pos1, int pos2) {
  const auto n = static_cast<int>(reserves_.size());
  auto it = battleParty_.find(pos2);
  platform::print(std::to_string(pos1) + std::to_string(pos2));
  if (pos1 < 1 || pos1 > n || !reserves_[pos1 - 1] || it == battleParty_.end() || !it->second) {
    platform::print("moveReserveUnitToBattle: both places must hold a stack");
    return;
  }
  platform::print("temp :" + reserves_[pos1 - 1]->getName());
  platform::print(it->second->getName());
  std::swap(reserves_[pos1 - 1], it->second);
}

void Player::buyUnit(std::string_view unitName, std::int64_t armySize, std::int64_t heartsCost) {
  auto grow = [&](const UnitPtr& u) { u->setArmySize(addSat(u->getArmySize(), armySize)); };
  // The party is searched before the reserves, and one stack grows. For a new Human player, 5 more
  // Archers raise the party's stack from 2 to 7 and leave the reserve Archers alone.
  UnitPtr found;
  for (const auto& [slot, u] : battleParty_)
    if (u && u->getName() == unitName) {
      found = u;
      break;
    }
  if (!found)
    for (const auto& u : reserves_)
      if (u && u->getName() == unitName) {
        found = u;
        break;
      }
  if (found) grow(found);
  else reserves_.push_back(Unit::create(unitName, armySize));
  // The shop checks the price before it calls.
  hearts_ = subSat(hearts_, heartsCost);
}

// cleanup() runs on each stack before the collections let go of it; hearts, level and experience
// stay.
void Player::defeated() {
  for (auto& [slot, u] : battleParty_)
    if (u) u->cleanup();
  for (auto& u : reserves_)
    if (u) u->cleanup();
  battleParty_.clear();
  reserves_.clear();
}

Player::WalkingSprite Player::getSprite() {
  WalkingSprite out;
  if (!spriteSheet_) {
    platform::print("Player: the hero's sheet images/npc_sheet.png is missing");
    return out;
  }
  // Each call makes a new sprite, and sprite_ remembers the latest. The location is given when
  // both coordinates are known, otherwise left empty.
  out.sprite = platform::newSprite(nullptr, spriteSheet_, sequenceData_);
  if (lastLocX_ && lastLocY_) {
    out.locX = lastLocX_;
    out.locY = lastLocY_;
  }
  sprite_ = out.sprite;
  return out;
}

void Player::setLastLocation(std::optional<int> locX, std::optional<int> locY) {
  lastLocX_ = locX;
  lastLocY_ = locY;
}

void Player::levelUp() {
  level_ += 1;
  nextXP_ = 100;
}

void Player::rewardXP(std::int64_t xp) {
  curXP_ = addSat(curXP_, xp);
  // nextXP_ counts down to the next level: with 30 left, a reward of 250 gives -220, one level up
  // and a fresh 100, while curXP_ takes the full 250.
  nextXP_ = subSat(nextXP_, xp);
  if (nextXP_ <= 0) levelUp();  // the surplus is dropped
}

void Player::rewardHearts(std::int64_t rewardHearts) { hearts_ = addSat(hearts_, rewardHearts); }

const platform::SpritePtr& PlayerInspect::sprite(const Player& player) { return player.sprite_; }
std::optional<int> PlayerInspect::lastLocX(const Player& player) { return player.lastLocX_; }
std::optional<int> PlayerInspect::lastLocY(const Player& player) { return player.lastLocY_; }
