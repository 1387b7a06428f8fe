// The kind of a unit stack as the catalogue describes it: its statistics, its sheets and their
// frame sequences, and the reading of its rows.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace unit {

// The highest frame a sequence can name: each frame is one decimal digit.
inline constexpr int maxNamedFrame = 9;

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

// The kind named `name` from the catalogue open in worlddata, asked with bound parameters. A
// name the catalogue lacks gives a kind with `found` false and the line "kind not found: name".
Kind readKind(std::string_view name);

}  // namespace unit
