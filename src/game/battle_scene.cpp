#include "game/battle_scene.hpp"
#include "game/battle_scene_inspect.hpp"

#include <cstdlib>
#include <limits>

#include "game/player.hpp"
#include "game/ui.hpp"
#include "game/worlddata.hpp"
#include "platform/console.hpp"
#include "platform/random.hpp"
#include "platform/runtime.hpp"
#include "platform/scenes.hpp"

namespace battleScene {
namespace {

constexpr const char* kSceneName = "battleScene";

struct State {
  std::vector<UnitPtr> enemies;
  BattlePtr battle;
  platform::ListenerToken frameToken = 0;
  bool settled = false;    // the outcome has been acted on (a defeat taken from the record)
  bool requested = false;  // the change of scene is asked for once, when no other change runs
};
// Never destroyed: it may hold display objects at exit.
State& state() {
  static State& s = *new State();
  return s;
}

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool onFrame(platform::Event& e) {
  State& s = state();
  const BattlePtr b = s.battle;  // a change of scene below forgets the module's battle
  if (!b || s.requested) return false;
  if (!s.settled) b->update(e);
  const auto& outcome = b->getOutcome();
  if (outcome != "victory" && outcome != "defeat") return false;
  if (!s.settled) {
    s.settled = true;
    if (outcome == "defeat" && player()) player()->defeated();
  }
  // A battle may end while the fade into it still runs, which would refuse the request: it is
  // asked for in the first frame after that change.
  if (platform::sceneTransitionRunning()) return false;
  s.requested = true;
  ui::fadeTo(outcome == "victory" ? "world" : "defeat");
  return false;
}

void create() {
  State& s = state();
  s.enemies = getBattleEnemies();
  std::shared_ptr<Battle::Party> party;
  if (player()) {
    party = std::shared_ptr<Battle::Party>(player(), &player()->getBattleParty());
  } else {
    platform::print("battleScene: no player record; the party is empty");
    party = std::make_shared<Battle::Party>();
  }
  // The battle's group stays out of the scene's view: it holds the player's own stacks.
  s.battle = Battle::create(std::move(party), s.enemies);
  s.battle->start();
  worldData().currentBattle = s.battle;
  s.settled = s.requested = false;
  if (s.frameToken != 0) platform::runtimeEvents().removeEventListener(s.frameToken);
  s.frameToken = platform::runtimeEvents().addEventListener("enterFrame", onFrame);
}

void onExit() {
  State& s = state();
  if (s.frameToken != 0) platform::runtimeEvents().removeEventListener(s.frameToken);
  s.frameToken = 0;
  worldData().currentBattle.reset();
  // Nothing shows the battle any more. One left unfinished lets go of its stacks first, so no
  // charge bar or target box stays on the stage; the party's stacks come back wherever the next
  // scene inserts them.
  if (s.battle) {
    if (!s.battle->getOutcome()) s.battle->finish();
    s.battle->removeSelf();
  }
  s.battle.reset();
  s.enemies.clear();
}

}  // namespace

std::vector<GroupToken> parseGroup(std::string_view text) {
  std::vector<GroupToken> out;
  std::size_t i = 0;
  std::size_t from = 0;  // letters before this belong to an earlier token
  while (i < text.size()) {
    if (text[i] != ':') {
      ++i;
      continue;
    }
    std::size_t begin = i;
    while (begin > from && isLetter(text[begin - 1])) --begin;
    std::size_t end = i + 1;
    while (end < text.size() && isDigit(text[end])) ++end;
    if (begin == i || end == i + 1) {
      ++i;
      continue;
    }
    GroupToken t;
    t.kind = std::string(text.substr(begin, i - begin));
    bool capped = false;
    for (std::size_t k = i + 1; k < end; ++k) {
      t.count = t.count * 10 + (text[k] - '0');
      if (t.count > maxGroupSoldiers) {
        t.count = maxGroupSoldiers;
        capped = true;
        break;
      }
    }
    if (capped)
      platform::print("WARNING(getBattleEnemies): " + std::string(text.substr(begin, end - begin)) +
                      ": soldier count capped at " + std::to_string(maxGroupSoldiers));
    out.push_back(std::move(t));
    i = from = end;
  }
  return out;
}

std::vector<UnitPtr> getBattleEnemies() {
  std::vector<UnitPtr> list;
  const WorldData& w = worldData();
  if (!w.enemyPool || !w.enemyPoolLength || *w.enemyPoolLength < 1) {
    platform::print("WARNING(getBattleEnemies): the map has no enemy groups; the battle has no enemies");
    return list;
  }
  const int n = *w.enemyPoolLength;
  const int r = platform::random(1, n);
  const int last = w.lastEnemyGroup.value_or(n);
  const long long number = std::llabs(static_cast<long long>(r) - last) + 1;
  auto it = number <= std::numeric_limits<int>::max() ? w.enemyPool->find(static_cast<int>(number))
                                                      : w.enemyPool->end();
  if (it == w.enemyPool->end()) {
    platform::print("WARNING(getBattleEnemies): no enemy group " + std::to_string(number));
    return list;
  }
  for (const GroupToken& t : parseGroup(it->second)) {
    if (t.count < 1) {
      platform::print("WARNING(getBattleEnemies): " + t.kind + ":0 has no soldiers and is left out");
      continue;
    }
    UnitPtr u = Unit::create(t.kind, t.count);
    if (!u->valid()) {
      platform::print("WARNING(getBattleEnemies): unknown kind " + t.kind + " is left out");
      continue;
    }
    list.push_back(std::move(u));
  }
  return list;
}

void load(platform::Scene& scene) {
  scene.on("create", create);
  scene.on("exit", onExit);
}

void registerScene() { platform::registerScene(kSceneName, load); }

const BattlePtr& battle() { return state().battle; }
const std::vector<UnitPtr>& enemies() { return state().enemies; }

}  // namespace battleScene
