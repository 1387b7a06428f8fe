// The unit stack: a display group for one stack of soldiers of one kind, with the kind and the
// rules it plays by.
#pragma once
#include <cstdint>
#include <memory>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/unit_catalogue.hpp"
#include "game/unit_rules.hpp"
#include "platform/display.hpp"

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
