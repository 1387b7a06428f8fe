// One real-time battle between the player's party and one enemy group: the layout, the frame
// step with its victory and defeat checks, the victory box with the rewards, and the touch flow
// by which a charged stack is ordered to attack (touch the stack, release an action button,
// touch an enemy).
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/metrics.hpp"
#include "game/unit.hpp"
#include "platform/display.hpp"
#include "platform/event.hpp"

class Battle : public platform::Group {
 public:
  using Party = Unit::Party;

  // The battle group, on the stage and empty until start. The battle works on the party map it
  // is given (the player's own), never on a copy.
  static std::shared_ptr<Battle> create(std::shared_ptr<Party> battleParty, std::vector<UnitPtr> enemies);
  ~Battle() override;

  void start();
  // One frame; the frame's time plays no part, the battle counts frames.
  void update(const platform::Event& frame = platform::Event());
  void checkVictory(bool victory);
  void checkDefeat(bool defeat);
  // Ends the battle: lets go of the stacks, removes the backgrounds and the victory box, and
  // pays the rewards of a victory.
  void finish();
  // None while the battle runs, then "victory" or "defeat".
  const std::optional<std::string>& getOutcome() const { return outcome_; }

  // The victory box's height: 80 with the window's pixel overflow, and at least enough to
  // reach the bottom of a window taller than the content area.
  static double victoryBoxHeight(const game::Metrics& m);

  struct Token {};
  Battle(Token, std::shared_ptr<Party> battleParty, std::vector<UnitPtr> enemies);

 private:
  friend struct BattleInspect;  // reads what the battle holds

  std::weak_ptr<Battle> weakSelf();
  void onDisplayActions(const UnitPtr& stack);
  void onDisplayTargets(const UnitPtr& stack);
  void onAiAttack(const UnitPtr& enemy);
  // A stack's `event` calls `handler` with the stack while both the battle and the stack live;
  // the battle's earlier listener of that event on the stack goes.
  void relay(const UnitPtr& stack, const char* event, void (Battle::*handler)(const UnitPtr&));
  bool onTargetTouch(const UnitPtr& enemy, platform::Event& e);
  bool onVictoryTouch(platform::Event& e);
  void unlistenParty();

  std::shared_ptr<Party> battleParty_;
  std::optional<std::vector<UnitPtr>> enemies_;
  std::optional<std::string> outcome_;
  std::int64_t rewardXP_ = 0;
  std::int64_t hearts_ = 0;
  platform::RectPtr background_;
  platform::ImagePtr backgroundImage_;
  platform::ImagePtr victoryDialog_;
  platform::TextPtr victoryText_;
  int dialogLine_ = 0;
  UnitPtr selectedUnit_;
  std::vector<Unit::TargetBox> targets_;
  std::weak_ptr<Unit> focusedTarget_;  // the enemy that holds the touch focus, marked
};

using BattlePtr = std::shared_ptr<Battle>;
