// Start-up of the game and the registration of its scenes.
#pragma once

namespace game {

// Registers the scenes whose modules exist.
void registerScenes();

// Start-up on a running platform: random seed, display defaults, metrics and their console
// line, the font diagnostic, purging on scene change, then the title scene "menu".
void startUp();

}  // namespace game
