// Reading a kind from the catalogue: its row, its sequences and the checks on both.
#include "game/unit_catalogue.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <set>

#include "game/worlddata.hpp"
#include "platform/console.hpp"

namespace unit {

// The product is taken in 64 bits and capped, since two large column values could overflow an int:
// 100000 by 100000 gives 2147483647. A zero or negative count gives 0 frames, and then
// sequenceFrom drops every frame it is asked to check.
int SheetSpec::frameCount() const {
  if (widthFrames <= 0 || heightFrames <= 0) return 0;
  return static_cast<int>(std::min<std::int64_t>(std::int64_t{widthFrames} * heightFrames,
                                                 std::numeric_limits<int>::max()));
}

bool SheetSpec::usable() const {
  return !path.empty() && frameWidth > 0 && frameHeight > 0 && frameCount() > 0;
}

std::vector<int> framesFromText(std::string_view text) {
  std::vector<int> frames;
  // Digits are never joined into larger numbers: "1,2,10" gives 1, 2, 1, 0. The 0 survives here
  // and is dropped later by sequenceFrom, which counts frames from 1.
  for (char c : text)
    if (c >= '0' && c <= '9') frames.push_back(c - '0');
  return frames;
}

namespace {

struct State {
  // What the catalogue's read-safely line has said, as "kind\tcolumn": a kind is read at every
  // battle, and its faults are said once for each catalogue opened (once a run).
  std::set<std::string, std::less<>> said;
  // Weak, so that remembering which catalogue was reported on does not keep it open. Once that
  // catalogue is gone, lock() gives null, which differs from any newly opened one.
  std::weak_ptr<platform::Database> catalogue;
};
State& state() {
  // Allocated once and never deleted, so a kind can still be read while other statics are being
  // destroyed.
  static State& s = *new State();
  return s;
}

// True the first time a kind's column is reported.
bool firstReport(std::string_view kind, std::string_view column) {
  // The tab keeps the two parts apart: kind "ab" with column "c" and kind "a" with column "bc"
  // give different keys.
  std::string key(kind);
  key += '\t';
  key += column;
  return state().said.insert(std::move(key)).second;
}

// Reads catalogue columns, noting which statistics were NULL or missing.
struct RowReader {
  // Held by reference, so the row must outlive the reader.
  const CatalogueRow& row;
  std::vector<std::string> nulls;

  const CatalogueValue* find(std::string_view column) const {
    auto it = row.find(column);
    return it == row.end() ? nullptr : &it->second;
  }
  // A column that the row lacks and a stored NULL are treated alike.
  static bool isNull(const CatalogueValue* v) {
    return !v || std::holds_alternative<std::monostate>(*v);
  }
  // Reads a whole number from whatever type the column holds. Reals lose their fraction (2.9 gives
  // 2), and an absent or unreadable value gives 0 and is noted in `nulls` for the caller to
  // report.
  std::int64_t whole(std::string_view column) {
    const CatalogueValue* v = find(column);
    if (isNull(v)) {
      nulls.emplace_back(column);
      return 0;
    }
    if (auto* i = std::get_if<std::int64_t>(v)) return *i;
    if (auto* d = std::get_if<double>(v)) {
      if (!std::isfinite(*d)) return 0;
      // Converting a double outside the 64-bit range is undefined, so it is clamped first; 9.0e18
      // lies just inside the limit of about 9.22e18.
      return static_cast<std::int64_t>(std::clamp(*d, -9.0e18, 9.0e18));
    }
    // Text in a number column is taken only when it is all one whole number; anything else (a
    // number followed by other bytes, say) is as absent as a NULL.
    const std::string& s = std::get<std::string>(*v);
    std::int64_t out = 0;
    // from_chars takes a leading minus but no plus, so a plus is stepped over by hand, and only
    // when a digit follows. "+5" reads as 5, while "+-5" is refused.
    const bool plus = s.size() > 1 && s[0] == '+' && s[1] >= '0' && s[1] <= '9';
    const char* first = s.data() + (plus ? 1 : 0);
    // Both tests are needed: `ec` catches text with no number or one too large, and `end` catches
    // trailing bytes, as in "12x".
    if (auto [end, ec] = std::from_chars(first, s.data() + s.size(), out);
        ec == std::errc() && end == s.data() + s.size())
      return out;
    nulls.emplace_back(column);
    return 0;
  }
  double real(std::string_view column) {
    const CatalogueValue* v = find(column);
    if (isNull(v)) {
      nulls.emplace_back(column);
      return 0;
    }
    if (auto* d = std::get_if<double>(v)) return std::isfinite(*d) ? *d : 0;
    if (auto* i = std::get_if<std::int64_t>(v)) return static_cast<double>(*i);
    // Only text is left here, and whole() accepts just whole numbers: "3" gives 3, but "2.5" gives
    // 0 and is noted as absent.
    return static_cast<double>(whole(column));
  }
  // A text column; NULL gives none (not an error).
  std::optional<std::string> text(std::string_view column) const {
    const CatalogueValue* v = find(column);
    if (isNull(v)) return std::nullopt;
    if (auto* s = std::get_if<std::string>(v)) return *s;
    if (auto* i = std::get_if<std::int64_t>(v)) return std::to_string(*i);
    // NULL, text and whole numbers have been handled above, so the variant must hold a double and
    // std::get cannot throw.
    return platform::fmtNum(std::get<double>(*v));
  }
  int size(std::string_view column) {
    // Clamped rather than cut down to an int, so 5000000000 becomes 2147483647 and not an
    // unrelated smaller number.
    return static_cast<int>(std::clamp<std::int64_t>(whole(column), std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
  }
};

// The prefix selects the column family: empty for the kind's own sheet, "dmg_" for its damage
// sheet. Absent sizes are noted in the caller's reader, so they join the same report as the
// statistics.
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
  RowReader r{row, {}};
  Sequence seq;
  seq.name = r.text("name").value_or("");
  std::vector<int> all = framesFromText(r.text("frames").value_or(""));
  // Without a sheet the count is 0, so no frame fits and the sequence is left out.
  const int count = sheet ? sheet->frameCount() : 0;
  std::string dropped;
  for (int f : all) {
    // Frames count from 1. With a sheet of 4 frames, the text "1250" keeps 1 and 2 and reports
    // "5,0" as dropped.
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
  // This reader's `nulls` are not reported: a NULL time or loop count silently becomes 0, and a
  // loop count of 0 loops for ever.
  seq.time = r.size("time");
  seq.loopCount = r.size("loop_count");
  return seq;
}

}  // namespace

// Works in a fixed order: statistics, sheets, the report on both, then sequences, because each
// sequence is checked against the frame count of a sheet already read. It needs no open catalogue,
// but it shares the record of what has been reported.
Kind kindFromRows(const CatalogueRow& unitRow, const std::vector<CatalogueRow>& animationRows) {
  Kind k;
  RowReader r{unitRow, {}};
  k.found = true;
  k.id = r.whole("id");
  k.name = r.text("name").value_or("Unit");
  // The stored value is kept beside the corrected one, because the report shows what the catalogue
  // held.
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
  if (dmg && *dmg != "nil") {
    platform::print(*dmg);
    k.dmgSheet = sheetFrom(r, *dmg, "dmg_");
  }
  // Statistics and sheet sizes are reported together; a kind without a damage sheet has no use
  // for the damage sheet's size columns.
  std::erase_if(r.nulls, [](const std::string& c) { return c.rfind("dmg_", 0) == 0 && c != "dmg_"; });
  // The filter also records: each column that stays is marked as said, so reading the same kind
  // again leaves the list empty and prints nothing.
  std::erase_if(r.nulls, [&](const std::string& c) { return !firstReport(k.name, c); });
  // Must follow the filter above. A NULL max_hp also reads as 0, but the filter has already
  // claimed that column, so it is reported once, as a NULL, and not again as a low value.
  const bool lowMax = rawMax < 1 && firstReport(k.name, "max_hp");
  if (lowMax || !r.nulls.empty()) {
    std::string line = "Unit " + k.name + ":";
    if (lowMax) line += " max_hp " + std::to_string(rawMax) + " read as 1;";
    if (!r.nulls.empty()) {
      line += " NULL read as 0:";
      for (const auto& c : r.nulls) line += " " + c;
    }
    // The semicolon only separates the two parts, so it goes when nothing follows: "Unit Orc:
    // max_hp 0 read as 1".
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
      // Damage effects are measured against the damage sheet, never the kind's own. A kind without
      // one passes null, so all its effects are left out, each with a console line.
      const SheetSpec* sheet = k.dmgSheet ? &*k.dmgSheet : nullptr;
      if (auto s = sequenceFrom(row, sheet, k.name)) k.dmgSequences.push_back(std::move(*s));
    }
  }
  return k;
}

namespace {

// Copies the row into values that stay valid after the query moves on. A value that is neither
// whole number, real nor text stays NULL, and of two columns with the same name the first is kept.
unit::CatalogueRow toCatalogueRow(const platform::DbRow& row) {
  unit::CatalogueRow out;
  const auto& names = row.columns();
  const auto& values = row.values();
  for (std::size_t i = 0; i < names.size() && i < values.size(); ++i) {
    const platform::DbValue& v = values[i];
    unit::CatalogueValue cv;
    if (v.isInteger()) cv = v.integer();
    else if (v.isReal()) cv = v.number();
    else if (v.isText()) cv = v.text();
    out.emplace(names[i], std::move(cv));
  }
  return out;
}

}  // namespace

Kind readKind(std::string_view name) {
  auto& db = worldData().db;
  platform::print(db ? db->describe() : std::string("nil"));
  // Another catalogue may have other faults under the same kind names, so the record of what was
  // said starts afresh when the open one changes.
  if (state().catalogue.lock() != db) {
    state().said.clear();
    state().catalogue = db;
  }
  Kind none;
  if (!db) {
    platform::print("kind not found: " + std::string(name) + " (no catalogue is open)");
    return none;
  }
  std::optional<CatalogueRow> row;
  db->query("SELECT * FROM units_unit WHERE name = ?", {std::string(name)},
            [&](const platform::DbRow& r) {
              row = toCatalogueRow(r);
              return false;  // the first row only
            });
  if (!row) {
    platform::print("kind not found: " + std::string(name));
    return none;
  }
  auto text = [&](const char* col) {
    auto it = row->find(col);
    if (it == row->end()) return std::string("nil");
    if (auto* i = std::get_if<std::int64_t>(&it->second)) return std::to_string(*i);
    if (auto* d = std::get_if<double>(&it->second)) return platform::fmtNum(*d);
    if (auto* s = std::get_if<std::string>(&it->second)) return *s;
    return std::string("nil");
  };
  // The values are run together without separators: id 3, name "Orc", attack 5 and max_hp 20 print
  // as "3Orc520". An absent value prints as "nil".
  platform::print(text("id") + text("name") + text("attack") + text("max_hp"));
  std::vector<CatalogueRow> anims;
  auto idIt = row->find("id");
  std::int64_t kindId = 0;
  if (idIt != row->end())
    if (auto* i = std::get_if<std::int64_t>(&idIt->second)) kindId = *i;
  // The rows are collected first and the sequences built once the query has ended. They keep the
  // order in which the query gives them.
  db->query("SELECT * FROM units_unitanimation WHERE unit_id = ?", {kindId},
            [&](const platform::DbRow& r) {
              anims.push_back(toCatalogueRow(r));
              return true;
            });
  return kindFromRows(*row, anims);
}

}  // namespace unit
