// Unit stacks: the kind as the catalogue describes it, the rules of a stack (frame texts, row
// reading, charging in tenths, the damage table, the charge bar width) and the stack itself.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/display.hpp"

namespace unit {

inline constexpr int gameSpeed = 10;  // divisor of the charge step
inline constexpr int readyTime = 80;  // the charge at which a stack is charged
// The charge is kept as a whole count of tenths so that 80 is exactly reachable.
inline constexpr std::int64_t readyTenths = std::int64_t{readyTime} * gameSpeed;
inline constexpr int maxBarWidth = 50;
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

// ---------------------------------------------------------------------------------------------
// The unit stack: a display group for one stack of soldiers of one kind.

class Timebar;

class Unit : public platform::Group {
 public:
  // The stack of `armySize` soldiers of the kind `unitName`, read from the catalogue held in
  // worlddata. A kind the catalogue lacks gives an invalid stack that says so.
  static std::shared_ptr<Unit> create(std::string_view unitName, std::int64_t armySize);
  // A stack of a kind already read (tests and tools build kinds from their own rows).
  static std::shared_ptr<Unit> fromKind(unit::Kind kind, std::int64_t armySize);
  ~Unit() override;

  // The size of the army-menu display; the reserves and the shop show three quarters of it.
  static constexpr double minSpriteWidth = 64, minSpriteHeight = 64;

  // False for a stack whose kind the catalogue lacks: callers skip it.
  bool valid() const { return kind_.found; }
  const unit::Kind& kind() const { return kind_; }

  const std::string& getName() const { return kind_.name; }
  std::int64_t getID() const { return kind_.id; }
  std::int64_t getRewardXP() const { return kind_.rewardXP; }
  std::int64_t getRewardHearts() const { return kind_.hearts; }
  int getWidth() const { return kind_.sheet.frameWidth; }
  int getHeight() const { return kind_.sheet.frameHeight; }
  std::int64_t getArmySize() const { return armySize_; }
  std::int64_t getMaxHP() const { return kind_.maxHP; }
  std::int64_t getCurHP() const { return curHP_; }
  std::int64_t getAtk() const { return kind_.atk; }
  std::int64_t getDef() const { return kind_.def; }
  std::int64_t getAgi() const { return kind_.agi; }
  double getBlock() const { return kind_.block; }
  double getMagicBlock() const { return kind_.mblock; }
  double getBattleTime() const { return static_cast<double>(battleTenths_) / unit::gameSpeed; }
  int getUnitsPerLevel() const { return 10; }

  void setArmySize(std::int64_t newArmySize);
  void setPos(double px, double py);
  void addStatus(std::string_view status);
  void removeStatus(std::string_view status);
  bool hasStatus(std::string_view status) const;
  std::string dump() const;
  bool checkCollision(double sx, double sy) const;
  bool checkCollision(const platform::Event& selector) const { return checkCollision(selector.x, selector.y); }
  void playAnimation(double px, double py, std::string_view sequence);

  // Each joins the stack to `parent` (on top), then starts its picture: a picture starts only on
  // the stage, and a stack back from a removed group (a battle's) is off it until it joins.
  void menuDisplay(const platform::GroupPtr& parent);
  void reservesDisplay(const platform::GroupPtr& parent);
  void shopDisplay(const platform::GroupPtr& parent);
  void statusDisplay(const platform::GroupPtr& parent);
  void cleanup();

  // Battle.
  struct TargetBox {
    double x = 0, y = 0, width = 0, height = 0;
  };
  using Party = std::map<int, std::shared_ptr<Unit>>;

  void battleStart(bool useAI);
  void flipAnimation();
  void update();
  bool touch(platform::Event& e);
  void displayActions();
  void removeActions();
  void displayTargets(const std::vector<TargetBox>& targets);
  void hideTargets();
  void attack(const std::shared_ptr<Unit>& target);
  void aiAttack(const Party& battleParty);
  void takeDamage(std::int64_t dmg);
  void die();
  bool isDead() const;
  void battleEnd();

  struct Token {};
  Unit(Token, unit::Kind kind, std::int64_t armySize);

 private:
  friend struct UnitInspect;  // reads the displays, the ready and AI flags and the charge

  platform::SpritePtr makeSprite(double scaleW, double scaleH);
  void makeLabel(double lx, double ly, double size);
  void show(const platform::GroupPtr& parent, double scaleW, double scaleH, std::string_view sequence);
  std::shared_ptr<Unit> self();
  void releaseFocus();

  unit::Kind kind_;
  std::int64_t armySize_ = 0;
  std::int64_t curHP_ = 1;
  std::int64_t battleTenths_ = 0;
  bool ready_ = false;
  std::optional<bool> ai_;
  bool focused_ = false;
  std::vector<std::string> status_;
  platform::ImageSheetPtr sheet_, dmgSheet_;
  platform::SpritePtr animation_;
  platform::TextPtr armySizeDisplay_;
  std::shared_ptr<Timebar> timebar_;
  platform::GroupPtr targetHighlights_;
  std::vector<platform::DisplayObjectPtr> actionButtons_;
  platform::SpritePtr dmgAnimation_;
  platform::ListenerToken touchToken_ = 0;
  platform::ListenerToken attackToken_ = 0;
};

using UnitPtr = std::shared_ptr<Unit>;
