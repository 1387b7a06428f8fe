#include "game/status.hpp"
