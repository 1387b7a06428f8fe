// Map objects drawn as display objects, their automatic bodies and lights, and golden pictures of
// drawn objects and of a lit map.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

#include "platform/files.hpp"
#include "platform/physics.hpp"
#include "support/harness.hpp"
#include "tessel/lighting.hpp"
#include "tessel/motion.hpp"
#include "tessel/objects.hpp"
#include "tessel/seams.hpp"
#include "tessel/tessel.hpp"
#include "tessel/view.hpp"
#include "tessel/view_internal.hpp"

namespace {

using namespace tessel;

// Builds one map object as JSON text. `shape` and `props` are raw JSON members without a leading
// comma: `shape` is spliced between two fixed commas and so must not be empty, while an empty
// `props` leaves out the whole "properties" member. Nothing is escaped, so names must be plain
// text.
std::string objectJson(const std::string& name, const std::string& shape, const std::string& props) {
  return R"({"name":")" + name + R"(","type":"",)" + shape + R"(,"rotation":0,"visible":true)" +
         (props.empty() ? std::string() : ",\"properties\":{" + props + "}") + "}";
}

// 15 x 10 tiles of the fixture tileset; layer 2 holds the given objects.
std::string objectMap(const std::vector<std::string>& objects, const std::string& orientation = "orthogonal",
                      const std::string& layer2Props = "", const std::string& tileProps = "") {
  std::ostringstream ground;
  // Diagonal stripes of tiles 1 to 3: for i = 16 (column 1, row 1) the value is (1 + 1) % 3 + 1 =
  // 3. Tile 5, which some tests give a light, never occurs in this ground.
  for (int i = 0; i < 150; ++i) ground << (i ? "," : "") << (i % 15 + i / 15) % 3 + 1;
  std::ostringstream objs;
  for (std::size_t i = 0; i < objects.size(); ++i) objs << (i ? "," : "") << objects[i];
  // The tileset image holds 4 x 4 tiles, so gids 1 to 16 exist. Keys in `tileProps` count from
  // zero while gids start at firstgid 1, so key "4" describes gid 5. `layer2Props` lands on the
  // object layer and not on the ground.
  return R"({"width":15,"height":10,"tilewidth":32,"tileheight":32,"orientation":")" + orientation + R"(",
    "layers":[{"name":"ground","type":"tilelayer","width":15,"height":10,"data":[)" + ground.str() + R"(]},
              {"name":"things","type":"objectgroup","objects":[)" + objs.str() + "]" +
         (layer2Props.empty() ? std::string() : ",\"properties\":{" + layer2Props + "}") + R"(}],
    "tilesets":[{"firstgid":1,"name":"basic","image":"tiles.png","imagewidth":128,"imageheight":128,
                 "tilewidth":32,"tileheight":32,"margin":0,"spacing":0)" +
         (tileProps.empty() ? std::string() : ",\"tileproperties\":{" + tileProps + "}") + "}]}";
}

// Gives each test a fresh headless platform and empty map, physics and stage state, since all of
// these are process-wide and would otherwise carry over from one test to the next.
class Objects : public ::testing::Test {
 protected:
  // The platform comes first because the later steps work on it. The state reset also means a test
  // has to set switches such as lighting itself, after this has run.
  void SetUp() override {
    platform_ = std::make_unique<harness::Platform>(harness::Options{480, 320, harness::fixtureDir("tessel_view"), 1});
    platform::setDirectory(platform::Dir::Resource, harness::fixtureDir("tessel_view"));
    tessel::resetState();
    platform::physics().clear();
  }
  // Undoes SetUp in reverse: the map and stage are let go while the platform still exists, and the
  // platform goes last. Dropping the file source matters too, since it may hold a lambda that
  // refers to the fixture.
  void TearDown() override {
    tessel::cleanup();
    tessel::setFileSource(nullptr);
    tessel::resetState();
    platform::physics().clear();
    platform::resetStage();
    platform_.reset();
  }
  // Loads `text` as the map and places the view, which drawing needs. The tiles are 32 wide, so a
  // `block` of 32 gives scale 1 and 64 gives scale 2. A failed assertion here leaves only this
  // helper; the calling test runs on.
  void load(const std::string& text, double block = 32, double locX = 8, double locY = 5) {
    // The text is captured by value because the source stays installed after this function has
    // returned.
    tessel::setFileSource([text](std::string_view, std::string_view path, std::string& error) -> std::optional<std::string> {
      if (path == "maps/objects.json") return text;
      error = "not found";
      return std::nullopt;
    });
    ASSERT_TRUE(tessel::loadMap("maps/objects.json"));
    tessel::GotoOptions o;
    o.locX = locX;
    o.locY = locY;
    o.blockScale = block;
    tessel::gotoView(o);
  }
  // Returns the first sprite of that name, or null when there is none. Most callers dereference
  // the result directly, so they must have drawn the object before.
  MapSpritePtr spriteNamed(const std::string& name) {
    auto all = getSprites(SpriteFilter{.name = name});
    return all.empty() ? nullptr : all.front();
  }
  std::unique_ptr<harness::Platform> platform_;
};

// Returns the single child of a drawn group, still owned by that group. The result is null for
// anything that is not a group, such as a tile object's image, and for a group with no child or
// several.
platform::DisplayObject* only(const platform::DisplayObjectPtr& group) {
  auto* g = dynamic_cast<platform::Group*>(group.get());
  return g && g->numChildren() == 1 ? g->child(0).get() : nullptr;
}

const platform::Color kRed{1, 0, 0, 1};
// Written as the same division by 255 that a colour property goes through, so that exact
// comparison holds: alpha 128 becomes about 0.502.
const platform::Color kHalfBlue{0, 0, 1, 128.0f / 255};

TEST_F(Objects, EachKindIsDrawnWithItsColoursAndLineWidths) {
  load(objectMap({
      objectJson("box", R"("x":32,"y":32,"width":64,"height":32)", R"("lineColor":"[255,0,0]")"),
      objectJson("filled", R"("x":32,"y":96,"width":64,"height":32)", R"("fillColor":"[0,0,255,128]","lineWidth":"3")"),
      objectJson("tri", R"("x":200,"y":40,"width":0,"height":0,"polygon":[{"x":0,"y":0},{"x":40,"y":0},{"x":20,"y":30}])",
                 R"("lineColor":"[255,0,0]","fillColor":"[0,0,255,128]")"),
      objectJson("path", R"("x":250,"y":100,"width":0,"height":0,"polyline":[{"x":0,"y":0},{"x":30,"y":10},{"x":60,"y":0}])",
                 R"("lineColor":"[255,0,0,200]","lineWidth":"4")"),
      objectJson("ball", R"("x":300,"y":200,"width":40,"height":40,"ellipse":true)", R"("lineColor":"[255,0,0]","lineWidth":"2")"),
      objectJson("egg", R"("x":100,"y":200,"width":64,"height":32,"ellipse":true)", R"("fillColor":"[0,0,255,128]")"),
      objectJson("crate", R"("x":32,"y":64,"width":32,"height":32,"gid":5)", ""),
      objectJson("plain", R"("x":0,"y":0,"width":10,"height":10)", R"("note":"not drawable")"),
  }));
  const auto drawn = drawObjects();
  // Eight objects go in and seven come out: "plain" has neither a colour nor a gid, and an
  // unrelated property does not make it drawable. The results keep the order of the layer, which
  // the indexes below rely on.
  ASSERT_EQ(drawn.size(), 7u);

  // A rectangle with only a line colour: red stroke of the default width, transparent fill.
  auto* box = dynamic_cast<platform::Rect*>(only(drawn[0]));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->stroke, kRed);
  EXPECT_EQ(box->strokeWidth, 1);
  EXPECT_EQ(box->fill, platform::kClear);
  EXPECT_EQ(box->width(), 64);
  auto* filled = dynamic_cast<platform::Rect*>(only(drawn[1]));
  ASSERT_NE(filled, nullptr);
  EXPECT_EQ(filled->fill, kHalfBlue);
  EXPECT_EQ(filled->strokeWidth, 3);

  // A polygon is an outline only, closed, with a line of width 1.
  auto* tri = dynamic_cast<platform::Line*>(only(drawn[2]));
  ASSERT_NE(tri, nullptr);
  EXPECT_EQ(tri->stroke, kRed);
  EXPECT_EQ(tri->strokeWidth, 1);
  // Three corners plus the first one repeated to close the outline.
  EXPECT_EQ(tri->points().size(), 4u);
  EXPECT_EQ(tri->points().front().x, tri->points().back().x);
  // A polygon comes with width and height 0 in the map, so the sprite's size is taken from its
  // points: x runs from 0 to 40 and y from 0 to 30.
  auto sTri = spriteNamed("tri");
  EXPECT_EQ(sTri->levelWidth, 40);
  EXPECT_EQ(sTri->levelHeight, 30);
  EXPECT_EQ(sTri->kind, "line");

  // A polyline stays open.
  auto* path = dynamic_cast<platform::Line*>(only(drawn[3]));
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(path->points().size(), 3u);
  EXPECT_EQ(path->strokeWidth, 4);
  EXPECT_EQ(path->stroke, (platform::Color{1, 0, 0, 200.0f / 255}));

  // A circle at the group's origin; an ellipse is a circle of the smaller side stretched.
  auto* ball = dynamic_cast<platform::Circle*>(only(drawn[4]));
  ASSERT_NE(ball, nullptr);
  // Half of the side of 40. The sprite's position is the centre of the circle, so x is 300 + 20 =
  // 320 and y is 200 + 20 = 220.
  EXPECT_EQ(ball->radius, 20);
  EXPECT_EQ(ball->strokeWidth, 2);
  EXPECT_EQ(ball->fill, platform::kClear);
  auto sBall = spriteNamed("ball");
  EXPECT_EQ(*sBall->levelPosX, 320);
  EXPECT_EQ(*sBall->levelPosY, 220);
  auto* egg = dynamic_cast<platform::Circle*>(only(drawn[5]));
  ASSERT_NE(egg, nullptr);
  // Half of the smaller side, 32 / 2 = 16. Unlike the plain circle it is shifted by its radius
  // inside the group, so the group's origin is the corner of the box.
  EXPECT_EQ(egg->radius, 16);
  EXPECT_EQ(egg->x, 16);
  EXPECT_EQ(egg->y, 16);
  EXPECT_EQ(egg->fill, kHalfBlue);
  auto sEgg = spriteNamed("egg");
  // The source size is that of the unstretched circle, 32 x 32, and the level size that of the
  // object, 64 x 32. Their ratio gives the group's scale: 64 / 32 = 2 across and 32 / 32 = 1 down.
  EXPECT_EQ(sEgg->sourceWidth, 32);
  EXPECT_EQ(sEgg->sourceHeight, 32);
  EXPECT_EQ(sEgg->levelWidth, 64);
  EXPECT_EQ(sEgg->levelHeight, 32);
  EXPECT_DOUBLE_EQ(drawn[5]->xScale, 2);
  EXPECT_DOUBLE_EQ(drawn[5]->yScale, 1);

  // A tile object: its image centred at (x + w/2, y - h/2).
  ASSERT_EQ(drawn[6]->kind(), platform::Kind::Image);
  auto sCrate = spriteNamed("crate");
  EXPECT_EQ(sCrate->kind, "imageRect");
  // A tile object is anchored at its bottom left corner: x is 32 + 16 = 48, and y is 64 - 16 = 48.
  EXPECT_EQ(*sCrate->levelPosX, 48);
  EXPECT_EQ(*sCrate->levelPosY, 48);

  // Every drawn object sits in the layer group at its sprite's screen position.
  for (const auto& d : drawn) {
    auto sp = spriteOf(d.get());
    ASSERT_NE(sp, nullptr);
    // Layer data is indexed by the layer number, and the things layer is number 2.
    EXPECT_DOUBLE_EQ(d->x, sp->sX + state().displayGroupData[2].sX);
  }
}

TEST_F(Objects, FindingDrawingAndRedrawingByName) {
  load(objectMap({
      objectJson("twin", R"("x":32,"y":32,"width":32,"height":32)", R"("lineColor":"[255,0,0]")"),
      objectJson("twin", R"("x":96,"y":32,"width":64,"height":32)", R"("lineColor":"[0,255,0]")"),
      objectJson("ghost", R"("x":96,"y":32,"width":64,"height":32)", ""),
  }));
  // The draw event goes to names registered with addObjectDrawListener, not to any listener of
  // the master group that happens to carry the name.
  int stray = 0;
  state().masterGroup->addEventListener("twin", [&](platform::Event&) {
    ++stray;
    return false;
  });
  ASSERT_TRUE(drawObject("twin"));
  EXPECT_EQ(stray, 0);
  // Draws before any draw listener is registered, so the count of events below starts from the
  // next redraw alone.
  redrawObject("twin");
  int events = 0;
  platform::DisplayObject* target = nullptr;
  addObjectDrawListener("twin", [&](platform::Event& e) {
    ++events;
    target = e.target;
    EXPECT_TRUE(e.any("object"));
    return false;
  });
  // Redrawing replaces what was there, so one sprite of this name is left, and the listener sees
  // the new display object as the event's target.
  auto a = redrawObject("twin");
  ASSERT_TRUE(a);
  EXPECT_EQ(events, 1);
  EXPECT_EQ(target, a.get());
  auto b = drawObject("twin");  // drawn again, next to the first
  EXPECT_EQ(getSprites(SpriteFilter{.name = "twin"}).size(), 2u);
  auto c = redrawObject("twin");
  // `a` and `b` are still held here, so they can be asked whether they were removed. One redraw
  // takes away every drawing of the name, not just the latest.
  EXPECT_TRUE(a->removed());
  EXPECT_TRUE(b->removed());
  ASSERT_TRUE(c);
  EXPECT_EQ(getSprites(SpriteFilter{.name = "twin"}).size(), 1u);
  EXPECT_EQ(only(c)->stroke, kRed);  // the first object of that name
  // Two different reasons for null: "ghost" exists but has nothing that makes it drawable, and
  // "nobody" is not in the map at all.
  EXPECT_EQ(drawObject("ghost"), nullptr);
  EXPECT_EQ(redrawObject("nobody"), nullptr);
}

TEST_F(Objects, BadStyleValuesAreAbsentWithAWarning) {
  // One value is an array with too few channels, the other is no array. Each is dropped by itself,
  // and the object is still drawn, with clear colours.
  load(objectMap({objectJson("odd", R"("x":32,"y":32,"width":32,"height":32)", R"("lineColor":"[255,0]","fillColor":"red")")}));
  auto d = drawObject("odd");
  ASSERT_TRUE(d);
  EXPECT_EQ(only(d)->stroke, platform::kClear);
  EXPECT_EQ(only(d)->fill, platform::kClear);
  EXPECT_TRUE(platform_->printed("WARNING(drawObject): object \"odd\" has a bad lineColor; ignored."));
  EXPECT_TRUE(platform_->printed("WARNING(drawObject): object \"odd\" has a bad fillColor; ignored."));
}

TEST_F(Objects, DrawingBeforeGotoPrintsALine) {
  // The source is set up by hand because load() would also place the view, and this test needs a
  // map that is loaded but not yet placed.
  tessel::setFileSource([](std::string_view, std::string_view, std::string&) -> std::optional<std::string> {
    return objectMap({objectJson("box", R"("x":32,"y":32,"width":32,"height":32)", R"("lineColor":"[255,0,0]")")});
  });
  ASSERT_TRUE(tessel::loadMap("maps/objects.json"));
  EXPECT_EQ(drawObject("box"), nullptr);
  EXPECT_TRUE(platform_->printed("goto"));
}

using Flat = std::vector<double>;

// Collects the outline of each part as alternating x and y values. No body gives an empty list, so
// indexing the result with [0] relies on a body being there; a round part gives an empty outline.
std::vector<Flat> shapes(const std::optional<ObjectBody>& b) {
  std::vector<Flat> out;
  if (b)
    for (const auto& p : b->def.parts) out.push_back(p.shape);
  return out;
}

void expectNear(const Flat& got, const Flat& want, const std::string& what) {
  // The sizes must agree first, because the loop indexes `want` by the length of `got`.
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-9) << what << " [" << i << "]";
}

TEST_F(Objects, AutomaticBodiesOfEachKind) {
  enableBox2DPhysics();
  const std::string phys = R"("physics":"true")";
  load(objectMap({
           objectJson("rect", R"("x":32,"y":32,"width":64,"height":32)", phys),
           objectJson("crate", R"("x":32,"y":96,"width":32,"height":32,"gid":5)", phys),
           objectJson("ball", R"("x":200,"y":40,"width":40,"height":40,"ellipse":true)", phys),
           objectJson("egg", R"("x":100,"y":200,"width":60,"height":30,"ellipse":true)", phys + R"(,"physicsBodies":"3")"),
           objectJson("rail", R"("x":250,"y":100,"width":0,"height":0,"polyline":[{"x":0,"y":0},{"x":10,"y":0}])",
                      phys + R"(,"lineWidth":"4")"),
           objectJson("star", R"("x":300,"y":200,"width":0,"height":0,"polygon":[)"
                              R"({"x":0,"y":-50},{"x":12,"y":-16},{"x":48,"y":-16},{"x":19,"y":6},{"x":30,"y":40},)"
                              R"({"x":0,"y":19},{"x":-30,"y":40},{"x":-19,"y":6},{"x":-48,"y":-16},{"x":-12,"y":-16}])",
                      phys),
           objectJson("ccw", R"("x":20,"y":250,"width":0,"height":0,"polygon":[{"x":0,"y":0},{"x":0,"y":10},{"x":10,"y":10},{"x":10,"y":0}])",
                      phys),
           objectJson("given", R"("x":20,"y":20,"width":8,"height":8)", phys + R"(,"shape":"[0,0,4,0,4,4]","bodyType":"dynamic","density":"3")"),
           objectJson("nobody", R"("x":20,"y":20,"width":8,"height":8)", R"("lineColor":"[1,2,3]")"),
       }),
       64);  // scale factor 2
  // Looks the object up by name and asks for its body on layer 2, without drawing it. The outlines
  // come back at the scale of the view, so every length below is twice the one in the map.
  auto body = [&](const std::string& name) {
    const auto found = getObject(ObjectQuery{.name = name});
    EXPECT_TRUE(found && !found->empty()) << name;
    return objectBody(*found->front(), 2);
  };
  // The rectangle starts at its own corner: 64 x 32 doubled is 128 x 64. The crate is an image
  // placed by its centre, so its body reaches 32 to either side of the origin instead.
  expectNear(shapes(body("rect"))[0], {0, 0, 128, 0, 128, 64, 0, 64}, "rect");
  expectNear(shapes(body("crate"))[0], {-32, -32, 32, -32, 32, 32, -32, 32}, "crate");
  auto ball = body("ball");
  ASSERT_EQ(ball->def.parts.size(), 1u);
  // A true circle gets one round part, 20 * 2 = 40, and no corners.
  EXPECT_EQ(ball->def.parts[0].radius, 40);
  EXPECT_TRUE(ball->def.parts[0].shape.empty());
  auto egg = shapes(body("egg"));
  // The ellipse is cut into as many slices as "physicsBodies" asks for, with eight corners (16
  // numbers) each. The first slice starts at the left tip, halfway down the scaled height of 60.
  // Its last corner lies at 30.1, just off the first, so the two do not coincide.
  ASSERT_EQ(egg.size(), 3u);
  EXPECT_EQ(egg[0].size(), 16u);
  EXPECT_NEAR(egg[0][0], 0, 1e-9);
  EXPECT_NEAR(egg[0][1], 30, 1e-9);
  EXPECT_NEAR(egg[0][15], 30.1, 1e-9);
  // A line gets a thin box around it: the length is 10 * 2 = 20, and the width of 4 becomes 8,
  // four to either side.
  expectNear(shapes(body("rail"))[0], {0, -4, 20, -4, 20, 4, 0, 4}, "rail");
  // A concave polygon of ten corners becomes triangles Box2D takes.
  auto star = shapes(body("star"));
  // Cutting a simple polygon of n corners into triangles gives n - 2 of them, here 10 - 2 = 8. The
  // square "ccw" gives 4 - 2 = 2, although its corners run the other way round from those of the
  // star.
  EXPECT_EQ(star.size(), 8u);
  for (const auto& t : star) EXPECT_EQ(platform::convexParts(t, 30).size(), 1u);
  EXPECT_EQ(shapes(body("ccw")).size(), 2u);
  auto given = body("given");
  ASSERT_EQ(given->def.parts.size(), 1u);
  // An explicit "shape" takes the place of the automatic 8 x 8 box and is scaled like it: 4
  // becomes 8.
  expectNear(given->def.parts[0].shape, {0, 0, 8, 0, 8, 8}, "given");
  EXPECT_EQ(given->def.parts[0].density, 3);
  EXPECT_EQ(given->def.type, platform::BodyType::Dynamic);
  EXPECT_FALSE(body("nobody"));

  // Drawing attaches the bodies to the display objects.
  const auto drawn = drawObjects();
  // All nine are drawn. Several have no colour and no gid, so asking for physics is enough to make
  // an object drawable.
  ASSERT_EQ(drawn.size(), 9u);
  // The loop stops before the last entry, "nobody", which has a line colour but does not ask for
  // physics. It is checked on its own afterwards.
  for (std::size_t i = 0; i + 1 < drawn.size(); ++i) {
    auto b = platform::physics().bodyFor(drawn[i].get());
    ASSERT_TRUE(b) << i;
    EXPECT_GE(b->partCount(), 1) << i;
  }
  EXPECT_FALSE(platform::physics().bodyFor(drawn.back().get()));
}

TEST_F(Objects, IsometricOutlinesAreTheSameWhenDrawnTwice) {
  enableBox2DPhysics();
  load(objectMap({objectJson("iso", R"("x":32,"y":32,"width":0,"height":0,"polygon":[{"x":0,"y":0},{"x":32,"y":0},{"x":32,"y":32},{"x":0,"y":32}])",
                             R"("lineColor":"[255,0,0]")"),
                  objectJson("blob", R"("x":64,"y":64,"width":64,"height":32,"ellipse":true)", "")},
                 "isometric"));
  auto a = drawObject("iso");
  // The first drawing is removed here, but `a` keeps it alive for the comparison. If projecting
  // the points changed the map's own copy, the second drawing would project them twice and come
  // out different.
  auto b = redrawObject("iso");
  ASSERT_TRUE(a && b);
  auto* la = dynamic_cast<platform::Line*>(only(a));
  auto* lb = dynamic_cast<platform::Line*>(only(b));
  ASSERT_TRUE(la && lb);
  ASSERT_EQ(la->points().size(), lb->points().size());
  for (std::size_t i = 0; i < la->points().size(); ++i) {
    EXPECT_DOUBLE_EQ(la->points()[i].x, lb->points()[i].x);
    EXPECT_DOUBLE_EQ(la->points()[i].y, lb->points()[i].y);
  }
  // An isometric ellipse on a physics layer gets its slices without asking.
  const auto found = getObject(ObjectQuery{.name = "blob"});
  ASSERT_TRUE(found && !found->empty());
  auto blob = objectBody(*found->front(), 2);
  ASSERT_TRUE(blob);
  // "blob" carries no properties at all, so seven is the number of slices used when
  // "physicsBodies" is absent.
  EXPECT_EQ(blob->def.parts.size(), 7u);
  for (const auto& p : blob->def.parts) EXPECT_EQ(p.shape.size(), 16u);
}

TEST_F(Objects, ObjectLightsRegisterOnTheSprite) {
  state().enableLighting = true;
  load(objectMap({objectJson("lamp", R"("x":100,"y":100,"width":32,"height":32,"gid":2)",
                             R"("lightSource":"[255,200,100]","lightRange":"[3,3,3]","lightFalloff":"[20,20,20]")"),
                  objectJson("dud", R"("x":100,"y":100,"width":32,"height":32,"gid":2)", R"("lightSource":"[1,2]")")}));
  // Taken after the load, since this counter holds the id that the next light will get.
  const int before = state().lightIDs;
  auto d = drawObject("lamp");
  ASSERT_TRUE(d);
  auto sp = spriteOf(d.get());
  ASSERT_TRUE(sp && sp->light);
  EXPECT_EQ(*sp->light->id, before);
  EXPECT_EQ(sp->light->layer, 2);
  // The largest of the three channel ranges.
  EXPECT_EQ(sp->light->maxRange, 3);
  EXPECT_EQ(sp->light->levelPosX, sp->levelPosX);
  // The registry, keyed by id, and the sprite refer to the same light.
  EXPECT_EQ(state().lights.at(before), sp->light);
  auto dud = drawObject("dud");
  ASSERT_TRUE(dud);
  // A light with two channels instead of three costs the object only its light; the sprite is
  // still drawn.
  EXPECT_FALSE(spriteOf(dud.get())->light);
  EXPECT_TRUE(platform_->printed("has a bad light"));
}

TEST_F(Objects, OddObjectsDrawWithoutHarm) {
  enableBox2DPhysics();
  const std::string phys = R"("physics":"true","lineColor":"[9,9,9]")";
  load(objectMap({
      objectJson("dot", R"("x":10,"y":10,"width":0,"height":0,"polygon":[{"x":0,"y":0}])", phys),
      objectJson("flat", R"("x":10,"y":10,"width":0,"height":0,"polygon":[{"x":0,"y":0},{"x":5,"y":0},{"x":9,"y":0}])", phys),
      objectJson("stub", R"("x":10,"y":10,"width":0,"height":0,"polyline":[{"x":0,"y":0}])", phys),
      objectJson("still", R"("x":10,"y":10,"width":0,"height":0,"polyline":[{"x":3,"y":3},{"x":3,"y":3}])", phys),
      objectJson("thin", R"("x":10,"y":10,"width":0,"height":20,"ellipse":true)", phys),
      objectJson("many", R"("x":10,"y":10,"width":60,"height":20,"ellipse":true)", phys + R"(,"physicsBodies":"1e9")"),
      objectJson("nowhere", R"("x":10,"y":10,"width":32,"height":32,"gid":999)", phys),
      objectJson("badshape", R"("x":10,"y":10,"width":8,"height":8)", phys + R"(,"shape":"[1,2,true]")"),
  }));
  const auto drawn = drawObjects();
  EXPECT_EQ(drawn.size(), 7u);  // the tile object of no frame is skipped
  EXPECT_TRUE(platform_->printed("WARNING(drawObject): object \"nowhere\" shows a frame its tileset does not have."));
  // None of these encloses an area: a single corner, three corners on one line, a line of one
  // point and an ellipse of width 0. They are drawn but get no body. "still" and "badshape" only
  // have to get through the drawing and the physics step.
  for (const char* name : {"dot", "flat", "stub", "thin"}) {
    const auto o = getObject(ObjectQuery{.name = name});
    ASSERT_TRUE(o && !o->empty()) << name;
    EXPECT_FALSE(objectBody(*o->front(), 2)) << name;
  }
  const auto found = getObject(ObjectQuery{.name = "many"});
  ASSERT_TRUE(found && !found->empty());
  auto many = objectBody(*found->front(), 2);
  ASSERT_TRUE(many);
  // The requested number of slices is capped at 64, so a value like 1e9 cannot make a billion
  // parts.
  EXPECT_EQ(many->def.parts.size(), 64u);
  // One step shows that the physics world accepts the bodies that were made.
  platform::physics().step(1.0 / 30);
}

TEST_F(Objects, WithLightingOffNothingIsLit) {
  load(objectMap({objectJson("lamp", R"("x":100,"y":100,"width":32,"height":32,"gid":2)",
                             R"("lightSource":"[255,200,100]","lightRange":"[3,3,3]","lightFalloff":"[20,20,20]")")},
                 "orthogonal", "", R"("4":{"lightSource":"[255,210,140]","lightRange":"[5,5,5]","lightFalloff":"[40,40,40]"})"));
  auto d = drawObject("lamp");
  ASSERT_TRUE(d);
  EXPECT_FALSE(spriteOf(d.get())->light);
  EXPECT_TRUE(state().lights.empty());
  // With lighting off, neither the layer's light grid nor the map's change stamps are made, yet
  // the load time line is still printed.
  EXPECT_FALSE(state().map->layer(1)->lighting);
  EXPECT_FALSE(state().map->lightToggle);
  EXPECT_TRUE(platform_->printed("Light Load Time(ms): "));
}

TEST_F(Objects, ALightMovesWithItsSpriteToAnotherLayer) {
  state().enableLighting = true;
  load(objectMap({objectJson("lamp", R"("x":100,"y":100,"width":32,"height":32,"gid":2)",
                             R"("lightSource":"[255,200,100]","lightRange":"[3,3,3]","lightFalloff":"[20,20,20]")")}));
  auto sp = spriteOf(drawObject("lamp").get());
  ASSERT_TRUE(sp && sp->light);
  castLight(*sp->light);
  // Goes through the current state on each call, so the counts are those after the latest change.
  auto cells = [](int layer) { return static_cast<int>(state().map->layer(layer)->lighting->entries()); };
  EXPECT_GT(cells(2), 0);
  // Changing the layer takes the light's entries off the old layer. The test casts the light again
  // before it looks for entries on the new one.
  changeSpriteLayer(sp, 1);
  EXPECT_EQ(cells(2), 0);
  EXPECT_EQ(sp->light->layer, 1);
  castLight(*sp->light);
  EXPECT_GT(cells(1), 0);
  sp->removeLight();
  EXPECT_EQ(cells(1), 0);
}

// Lighting holds no memory on a map until a light is cast on it: the light grids and the change
// stamps come with the first cast, the stamps of the first layer's size.
TEST_F(Objects, LightingHoldsNothingUntilALightIsCast) {
  state().enableLighting = true;
  load(objectMap({objectJson("lamp", R"("x":100,"y":100,"width":32,"height":32,"gid":2)",
                             R"("lightSource":"[255,200,100]","lightRange":"[3,3,3]","lightFalloff":"[20,20,20]")")}));
  const MapRecord& m = *state().map;
  EXPECT_EQ(lightingBytes(m), 0u);
  EXPECT_FALSE(m.lightToggle);
  EXPECT_FALSE(m.lightToggle2);
  // Each layer has its lighting object from the start; it just holds no bytes yet.
  for (const auto& l : m.layers) EXPECT_TRUE(l->lighting);
  auto sp = spriteOf(drawObject("lamp").get());
  ASSERT_TRUE(sp && sp->light);
  castLight(*sp->light);
  EXPECT_GT(lightingBytes(m), 0u);
  ASSERT_TRUE(m.lightToggle && m.lightToggle2);
  EXPECT_EQ(m.lightToggle->width, m.layers[0]->width);
  EXPECT_EQ(m.lightToggle2->height, m.layers[0]->height);
  // Layer numbers start at 1, so this is the ground. The lamp belongs to layer 2, the only one
  // cast on.
  EXPECT_EQ(m.layer(1)->lighting->bytes(), 0u);  // only the lit layer has its grid made
}

TEST_F(Objects, GoldenDrawnObjects) {
  load(objectMap({
      objectJson("box", R"("x":40,"y":40,"width":96,"height":48)", R"("lineColor":"[255,40,40]","lineWidth":"3","fillColor":"[40,40,255,128]")"),
      objectJson("tri", R"("x":200,"y":40,"width":0,"height":0,"polygon":[{"x":0,"y":0},{"x":60,"y":10},{"x":30,"y":60}])",
                 R"("lineColor":"[255,255,0]","lineWidth":"2")"),
      objectJson("path", R"("x":280,"y":160,"width":0,"height":0,"polyline":[{"x":0,"y":0},{"x":40,"y":30},{"x":80,"y":0},{"x":120,"y":30}])",
                 R"("lineColor":"[0,255,255]","lineWidth":"4")"),
      objectJson("ball", R"("x":60,"y":180,"width":64,"height":64,"ellipse":true)", R"("lineColor":"[255,255,255]","lineWidth":"2","fillColor":"[255,0,255,160]")"),
      objectJson("egg", R"("x":160,"y":200,"width":96,"height":48,"ellipse":true)", R"("fillColor":"[0,200,0]")"),
      objectJson("crate", R"("x":400,"y":96,"width":32,"height":32,"gid":9)", ""),
  }));
  ASSERT_EQ(drawObjects().size(), 6u);
  // The stage has to be rendered once before there is a picture to compare.
  platform_->frames(1);
  EXPECT_TRUE(platform_->matchesGolden("tessel_objects_drawn"));
}

// Tile 5 carries a warm light; tile 3 blocks light. Ambient light is dim. Lamps stand at the
// given locs, and with `wall` a wall of tile 3 runs down column 9.
std::string litMap(const std::vector<std::pair<int, int>>& lamps, bool wall, const std::string& orientation = "orthogonal") {
  std::string map = objectMap({}, orientation, "", R"("4":{"lightSource":"[255,210,140]","lightRange":"[5,5,5]","lightFalloff":"[40,40,40]"},)"
                                                    R"("2":{"opacity":"[255,255,255]"})");
  auto pos = map.find("\"name\":\"ground\"");
  // This insertion must come before the one at position 1, which shifts the text and would make
  // `pos` stale.
  map.insert(pos, R"("properties":{"lightRed":"40","lightGreen":"40","lightBlue":"70"},)");
  map.insert(1, R"("properties":{"lightLayerFalloff":"[0,0,0]"},)");
  std::ostringstream ground;
  for (int y = 1; y <= 10; ++y)
    for (int x = 1; x <= 15; ++x) {
      int g = 1;
      if (wall && x == 9 && y >= 2 && y <= 8) g = 3;
      // Lamps are applied after the wall, so a lamp on a wall cell wins.
      for (const auto& [lx, ly] : lamps)
        if (x == lx && y == ly) g = 5;
      // Only the first cell, where x + y is 2, has no comma before it.
      ground << (x + y > 2 ? "," : "") << g;
    }
  // The 8 is the length of the searched text, so `d0` is the first character after the bracket.
  // The ground is the only layer with tile data, so the first match is the right one.
  const auto d0 = map.find("\"data\":[") + 8;
  map.replace(d0, map.find(']', d0) - d0, ground.str());
  return map;
}

TEST_F(Objects, GoldenLitMap) {
  state().enableLighting = true;
  load(litMap({{5, 5}, {12, 3}}, true));
  platform_->frames(1);
  EXPECT_TRUE(platform_->printed("Light Load Time(ms): "));
  EXPECT_EQ(state().lights.size(), 2u);
  EXPECT_TRUE(platform_->matchesGolden("tessel_lit_map"));
  // The lamp at (12, 3) came first. Behind the wall the lamp at (5, 5) leaves nothing, while the
  // same distance on its open side is lit.
  auto entryOf = [](int x, int y, int id) { return state().map->layer(1)->lighting->find(x, y, id); };
  const auto* behind = entryOf(10, 5, 1);
  // Both outcomes are accepted: no entry at all, or one without a positive channel. The cell at
  // (10, 5) lies just past the wall in column 9, while (1, 5) is four open tiles from the lamp.
  if (behind) {
    EXPECT_LE(std::max({behind->r, behind->g, behind->b}), 0);
  }
  ASSERT_TRUE(entryOf(1, 5, 1));
  EXPECT_GT(entryOf(1, 5, 1)->r, 0);
  // Removing a lamp tile takes its light along; the lit colour falls back to the ambient one.
  UpdateTileInput in;
  in.locX = 5;
  in.locY = 5;
  in.layer = 1;
  in.tile = 1;
  updateTile(in);
  EXPECT_EQ(state().lights.size(), 1u);
  // The remaining lamp at (12, 3) is six columns away with a range of 5, so only the ambient
  // colour is left here.
  EXPECT_EQ(litColor(1, 6, 5), (LitRgb{40, 40, 70}));
}

}  // namespace

namespace {

// Tile lights belong to their map: the first placement after every load casts the current map's
// lamps and no other map's, a cached revisit casts them again, and they keep their tiles when the
// block size changes.
class MapLights : public Objects {
 protected:
  void SetUp() override {
    // Must run first: it resets the state, which would undo the lighting switch set below.
    Objects::SetUp();
    state().enableLighting = true;
    maps_ = {{"maps/lamps.json", litMap({{5, 5}}, false)},
             {"maps/dark.json", litMap({}, false)},
             {"maps/corner.json", litMap({{12, 3}}, false)},
             {"maps/isoLamps.json", litMap({{5, 5}}, false, "isometric")}};
    // Captures the fixture, so `maps_` has to outlive the source; the inherited TearDown removes
    // the source before the fixture is destroyed.
    tessel::setFileSource([this](std::string_view, std::string_view path, std::string& error) -> std::optional<std::string> {
      if (auto it = maps_.find(std::string(path)); it != maps_.end()) return it->second;
      error = "not found";
      return std::nullopt;
    });
  }
  // Leaves the current map and loads another by its short name. With `place` false the map is
  // loaded but never placed.
  void visit(const std::string& name, bool place = true, double block = 32) {
    tessel::cleanup();
    ASSERT_TRUE(tessel::loadMap("maps/" + name + ".json"));
    if (place) placeAt(block);
  }
  // Apart from visit() so that a test can place the loaded map again without reloading it.
  static void placeAt(double block) {
    tessel::GotoOptions o;
    o.locX = 8;
    o.locY = 5;
    o.blockScale = block;
    tessel::gotoView(o);
  }
  // Lit means any colour other than the ambient one that litMap gives the ground, so the two must
  // be changed together.
  static bool lit(int x, int y) { return litColor(1, x, y) != LitRgb{40, 40, 70}; }
  std::map<std::string, std::string> maps_;
};

TEST_F(MapLights, EachPlacementAfterALoadCastsThatMapsLampsOnly) {
  // A map loaded and left before any placement casts nothing onto the next one.
  visit("lamps", false);
  visit("dark");
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{5, 5}, {6, 5}, {12, 3}}) EXPECT_FALSE(lit(x, y));
  struct Case {
    const char* map;
    bool atLamp, atCorner;
  };
  // The order matters: each case is run on what the one before left behind.
  const Case cases[] = {
      {"lamps", true, false},   // a map with lamps after one without
      {"corner", false, true},  // a second map with lamps
      {"dark", false, false},   // a map without lamps after one with lamps
      {"lamps", true, false},   // a cached revisit
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.map);
    visit(c.map);
    // Each probe is next to one lamp and six columns from where the other stands, beyond its range
    // of 5, so it can only tell of its own lamp.
    EXPECT_EQ(lit(6, 5), c.atLamp);
    EXPECT_EQ(lit(11, 3), c.atCorner);
    // A drawn tile carries the colour it was lit with and the lights that reached it.
    const auto tile = getTileObj(6, 5, 1);
    ASSERT_TRUE(tile && tile->color);
    EXPECT_EQ(*tile->color, litColor(1, 6, 5));
    EXPECT_EQ(tile->litBy.size(), c.atLamp ? 1u : 0u);
    if (c.atLamp) {
      // The lamp's own tile has the light's full colour, without the ambient colour added.
      EXPECT_EQ(litColor(1, 5, 5), (LitRgb{255, 210, 140}));
    }
  }
  // "Light Load Time(ms): " stays a line of the first placement of the run.
  const auto& out = platform_->console();
  // Five placements were made in this test, one for "dark" and four in the loop, but the line may
  // appear once. Only its start is compared because the measured time varies.
  EXPECT_EQ(std::count_if(out.begin(), out.end(), [](const std::string& l) { return l.starts_with("Light Load Time(ms): "); }),
            1);
}

TEST_F(MapLights, ALampKeepsItsTileWhenTheBlockSizeChanges) {
  visit("lamps");
  placeAt(64);
  // A tile change next to the lamp casts it again, from its own tile at the new size.
  UpdateTileInput in;
  in.locX = 6;
  in.locY = 5;
  in.layer = 1;
  in.tile = 1;
  updateTile(in);
  EXPECT_EQ(litColor(1, 5, 5), (LitRgb{255, 210, 140}));
  EXPECT_TRUE(lit(6, 5));
  // At block 32 the centre of column 5 is 4.5 * 32 = 144. Read at block 64 that is 144 / 64 =
  // 2.25, which falls in column 3, and the rows work the same way.
  EXPECT_NE(litColor(1, 3, 3), (LitRgb{255, 210, 140}));  // where its old position would put it
  // A revisit at another block size lights the same tiles.
  visit("lamps", true, 64);
  EXPECT_EQ(litColor(1, 5, 5), (LitRgb{255, 210, 140}));
  // On an isometric map, whose block shrinks by cos 45, placed twice at the same block.
  visit("isoLamps");
  // The shrunken block is about 32 * 0.707 = 22.6. Placing again must start from 32 once more and
  // leave the lamp on its tile.
  placeAt(32);
  // Uses the same change at (6, 5) as above, so the lamp next to it is cast again.
  updateTile(in);
  EXPECT_EQ(litColor(1, 5, 5), (LitRgb{255, 210, 140}));
  EXPECT_TRUE(lit(6, 5));
}

}  // namespace
