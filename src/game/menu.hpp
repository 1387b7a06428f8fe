// The title scene "menu". Its module load copies the unit catalogue to the documents directory,
// opens the copy read-only into worldData.db and closes it on "applicationExit".
#pragma once
#include "platform/event.hpp"
#include "platform/scenes.hpp"

namespace menu {

// The module's load step (once per run, at the first change to "menu").
void load(platform::Scene& scene);
// "Play Now" released: on to the faction choice.
bool onPlayBtnRelease(platform::Event& e);
// System events: "applicationExit" closes the catalogue.
bool onSystemEvent(platform::Event& e);

}  // namespace menu
