// The catalogue the game ships, read through the stack's own reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "game/unit.hpp"
#include "game/worlddata.hpp"
#include "platform/database.hpp"

namespace {

TEST(ShippedCatalogue, HoldsEveryKindTheGameNames) {
  const std::filesystem::path path = std::filesystem::path(GALE_BUILD_DIR) / "assets" / "gale.db";
  // readKind is passed just a name, so the catalogue has to be in the shared record first.
  worldData().db = platform::Database::open(path);
  ASSERT_TRUE(worldData().db) << path;
  for (const char* name : {"Valkyrie", "Archer", "CogGolem", "DemonMother", "FireGolem"}) {
    unit::Kind k = unit::readKind(name);
    ASSERT_TRUE(k.found) << name;
    EXPECT_GE(k.maxHP, 1) << name;
    // Gives the end iterator when the kind has no such sequence; the ASSERT_NE checks must
    // therefore come before the loop count is read.
    auto own = [&](const char* seq) {
      return std::find_if(k.sequences.begin(), k.sequences.end(),
                          [&](const unit::Sequence& s) { return s.name == seq; });
    };
    ASSERT_NE(own("wait"), k.sequences.end()) << name;
    ASSERT_NE(own("attack"), k.sequences.end()) << name;
    EXPECT_GT(own("attack")->loopCount, 0) << name;  // the blow lands when it ends
    // A damage sheet is optional, but a kind that has one needs an "attack" sequence on it that
    // ends.
    if (k.dmgSheet) {
      auto fx = std::find_if(k.dmgSequences.begin(), k.dmgSequences.end(),
                             [](const unit::Sequence& s) { return s.name == "attack"; });
      ASSERT_NE(fx, k.dmgSequences.end()) << name;
      EXPECT_GT(fx->loopCount, 0) << name;
    }
  }
  // The record is shared by the whole process, so the handle is not left for later tests.
  worldData().db.reset();
}

}  // namespace
