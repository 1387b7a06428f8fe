// The army menu, scene "menuScene": tabs for the army, the player, the inventory and settings.
// The army tab shows the battle party in five large slots and the reserves in a scrolling strip;
// touching two slots in turn swaps, merges or splits stacks, or shows one stack's statistics.
#pragma once
#include <memory>

#include "game/unit.hpp"
#include "platform/display.hpp"
#include "platform/event.hpp"
#include "platform/scenes.hpp"

namespace menuScene {

inline constexpr double TAB_BUTTON_HEIGHT = 32;
inline constexpr double TAB_BUTTON_WIDTH = 32;
inline constexpr double MAX_UNIT_WIDTH = 96;
inline constexpr double MAX_UNIT_HEIGHT = 64;

// A slot of the army view; it holds at most one stack and knows its 1-based position.
class PartySlot : public platform::RoundedRect {
 public:
  bool isReserveSlot() const { return reserve_; }
  void setUnit(UnitPtr unit) { unit_ = std::move(unit); }
  const UnitPtr& getContainedUnit() const { return unit_; }
  int getSlotNumber() const { return slotNumber_; }
  void selectSlot();
  void unselectSlot();

 protected:
  PartySlot(double x, double y, double w, double h, int slotNumber, bool reserve);

 private:
  UnitPtr unit_;
  int slotNumber_ = 0;
  bool reserve_ = false;
};
using PartySlotPtr = std::shared_ptr<PartySlot>;

class BattlePartySlot : public PartySlot {
 public:
  // Not inserted anywhere yet.
  static std::shared_ptr<BattlePartySlot> create(double x, double y, int slotNumber);
  BattlePartySlot(double x, double y, int slotNumber);
};

class ReservePartySlot : public PartySlot {
 public:
  static std::shared_ptr<ReservePartySlot> create(double x, double y, int slotNumber);
  ReservePartySlot(double x, double y, int slotNumber);
};

// The scene's load step (adds its listeners).
void load(platform::Scene& scene);

// The tab handlers and the slot touch handler.
void displayArmyInfo();
void displayPlayerInfo();
void displayInventory();
void displaySettings();
bool selectUnit(const PartySlotPtr& slot, platform::Event& e);

}  // namespace menuScene
