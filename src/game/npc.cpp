/*
 * Checks a map character's data, builds its sprite and steps through its dialog. NPC::create
 * answers bad input with a printed line and nullptr before it makes the character, and takes the
 * sprite's sequences from npcSequences. showDialog is called once per line; currentLine_ and
 * dialog_ carry the talk from one call to the next, and closeDialog resets both.
 */
#include "game/npc.hpp"

#include <cctype>
#include <cmath>

#include "platform/console.hpp"
#include "tessel/tessel.hpp"

namespace {

// Sheets come from the map: a plain relative path under images/ with no way out of it.
bool safeSheetPath(std::string_view p) {
  if (p.size() < 8 || p.substr(0, 7) != "images/") return false;
  std::size_t start = 0;
  // With <= a trailing slash still gets its turn: "images/a/" ends in an empty part and is
  // refused. After the last part start becomes size + 1, which ends the loop.
  while (start <= p.size()) {
    const std::size_t end = std::min(p.find('/', start), p.size());
    const std::string_view part = p.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    for (char c : part)
      if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.')) return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

// Frame numbers count from 1 and each character takes 16 in a row, so offset 2 gives b = 32 and
// "down" runs from 33 to 36 and back to 33. Without an offset all four names still exist and show
// frame 1.
std::vector<platform::Sequence> npcSequences(std::optional<int> frameOffset) {
  if (!frameOffset) {
    return {{"up", {1}, 800, 0}, {"down", {1}, 800, 0}, {"left", {1}, 800, 0}, {"right", {1}, 800, 0}};
  }
  const int b = *frameOffset * 16;
  return {{"up", {b + 13, b + 14, b + 15, b + 16, b + 13}, 800, 0},
          {"down", {b + 1, b + 2, b + 3, b + 4, b + 1}, 800, 0},
          {"left", {b + 5, b + 6, b + 7, b + 8}, 800, 0},
          {"right", {b + 9, b + 10, b + 11, b + 12}, 800, 0}};
}

std::shared_ptr<NPC> NPC::create(std::string name, double x, double y, double width, double height,
                                 std::optional<std::string> frameOffset, std::optional<std::string> spriteSheet,
                                 std::vector<std::string> dialogKeys, std::map<std::string, std::string> dialogLines) {
  using platform::fmtNum;
  using platform::print;
  if (!std::isfinite(x) || !std::isfinite(y) || !(width > 0) || !(height > 0) || width > 4096 || height > 4096) {
    print("NPC " + name + ": needs a position and a size above zero; left out");
    return nullptr;
  }
  if (!spriteSheet || !safeSheetPath(*spriteSheet)) {
    print("NPC " + name + ": spriteSheet must name an image under images/; left out");
    return nullptr;
  }
  std::optional<int> offset;
  if (frameOffset) {
    const auto f = tessel::parseNumber(*frameOffset);
    if (!f || *f < 0 || *f > 1000 || std::floor(*f) != *f) {
      print("NPC " + name + ": frameOffset \"" + *frameOffset + "\" is not a whole number; left out");
      return nullptr;
    }
    offset = static_cast<int>(*f);
  }
  platform::UniformSheetOptions o;
  o.frameWidth = width;
  o.frameHeight = height;
  o.numFrames = offset ? 64 : 1;
  auto sheet = platform::newImageSheet(*spriteSheet, o);
  // The highest frame used must exist: offset 3 needs 3 * 16 + 16 = 64, the last that a sheet of
  // 64 can serve.
  const int needed = offset ? *offset * 16 + 16 : 1;
  if (!sheet || sheet->frameCount() < needed) {
    print("NPC " + name + ": the sheet " + *spriteSheet + " has no frames for this character; left out");
    return nullptr;
  }
  auto n = std::make_shared<NPC>(Token{});
  n->name_ = std::move(name);
  n->spriteWidth_ = width;
  n->spriteHeight_ = height;
  n->sheet_ = sheet;
  n->sprite_ = platform::newSprite(nullptr, sheet, npcSequences(offset));
  n->locX_ = x / 32;
  n->locY_ = y / 32;
  n->dialogKeys_ = std::move(dialogKeys);
  n->dialogLines_ = std::move(dialogLines);
  print(fmtNum(n->locX_) + " " + fmtNum(n->locY_));
  for (const auto& k : n->dialogKeys_) print(k);
  return n;
}

void NPC::showDialog() {
  // currentLine_ counts from 1. With two keys, calls one and two show text and the third closes
  // the box and frees the NPC; with no keys the first call does so.
  if (currentLine_ < 1 || static_cast<std::size_t>(currentLine_) > dialogKeys_.size()) {
    closeDialog();
    canMove_ = true;
    return;
  }
  const std::string& key = dialogKeys_[static_cast<std::size_t>(currentLine_ - 1)];
  const auto it = dialogLines_.find(key);
  const std::string text = it != dialogLines_.end() ? it->second : std::string();
  platform::print(key);
  if (!dialog_)
    dialog_ = Dialog::create(text);
  else
    dialog_->setText(text);
  ++currentLine_;
}

// Leaves canMove_ alone, so whoever ends a talk early must call setCanMove(true) if the NPC was
// stopped.
void NPC::closeDialog() {
  currentLine_ = 1;
  if (dialog_) dialog_->remove();
  dialog_.reset();
}
