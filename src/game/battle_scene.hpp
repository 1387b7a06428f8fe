// The scene "battleScene": draws one enemy group from the current map's pool, runs a battle
// against the player's party every frame and leaves for the world after a victory or for
// "defeat" after a defeat.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/unit.hpp"
#include "platform/scenes.hpp"

namespace battleScene {

// Soldier counts above this, read from a map's group text, are capped with a console line.
inline constexpr std::int64_t maxGroupSoldiers = 1'000'000;

// One token of a group text: a kind's name (letters only) and a soldier count.
struct GroupToken {
  std::string kind;
  std::int64_t count = 0;
  bool operator==(const GroupToken&) const = default;
};
// The tokens of a group text, left to right. A token is a run of letters, a colon and a run of
// digits; any other characters separate tokens. Counts are capped at maxGroupSoldiers.
std::vector<GroupToken> parseGroup(std::string_view text);

// The enemy stacks of a new battle, from a group of worldData's pool drawn at random. A missing
// pool, a missing group or a text without tokens gives no enemies; kinds the catalogue lacks
// and empty stacks are left out with a console line.
std::vector<UnitPtr> getBattleEnemies();

// The scene's load step and its registration under "battleScene".
void load(platform::Scene& scene);
void registerScene();

}  // namespace battleScene
