// A headless platform of 480 x 320 on the platform's fixture images, for cases that draw frames.
#pragma once
#include <gtest/gtest.h>

#include "support/harness.hpp"

class Render : public ::testing::Test {
 protected:
  harness::Platform p{{.width = 480, .height = 320, .resourceDir = harness::fixtureDir("platform")}};
};
