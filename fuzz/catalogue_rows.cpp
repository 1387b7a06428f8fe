// Catalogue rows of any values make a kind, and a stack of it goes through what the screens and a
// battle do with it. The first line is the units_unit row, each further line a units_unitanimation
// row; values are tab-separated in the tables' column order: empty is NULL, a number is a number,
// anything else text.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/unit.hpp"
#include "map_fuzz.hpp"

namespace {

// Position is the only link between input and name: the first tab-separated field goes under "id",
// the second under "name". Inserting or reordering a name changes what existing inputs mean.
const char* const kUnitColumns[] = {"id", "name", "attack", "defense", "agility", "max_hp", "block_percent",
                                    "magic_block_percent", "reward_hearts", "reward_exp", "spritesheet",
                                    "spritesheet_width", "spritesheet_height", "spritesheet_width_frames",
                                    "spritesheet_height_frames", "dmg_spritesheet", "dmg_spritesheet_width",
                                    "dmg_spritesheet_height", "dmg_spritesheet_width_frames",
                                    "dmg_spritesheet_height_frames"};
const char* const kAnimationColumns[] = {"unit_id", "name", "frames", "time", "loop_count", "is_dmg_animation"};

// Integer is tried before floating point, and a parse counts only if it consumes the whole field.
// So "12" is an integer, "1.5" a double, "12abc" text, and digits too large for 64 bits fall
// through to double.
unit::CatalogueValue valueOf(std::string_view v) {
  if (v.empty()) return std::monostate{};
  std::int64_t i = 0;
  if (auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), i); ec == std::errc() && p == v.data() + v.size())
    return i;
  double d = 0;
  if (auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), d); ec == std::errc() && p == v.data() + v.size())
    return d;
  return std::string(v);
}

// N comes from the column array, so fields past the last column are dropped. Columns the line
// doesn't reach stay absent from the row, while an empty field before a later one is stored as
// NULL.
template <std::size_t N>
unit::CatalogueRow rowOf(std::string_view line, const char* const (&columns)[N]) {
  unit::CatalogueRow row;
  for (std::size_t c = 0; c < N && !line.empty(); ++c) {
    const auto tab = line.find('\t');
    row[columns[c]] = valueOf(line.substr(0, tab));
    line = tab == std::string_view::npos ? std::string_view{} : line.substr(tab + 1);
  }
  return row;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzmap::startPlatform(GALE_BUILD_DIR "/assets");
  std::string_view text(reinterpret_cast<const char*>(data), size);
  // The hash supplies every choice the rows don't make (random seed, stack sizes, battle side,
  // damage), so an input repeats the same choices.
  const std::uint64_t h = fuzzmap::hashOf(text);
  platform::seedRandom(h);
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto eol = text.find('\n');
    lines.push_back(text.substr(0, eol));
    text = eol == std::string_view::npos ? std::string_view{} : text.substr(eol + 1);
  }
  // Only zero-length input stops here; a lone newline yields one empty line and goes on with an
  // empty unit row.
  if (lines.empty()) return 0;
  const unit::CatalogueRow unitRow = rowOf(lines[0], kUnitColumns);
  std::vector<unit::CatalogueRow> animations;
  for (std::size_t i = 1; i < lines.size(); ++i) animations.push_back(rowOf(lines[i], kAnimationColumns));
  const std::int64_t counts[] = {0, 1, 7, 1'000'000, INT64_MAX, -3};
  // With h = 9, this stack gets counts[3], 1,000,000, and the foe gets counts[1], 1.
  auto u = Unit::fromKind(unit::kindFromRows(unitRow, animations), counts[h % 6]);
  auto foe = Unit::fromKind(unit::kindFromRows(unitRow, animations), counts[(h >> 3) % 6]);
  platform::stage()->insert(u);
  platform::stage()->insert(foe);
  u->setPos(200, 100);
  foe->setPos(50, 50);
  for (auto display : {&Unit::menuDisplay, &Unit::reservesDisplay, &Unit::shopDisplay, &Unit::statusDisplay}) {
    (u.get()->*display)(platform::stage());
    platform::advanceFrames(1);
    u->cleanup();
  }
  u->battleStart(h & 1);
  foe->battleStart(true);
  for (int i = 0; i < 4; ++i) {
    u->update();
    foe->update();
  }
  u->displayActions();
  u->attack(foe);
  Unit::Party party{{1, u}};
  foe->aiAttack(party);
  platform::advanceFrames(6);
  // The shift clears the top bit, so the damage ranges from 0 to INT64_MAX and is never negative.
  u->takeDamage(static_cast<std::int64_t>(h >> 1));
  u->battleEnd();
  foe->battleEnd();
  u->removeSelf();
  foe->removeSelf();
  platform::resetStage();
  return 0;
}
