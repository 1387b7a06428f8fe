#include "tessel/state.hpp"
