// Texts: the width and height they are drawn at.
#include <gtest/gtest.h>

#include "platform/renderer.hpp"
#include "render_fixture.hpp"

using namespace platform;

TEST_F(Render, TextMeasuresItsRenderedWidth) {
  auto t = newText(nullptr, "Early Game:", 10, 10, "BavariaRegular", 14);
  double w = t->width();
  EXPECT_GT(w, 40);
  EXPECT_LT(w, 120);
  // The width of the text object and the free measuring function have to agree to within half a
  // unit.
  EXPECT_NEAR(w, measureText("Early Game:", "BavariaRegular", 14).x, 0.5);
  t->setText("Early Game: longer");
  EXPECT_GT(t->width(), w);
  // The width of 60 is fixed, while the height passed as 0 is left to follow from the wrapped
  // lines.
  auto box = newTextBox(nullptr, "one two three four five six seven", 0, 0, 60, 0, "x", 12);
  EXPECT_EQ(box->width(), 60);
  EXPECT_GT(box->height(), 2 * t->height());  // wrapped over several lines
  auto blank = newText(nullptr, "", 0, 0, "x", 12);
  EXPECT_EQ(blank->width(), 0);
  p.frames(1);
}
