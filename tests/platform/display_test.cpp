#include <gtest/gtest.h>

#include "platform/display.hpp"
#include "support/harness.hpp"

using namespace platform;

namespace {
void expectBox(const Bounds& b, double x0, double y0, double x1, double y1) {
  EXPECT_NEAR(b.xMin, x0, 1e-9);
  EXPECT_NEAR(b.yMin, y0, 1e-9);
  EXPECT_NEAR(b.xMax, x1, 1e-9);
  EXPECT_NEAR(b.yMax, y1, 1e-9);
}

class Tree : public ::testing::Test {
 protected:
  void SetUp() override { resetStage(); }
  void TearDown() override {
    resetStage();
    setDefaultAnchor(0, 0);
  }
};
}  // namespace

TEST_F(Tree, AnchorsAndScalesCoverTheExpectedBox) {
  struct Case {
    double ax, ay, sx, sy;
    Bounds want;
  };
  // A 40 x 20 box at (100, 50).
  const Case cases[] = {
      {0, 0, 1, 1, {100, 50, 140, 70, false}},
      {0.5, 0.5, 1, 1, {80, 40, 120, 60, false}},
      {1, 0, -1, 1, {100, 50, 140, 70, false}},   // mirrored about its right edge: the same box
      {1, 1, 2, 2, {20, 10, 100, 50, false}},
      {0, 0, 0.5, -1, {100, 30, 120, 50, false}},
  };
  for (const auto& c : cases) {
    auto r = newRect(nullptr, 100, 50, 40, 20);
    r->anchorX = c.ax, r->anchorY = c.ay, r->xScale = c.sx, r->yScale = c.sy;
    SCOPED_TRACE(testing::Message() << c.ax << "," << c.ay << " scale " << c.sx << "," << c.sy);
    expectBox(r->contentBounds(), c.want.xMin, c.want.yMin, c.want.xMax, c.want.yMax);
    r->removeSelf();
  }
}

TEST_F(Tree, GroupRotatedMinusNinetyGrowsUpward) {
  auto g = newGroup();
  g->x = 200, g->y = 300, g->rotation = -90;
  auto bar = newRect(g, 0, 0, 50, 8);  // grows along the group's +x
  expectBox(bar->contentBounds(), 200, 250, 208, 300);
  Point tip = g->localToContent(50, 0);
  EXPECT_NEAR(tip.x, 200, 1e-9);
  EXPECT_NEAR(tip.y, 250, 1e-9);
  // Local +y points right.
  Point side = g->localToContent(0, 8);
  EXPECT_NEAR(side.x, 208, 1e-9);
  EXPECT_NEAR(side.y, 300, 1e-9);
}

TEST_F(Tree, PointsConvertBothWaysThroughNestedTransforms) {
  auto outer = newGroup();
  outer->x = 30, outer->y = -10, outer->rotation = 30, outer->xScale = 2;
  auto inner = newGroup(outer);
  inner->x = 5, inner->y = 7, inner->rotation = -75, inner->yScale = -0.5;
  auto r = newRect(inner, 3, 4, 10, 10);
  r->anchorX = 0.5, r->anchorY = 0.5;
  for (Point p : {Point{0, 0}, Point{1, 2}, Point{-7.5, 3}}) {
    Point c = r->localToContent(p.x, p.y);
    Point back = r->contentToLocal(c.x, c.y);
    EXPECT_NEAR(back.x, p.x, 1e-9);
    EXPECT_NEAR(back.y, p.y, 1e-9);
  }
  Point origin = r->localToContent(0, 0);
  Point viaParent = inner->localToContent(3, 4);
  EXPECT_NEAR(origin.x, viaParent.x, 1e-9);
  EXPECT_NEAR(origin.y, viaParent.y, 1e-9);
}

TEST_F(Tree, AGroupScalesAndRotatesAboutItsReferencePoint) {
  struct Case {
    double x, y, scale, rotation;
    Point local, content;
  };
  // Reference point (240, 160): the point itself stays where it is, whatever the scale or turn.
  const Case cases[] = {
      {0, 0, 1, 0, {10, 20}, {10, 20}},         // at scale 1 the point changes nothing
      {0, 0, 2, 0, {240, 160}, {240, 160}},
      {0, 0, 2, 0, {256, 176}, {272, 192}},     // one tile off the centre lies two tiles off it
      {0, 0, 3, 0, {0, 0}, {-480, -320}},       // the top-left corner leaves the view
      {12, -8, 2, 0, {240, 160}, {252, 152}},   // the position still moves the whole group
      {0, 0, 1, 90, {250, 160}, {240, 170}},    // a quarter turn clockwise about the point
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "scale " << c.scale << " rotation " << c.rotation);
    auto g = newGroup();
    g->referenceX = 240, g->referenceY = 160;
    g->x = c.x, g->y = c.y, g->xScale = g->yScale = c.scale, g->rotation = c.rotation;
    auto r = newRect(g, c.local.x, c.local.y, 4, 4);
    const Point got = r->localToContent(0, 0);
    EXPECT_NEAR(got.x, c.content.x, 1e-9);
    EXPECT_NEAR(got.y, c.content.y, 1e-9);
    const Point back = g->contentToLocal(got.x, got.y);
    EXPECT_NEAR(back.x, c.local.x, 1e-9);
    EXPECT_NEAR(back.y, c.local.y, 1e-9);
    g->removeSelf();
  }
}

TEST_F(Tree, GroupBoundsComeFromTheChildren) {
  auto g = newGroup();
  g->x = 10;
  EXPECT_EQ(g->width(), 0);
  newRect(g, -20, 0, 10, 10);   // action buttons at negative offsets count too
  auto c = newCircle(g, 40, 5, 5);
  c->anchorX = c->anchorY = 0.5;
  EXPECT_DOUBLE_EQ(g->width(), 65);
  EXPECT_DOUBLE_EQ(g->height(), 10);
  g->xScale = 2;  // the group's own scale is not part of its local size...
  EXPECT_DOUBLE_EQ(g->width(), 65);
  expectBox(g->contentBounds(), 10 - 40, 0, 10 + 90, 10);  // ...but is of its content bounds
}

TEST_F(Tree, SizesClampAndDefaultAnchorApplies) {
  auto r = newRect(nullptr, 0, 0, -5, 10);
  EXPECT_EQ(r->width(), 0);
  r->setWidth(-3);
  EXPECT_EQ(r->width(), 0);
  r->setWidth(25);
  EXPECT_EQ(r->width(), 25);
  setDefaultAnchor(0.5, 0.5);
  auto centred = newRect(nullptr, 0, 0, 10, 10);
  EXPECT_EQ(centred->anchorX, 0.5);
  setDefaultAnchor(0, 0);
  EXPECT_EQ(newRect(nullptr, 0, 0, 10, 10)->anchorX, 0);
  EXPECT_EQ(centred->anchorX, 0.5);  // made earlier, kept
}

TEST_F(Tree, InsertReparentsAndOrders) {
  auto a = newGroup(), b = newGroup();
  auto r1 = newRect(a, 0, 0, 1, 1), r2 = newRect(a, 0, 0, 1, 1), r3 = newRect(a, 0, 0, 1, 1);
  EXPECT_EQ(a->numChildren(), 3);
  b->insert(r2);
  EXPECT_EQ(a->numChildren(), 2);
  EXPECT_EQ(r2->parent(), b.get());
  EXPECT_FALSE(r2->removed());
  a->insert(0, r3);
  EXPECT_EQ(a->indexOf(r3.get()), 0);
  r3->toFront();
  EXPECT_EQ(a->indexOf(r3.get()), 1);
  r3->toBack();
  EXPECT_EQ(a->child(0), r3);
  a->insert(99, r2);  // index clamps
  EXPECT_EQ(a->child(2), r2);
  EXPECT_EQ(a->child(5), nullptr);
}

TEST_F(Tree, GroupIntoItselfOrItsChildIsRefused) {
  harness::Platform p;
  auto a = newGroup();
  auto b = newGroup(a);
  a->insert(a);
  b->insert(a);
  EXPECT_EQ(a->parent(), stage().get());
  EXPECT_EQ(b->parent(), a.get());
  EXPECT_TRUE(p.printed("cannot be inserted into itself"));
}

TEST_F(Tree, RemovalDetachesAndKeepsHeldChildrenUsable) {
  auto menu = newGroup();
  auto stack = newGroup(menu);
  auto sprite = newRect(stack, 0, 0, 10, 10);
  menu->removeSelf();
  EXPECT_TRUE(menu->removed());
  EXPECT_TRUE(stack->removed());
  EXPECT_TRUE(sprite->removed());
  EXPECT_EQ(stage()->indexOf(menu.get()), -1);
  EXPECT_FALSE(stack->isOnStage());
  menu->removeSelf();  // twice: nothing
  // The stack is held elsewhere and is shown again.
  stage()->insert(stack);
  EXPECT_FALSE(stack->removed());
  EXPECT_FALSE(sprite->removed());
  EXPECT_TRUE(sprite->isOnStage());
  EXPECT_EQ(menu->numChildren(), 0);
  newRect(stack, 0, 0, 5, 5);
  EXPECT_EQ(stack->numChildren(), 2);
}

TEST_F(Tree, ParentFreedWhileAChildIsHeld) {
  DisplayObjectPtr child;
  {
    auto g = newGroup();
    child = newRect(g, 0, 0, 3, 3);
    g->removeSelf();
  }
  EXPECT_EQ(child->parent(), nullptr);
  EXPECT_TRUE(child->removed());
  child->removeSelf();
  stage()->insert(child);
  EXPECT_TRUE(child->isOnStage());
}

TEST_F(Tree, PolygonFillsConcaveOutlines) {
  // An L shape: six vertices, four triangles, none outside the outline.
  auto poly = newPolygon(nullptr, 0, 0, {{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}});
  const auto& tri = poly->triangles();
  ASSERT_EQ(tri.size(), 12u);
  double area = 0;
  for (std::size_t i = 0; i < tri.size(); i += 3) {
    const auto &a = poly->vertices()[tri[i]], &b = poly->vertices()[tri[i + 1]], &c = poly->vertices()[tri[i + 2]];
    area += std::abs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / 2;
  }
  EXPECT_DOUBLE_EQ(area, 300);
  // Degenerate outlines give no fill and no trouble.
  EXPECT_TRUE(newPolygon(nullptr, 0, 0, {{0, 0}, {1, 1}})->triangles().empty());
  EXPECT_TRUE(newPolygon(nullptr, 0, 0, {{0, 0}, {1, 1}, {2, 2}, {3, 3}})->triangles().empty());
}

TEST_F(Tree, LinesAppendInTheCreationFrame) {
  auto l = newLine(nullptr, 10, 10, 30, 10);
  l->append(30, 40);
  EXPECT_EQ(l->x, 10);
  expectBox(l->contentBounds(), 10, 10, 30, 40);
}

// A name holds text as a string does: set, replaced, emptied, copied apart, assigned from its own
// text, compared and joined with text.
TEST_F(Tree, ANameBehavesAsTheStringItHolds) {
  auto a = newRect(nullptr, 0, 0, 1, 1), b = newRect(nullptr, 0, 0, 1, 1);
  EXPECT_TRUE(a->name.empty());
  EXPECT_EQ(a->name, "");
  a->name = "door";
  EXPECT_EQ(a->name, "door");
  EXPECT_NE(a->name, "doo");
  a->name = std::string("gate keeper");
  EXPECT_EQ(a->name, std::string("gate keeper"));
  a->name = std::string_view(a->name.str()).substr(5);  // its own text
  EXPECT_EQ(a->name, "keeper");
  a->name = a->name;
  EXPECT_EQ(a->name, "keeper");
  b->name = a->name;
  a->name = "";
  EXPECT_TRUE(a->name.empty());
  EXPECT_EQ(b->name, "keeper");
  EXPECT_EQ("the " + b->name + "!", "the keeper!");
  const std::string& held = b->name;
  EXPECT_EQ(held, "keeper");
}
