/*
 * Turns catalogue rows into a Kind and does the arithmetic of a stack in battle. kindFromRows
 * reads the unit row first, because the frame counts of its sheets decide which animation frames
 * survive afterwards. A RowReader converts column values and collects the names of NULL columns
 * for one shared console line. Damage and bar widths depend only on their arguments, and sums that
 * could overflow stick at the limits of their type.
 */
#include "unit.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/console.hpp"

namespace unit {

int SheetSpec::frameCount() const {
  if (widthFrames <= 0 || heightFrames <= 0) return 0;
  // Multiplied in 64 bits and then capped: 100000 by 100000 frames gives the largest int instead
  // of overflowing.
  return static_cast<int>(std::min<std::int64_t>(std::int64_t{widthFrames} * heightFrames,
                                                 std::numeric_limits<int>::max()));
}

bool SheetSpec::usable() const {
  return !path.empty() && frameWidth > 0 && frameHeight > 0 && frameCount() > 0;
}

// The text "12,3" gives 1, 2, 3. A 0 is kept here and falls out later in sequenceFrom, where
// frames start at 1.
std::vector<int> framesFromText(std::string_view text) {
  std::vector<int> frames;
  for (char c : text)
    if (c >= '0' && c <= '9') frames.push_back(c - '0');
  return frames;
}

namespace {

// Reads catalogue columns, noting which statistics were NULL or missing.
struct RowReader {
  // Held by reference, so a reader must not outlive its row.
  const CatalogueRow& row;
  std::vector<std::string> nulls;

  const CatalogueValue* find(std::string_view column) const {
    auto it = row.find(column);
    return it == row.end() ? nullptr : &it->second;
  }
  // A column missing from the row counts as NULL too.
  static bool isNull(const CatalogueValue* v) {
    return !v || std::holds_alternative<std::monostate>(*v);
  }
  // Reads any stored type as a whole number. Only NULL or missing columns are noted in nulls; a
  // non-finite real or text without digits becomes 0 silently.
  std::int64_t whole(std::string_view column) {
    const CatalogueValue* v = find(column);
    if (isNull(v)) {
      nulls.emplace_back(column);
      return 0;
    }
    if (auto* i = std::get_if<std::int64_t>(v)) return *i;
    if (auto* d = std::get_if<double>(v)) {
      if (!std::isfinite(*d)) return 0;
      // The bound lies just inside the 64-bit range, because converting a double beyond that range
      // is undefined. The fraction is cut off.
      return static_cast<std::int64_t>(std::clamp(*d, -9.0e18, 9.0e18));
    }
    // Text in a number column: SQLite would compare it as text; read its leading number.
    const std::string& s = std::get<std::string>(*v);
    std::int64_t out = 0;
    bool neg = false;
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
    // Stops at the first non-digit, so "-7.9" gives -7. Once another digit might overflow, out
    // stops growing: twenty nines end as eighteen, and negating the result stays in range.
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
      out = out > (std::numeric_limits<std::int64_t>::max() - 9) / 10 ? out : out * 10 + (s[i] - '0');
    return neg ? -out : out;
  }
  double real(std::string_view column) {
    const CatalogueValue* v = find(column);
    if (isNull(v)) {
      nulls.emplace_back(column);
      return 0;
    }
    if (auto* d = std::get_if<double>(v)) return std::isfinite(*d) ? *d : 0;
    if (auto* i = std::get_if<std::int64_t>(v)) return static_cast<double>(*i);
    return static_cast<double>(whole(column));
  }
  // A text column; NULL gives none (not an error).
  std::optional<std::string> text(std::string_view column) const {
    const CatalogueValue* v = find(column);
    if (isNull(v)) return std::nullopt;
    if (auto* s = std::get_if<std::string>(v)) return *s;
    if (auto* i = std::get_if<std::int64_t>(v)) return std::to_string(*i);
    // NULL, text and whole numbers are handled above, so the variant holds a double here and get
    // cannot throw.
    return platform::fmtNum(std::get<double>(*v));
  }
  int size(std::string_view column) {
    return static_cast<int>(std::clamp<std::int64_t>(whole(column), std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
  }
};

// The prefix picks the column set: "dmg_" reads `dmg_spritesheet_width` and its siblings. NULL
// sizes land in the caller's reader and so in its report.
SheetSpec sheetFrom(RowReader& r, std::string path, std::string_view prefix) {
  std::string p(prefix);
  SheetSpec s;
  s.path = std::move(path);
  s.frameWidth = r.size(p + "spritesheet_width");
  s.frameHeight = r.size(p + "spritesheet_height");
  s.widthFrames = r.size(p + "spritesheet_width_frames");
  s.heightFrames = r.size(p + "spritesheet_height_frames");
  return s;
}

// Keeps the frames that lie in the sheet; says which were dropped.
std::optional<Sequence> sequenceFrom(const CatalogueRow& row, const SheetSpec* sheet,
                                     std::string_view kindName) {
  // This reader's nulls are not reported, so a NULL time or loop_count reads as 0 without a
  // console line.
  RowReader r{row, {}};
  Sequence seq;
  seq.name = r.text("name").value_or("");
  std::vector<int> all = framesFromText(r.text("frames").value_or(""));
  // Without a sheet the count is 0, which drops every frame and so leaves the sequence out.
  const int count = sheet ? sheet->frameCount() : 0;
  std::string dropped;
  for (int f : all) {
    // Frames count from 1. With a sheet of 3 by 2, the text "1670" keeps 1 and 6 and drops 7 and
    // 0.
    if (f >= 1 && f <= count) {
      seq.frames.push_back(f);
    } else {
      if (!dropped.empty()) dropped += ",";
      dropped += std::to_string(f);
    }
  }
  if (!dropped.empty())
    platform::print("Unit " + std::string(kindName) + ": sequence \"" + seq.name +
                    "\" drops frames outside the sheet of " + std::to_string(count) +
                    " frames: " + dropped);
  if (seq.frames.empty()) {
    platform::print("Unit " + std::string(kindName) + ": sequence \"" + seq.name +
                    "\" has no frames and is left out");
    return std::nullopt;
  }
  seq.time = r.size("time");
  seq.loopCount = r.size("loop_count");
  return seq;
}

}  // namespace

Kind kindFromRows(const CatalogueRow& unitRow, const std::vector<CatalogueRow>& animationRows) {
  Kind k;
  RowReader r{unitRow, {}};
  k.found = true;
  k.id = r.whole("id");
  k.name = r.text("name").value_or("Unit");
  // The raw value is kept beside the corrected one so the report below can quote it. A NULL reads
  // as 0 and so appears in both halves of that line.
  const std::int64_t rawMax = r.whole("max_hp");
  k.maxHP = std::max<std::int64_t>(rawMax, 1);
  k.atk = r.whole("attack");
  k.def = r.whole("defense");
  k.agi = r.whole("agility");
  k.block = r.real("block_percent");
  k.mblock = r.real("magic_block_percent");
  k.hearts = r.whole("reward_hearts");
  k.rewardXP = r.whole("reward_exp");
  k.sheet = sheetFrom(r, r.text("spritesheet").value_or(""), "");
  std::optional<std::string> dmg = r.text("dmg_spritesheet");
  // The text "nil" means no damage sheet, just as NULL does.
  if (dmg && *dmg != "nil") {
    platform::print(*dmg);
    k.dmgSheet = sheetFrom(r, *dmg, "dmg_");
  }
  // Statistics and sheet sizes are reported together; a kind without a damage sheet has no use
  // for the damage sheet's size columns.
  std::erase_if(r.nulls, [](const std::string& c) { return c.rfind("dmg_", 0) == 0 && c != "dmg_"; });
  if (rawMax < 1 || !r.nulls.empty()) {
    std::string line = "Unit " + k.name + ":";
    if (rawMax < 1) line += " max_hp " + std::to_string(rawMax) + " read as 1;";
    if (!r.nulls.empty()) {
      line += " NULL read as 0:";
      for (const auto& c : r.nulls) line += " " + c;
    }
    // The semicolon separates the two halves; it is removed when no NULL list follows.
    if (line.back() == ';') line.pop_back();
    platform::print(line);
  }

  for (const CatalogueRow& row : animationRows) {
    RowReader a{row, {}};
    const CatalogueValue* flag = a.find("is_dmg_animation");
    // Only a stored 0 marks an own sequence; anything else, NULL included, is a damage effect.
    bool own = false;
    if (flag) {
      if (auto* i = std::get_if<std::int64_t>(flag)) own = *i == 0;
      else if (auto* d = std::get_if<double>(flag)) own = *d == 0.0;
    }
    if (own) {
      if (auto s = sequenceFrom(row, &k.sheet, k.name)) k.sequences.push_back(std::move(*s));
    } else {
      // A kind without a damage sheet passes null, so its damage sequences are all left out, each
      // with a console line.
      const SheetSpec* sheet = k.dmgSheet ? &*k.dmgSheet : nullptr;
      if (auto s = sequenceFrom(row, sheet, k.name)) k.dmgSequences.push_back(std::move(*s));
    }
  }
  return k;
}

// An overflowing product has no zero factor, so the signs of the factors alone tell which limit to
// return.
std::int64_t mulSat(std::int64_t a, std::int64_t b) {
  std::int64_t out = 0;
  if (__builtin_mul_overflow(a, b, &out))
    return ((a < 0) != (b < 0)) ? std::numeric_limits<std::int64_t>::min()
                                : std::numeric_limits<std::int64_t>::max();
  return out;
}

namespace {
// Subtracting a negative number can only overflow upwards, a positive one only downwards.
std::int64_t subSat(std::int64_t a, std::int64_t b) {
  std::int64_t out = 0;
  if (__builtin_sub_overflow(a, b, &out))
    return b < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  return out;
}
}  // namespace

// Whole soldiers fall first, then the remainder hits the front one. With dmg 250, def 2, maxHP
// 100, 10 soldiers and curHP 20, the defence takes 20, so 230 is shown; 2 soldiers fall and 30
// remains. curHP drops to -10, so one more falls, leaving 7 soldiers and curHP 90.
DamageOutcome applyDamage(std::int64_t dmg, std::int64_t def, std::int64_t maxHP,
                          std::int64_t& armySize, std::int64_t& curHP) {
  if (maxHP < 1) maxHP = 1;
  DamageOutcome out;
  // The defence of every soldier counts, and every blow does at least 1.
  dmg = std::max<std::int64_t>(subSat(dmg, mulSat(def, armySize)), 1);
  out.shown = dmg;
  if (dmg > maxHP) {
    armySize = subSat(armySize, dmg / maxHP);
    dmg %= maxHP;
  }
  curHP = subSat(curHP, dmg);
  // Tested before the hit points, as no soldier is left to take over. armySize may be negative
  // here, so callers should go by dies.
  if (armySize <= 0) {
    out.dies = true;
    return out;
  }
  if (curHP <= 0) {
    if (armySize > 1) {
      armySize -= 1;
      // dmg is at most maxHP by now, so if curHP was positive on entry the next soldier starts
      // with at least 1. The overshoot carries over to him.
      curHP = maxHP + curHP;
    } else {
      out.dies = true;
    }
  }
  return out;
}

// Multiplying before dividing keeps the precision: 400 tenths give 25, 16 give 1 and 15 give 0. A
// charge above full is not held at maxBarWidth, so 1600 gives 100.
int barWidthForTenths(std::int64_t tenths) {
  if (tenths <= 0) return 0;
  // floor(tenths / 800 * 50) in whole numbers, so a full charge is exactly 50.
  const std::int64_t w = mulSat(tenths, maxBarWidth) / readyTenths;
  return static_cast<int>(std::min<std::int64_t>(w, std::numeric_limits<int>::max()));
}

int barWidthForFraction(double fraction) {
  // Written as a negation so that NaN also gives 0. Infinity passes and ends at the int limit
  // below.
  if (!(fraction > 0)) return 0;
  const double w = std::floor(fraction * maxBarWidth);
  return w >= static_cast<double>(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                   : static_cast<int>(w);
}

}  // namespace unit
