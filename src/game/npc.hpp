// A wandering character of a map: its walking sprite, tile position, footprint and dialog lines.
#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/dialog.hpp"
#include "platform/display.hpp"

class NPC {
 public:
  // x, y, width and height are the map object's, in map pixels. With a frame offset the sheet
  // holds 64 frames (four characters of 16); without one, one frame. A sheet that cannot be
  // read, a path outside the images, a frame offset that is not a whole number naming frames
  // of the sheet, or a size of zero prints a line and gives nullptr.
  static std::shared_ptr<NPC> create(std::string name, double x, double y, double width, double height,
                                     std::optional<std::string> frameOffset,
                                     std::optional<std::string> spriteSheet, std::vector<std::string> dialogKeys,
                                     std::map<std::string, std::string> dialogLines);

  const platform::SpritePtr& getSprite() const { return sprite_; }
  double getLocX() const { return locX_; }
  double getLocY() const { return locY_; }
  // Tiles the footprint reaches beyond its first column and row.
  double getLocWidth() const { return spriteWidth_ / 32 - 1; }
  double getLocHeight() const { return spriteHeight_ / 32 - 1; }
  void setPos(double locX, double locY) {
    locX_ = locX;
    locY_ = locY;
  }
  // Shows the next line, or closes the box after the last one and lets the NPC wander again.
  void showDialog();
  void stopMoving() { canMove_ = false; }
  bool canMove() const { return canMove_; }
  void setCanMove(bool value) { canMove_ = value; }
  const std::string& getName() const { return name_; }

  // Closes an open box and starts the talk again from the first line.
  void closeDialog();
  const DialogPtr& dialog() const { return dialog_; }
  double spriteWidth() const { return spriteWidth_; }
  double spriteHeight() const { return spriteHeight_; }

  struct Token {};
  explicit NPC(Token) {}

 private:
  std::string name_;
  double spriteWidth_ = 0, spriteHeight_ = 0;
  platform::ImageSheetPtr sheet_;
  platform::SpritePtr sprite_;
  double locX_ = 0, locY_ = 0;
  std::vector<std::string> dialogKeys_;
  std::map<std::string, std::string> dialogLines_;
  int currentLine_ = 1;
  DialogPtr dialog_;
  bool canMove_ = true;
};
using NPCPtr = std::shared_ptr<NPC>;

// The sequence frames of a character: "up", "down", "left", "right" for base b = offset * 16.
std::vector<platform::Sequence> npcSequences(std::optional<int> frameOffset);
