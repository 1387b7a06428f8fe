#pragma once
#include "../../src/tessel/xml.hpp"
