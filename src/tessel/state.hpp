// Module-wide state of the tile engine.
#pragma once
