// Unit stacks: the kind as the catalogue describes it, the rules of a stack (frame texts, row
// reading, charging in tenths, the damage table, the charge bar width) and the stack itself.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace unit {

inline constexpr int gameSpeed = 10;  // divisor of the charge step
inline constexpr int readyTime = 80;  // the charge at which a stack is charged
// The charge is kept as a whole count of tenths so that 80 is exactly reachable.
inline constexpr std::int64_t readyTenths = std::int64_t{readyTime} * gameSpeed;
inline constexpr int maxBarWidth = 50;

// One catalogue value: NULL, whole number, real or text (NULL is never the text "nil").
using CatalogueValue = std::variant<std::monostate, std::int64_t, double, std::string>;
using CatalogueRow = std::map<std::string, CatalogueValue, std::less<>>;

struct Sequence {
  std::string name;
  std::vector<int> frames;
  int time = 0;       // milliseconds per pass
  int loopCount = 0;  // 0 loops for ever
};

struct SheetSpec {
  std::string path;
  int frameWidth = 0, frameHeight = 0, widthFrames = 0, heightFrames = 0;
  int frameCount() const;
  bool usable() const;  // a path and positive sizes
};

struct Kind {
  bool found = false;
  std::int64_t id = 0;
  std::string name = "Unit";
  std::int64_t maxHP = 1, atk = 0, def = 0, agi = 0;
  double block = 0, mblock = 0;
  std::int64_t hearts = 0, rewardXP = 0;
  SheetSpec sheet;
  std::vector<Sequence> sequences;
  std::optional<SheetSpec> dmgSheet;
  std::vector<Sequence> dmgSequences;
};

// Every decimal digit of the text is one frame, in order; other characters are skipped.
std::vector<int> framesFromText(std::string_view text);

// Builds a kind from its `units_unit` row and its `units_unitanimation` rows. Frames outside a
// sheet are dropped and sequences left empty are left out, each with a console line; `max_hp`
// below 1 reads as 1 and NULL statistics as 0, reported in one line.
Kind kindFromRows(const CatalogueRow& unitRow, const std::vector<CatalogueRow>& animationRows);

// Saturating 64-bit product: soldier counts come from data and may be large.
std::int64_t mulSat(std::int64_t a, std::int64_t b);

// The damage table. Returns the number shown; updates soldiers and hit points; sets `dies`.
struct DamageOutcome {
  std::int64_t shown = 0;
  bool dies = false;
};
DamageOutcome applyDamage(std::int64_t dmg, std::int64_t def, std::int64_t maxHP,
                          std::int64_t& armySize, std::int64_t& curHP);

// Width of a charge bar for a charge of `tenths` (never below 0).
int barWidthForTenths(std::int64_t tenths);
// Width for a charge given as a fraction of a full charge (never below 0).
int barWidthForFraction(double fraction);

}  // namespace unit
