// The record of the one player of a run: faction, army, hearts, experience and the hero's sprite.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/unit.hpp"
#include "platform/display.hpp"

class Player {
 public:
  using Party = Unit::Party;  // slot number (1 to 5) -> stack; slots may be empty
  using Reserves = std::vector<UnitPtr>;

  // A walking sprite for the world map with the tile it should start on, when one is known.
  struct WalkingSprite {
    platform::SpritePtr sprite;
    std::optional<int> locX, locY;
  };

  // Makes the ten reserve stacks, then the party's second stack, then the hero's sheet.
  static std::shared_ptr<Player> create(std::string_view faction, UnitPtr starter);

  void dump() const;
  const std::string& getFaction() const { return faction_; }
  std::vector<std::string>& getUnlockedUnits() { return unlockedUnits_; }
  void addUnlockedUnit(std::string_view unitName) { unlockedUnits_.emplace_back(unitName); }
  Party& getBattleParty() { return battleParty_; }
  Reserves& getReserves() { return reserves_; }
  int getMaxBattleSlots() const { return maxBattleSlots_; }
  void addBattlePartyUnit(int pos, UnitPtr unit);
  void addReserveUnit(UnitPtr unit);
  void removeBattlePartyUnit(const UnitPtr& unit);
  void removeReserveUnit(const UnitPtr& unit);
  // True when `unit` is the battle party's only stack: the menu never takes it out of the party,
  // since a battle with no party stack is lost at once and the defeat drops every reserve.
  bool isOnlyPartyStack(const UnitPtr& unit) const;
  void swapBattlePartyUnits(int pos1, int pos2);
  void swapReserveUnits(int pos1, int pos2);
  // Positions of the reserves count from 1.
  void moveBattleUnitToReserve(int pos1, int pos2);
  void moveReserveUnitToBattle(int pos1, int pos2);
  void buyUnit(std::string_view unitName, std::int64_t armySize, std::int64_t heartsCost);
  void defeated();
  WalkingSprite getSprite();
  void setLastLocation(std::optional<int> locX, std::optional<int> locY);
  int getLevel() const { return level_; }
  std::int64_t getCurXP() const { return curXP_; }
  std::int64_t getNextXP() const { return nextXP_; }
  std::int64_t getHearts() const { return hearts_; }
  void levelUp();
  void rewardXP(std::int64_t xp);
  void setHearts(std::int64_t newHearts) { hearts_ = newHearts; }
  void rewardHearts(std::int64_t rewardHearts);

  struct Token {};
  Player(Token, std::string_view faction);

 private:
  friend struct PlayerInspect;  // reads the hero's sprite and last location

  std::string faction_;
  int id_ = 0;
  std::string username_ = "rookie";
  std::int64_t curXP_ = 0, nextXP_ = 100;
  int level_ = 1;
  std::int64_t hearts_ = 10;
  int maxBattleSlots_ = 5;
  Party battleParty_;
  Reserves reserves_;
  std::vector<std::string> unlockedUnits_;
  platform::ImageSheetPtr spriteSheet_;
  std::vector<platform::Sequence> sequenceData_;
  platform::SpritePtr sprite_;
  std::optional<int> lastLocX_, lastLocY_;
};

// The player of the run, made by the faction choice.
std::shared_ptr<Player>& player();
