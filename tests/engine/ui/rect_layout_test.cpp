#include "engine/core/game_object.h"
#include "engine/core/screen.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "ui_test_scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace sw::test {
namespace {

void ExpectNear(Vec2 actual, Vec2 expected, float tolerance = 1e-3f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
}

class RectLayoutTest : public UISceneTest {};

// A child of a 400 x 200 panel, by anchors, pivot, anchored position and size.
TEST_F(RectLayoutTest, AnchorsPivotAndSizePlaceTheChildInItsParent) {
  struct Case {
    const char* what;
    Vec2 parentPivot, anchorMin, anchorMax, pivot, position, sizeDelta;
    Vec2 size, local;
  };
  const Case cases[] = {
      {"centred",
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {0, 0},
       {100, 50},
       {100, 50},
       {0, 0}},
      {"bottom-left corner",
       {0.5f, 0.5f},
       {0, 0},
       {0, 0},
       {0, 0},
       {10, 20},
       {100, 50},
       {100, 50},
       {-190, -80}},
      {"top-right corner",
       {0.5f, 0.5f},
       {1, 1},
       {1, 1},
       {1, 1},
       {-10, -20},
       {100, 50},
       {100, 50},
       {190, 80}},
      {"stretched with margins",
       {0.5f, 0.5f},
       {0, 0},
       {1, 1},
       {0.5f, 0.5f},
       {0, 0},
       {-20, -40},
       {380, 160},
       {0, 0}},
      {"top bar", {0.5f, 0.5f}, {0, 1}, {1, 1}, {0.5f, 1}, {0, -10}, {0, 60}, {400, 60}, {0, 90}},
      {"partial stretch, left pivot",
       {0.5f, 0.5f},
       {0.2f, 0},
       {0.6f, 1},
       {0, 0.5f},
       {5, 0},
       {10, 0},
       {170, 200},
       {-115, 0}},
      {"parent pivot at its corner",
       {0, 0},
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {0, 0},
       {10, 10},
       {10, 10},
       {200, 100}},
  };
  Canvas* canvas = MakeCanvas();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RectTransform* panel = MakeCentered(&canvas->gameObject(), "Panel", {0, 0}, {400, 200});
    panel->pivot = c.parentPivot;
    RectTransform* child = MakeElement(&panel->gameObject(), "Child", c.anchorMin, c.anchorMax,
                                       c.pivot, c.position, c.sizeDelta);
    ExpectNear(child->size(), c.size);
    ExpectNear(Vec2(child->transform().localPosition()), c.local);
    const Rect r = child->rect();
    ExpectNear(r.min(), -c.pivot * c.size);
    ExpectNear(child->anchoredPosition, c.position);
    scene->Destroy(&panel->gameObject());
    Frame();
  }
}

// The scaler: a UI unit per screen pixel blends width and height against 1080 x 1920, and an
// overlay's world positions are pixels, so the corners of the root are the screen's corners.
TEST_F(RectLayoutTest, ScalerSizesTheRootFromTheScreen) {
  struct Case {
    int width, height;
    float match, scale;
    Vec2 canvasSize;
  };
  const Case cases[] = {
      {540, 960, 0.5f, 0.5f, {1080, 1920}},
      {1080, 1920, 0.5f, 1.0f, {1080, 1920}},
      {720, 1280, 0.5f, 2.0f / 3.0f, {1080, 1920}},
      {1080, 2400, 0.5f, 1.118034f, {965.98f, 2146.63f}},
      {1920, 1080, 0.5f, 1.0f, {1920, 1080}},
      {1080, 2400, 0.0f, 1.0f, {1080, 2400}},
      {1080, 2400, 1.0f, 1.25f, {864, 1920}},
  };
  Canvas* canvas = MakeCanvas();
  RectTransform* topRight =
      MakeElement(&canvas->gameObject(), "TopRight", {1, 1}, {1, 1}, {1, 1}, {0, 0}, {50, 50});
  RectTransform* bottomLeft =
      MakeElement(&canvas->gameObject(), "BottomLeft", {0, 0}, {0, 0}, {0, 0}, {0, 0}, {50, 50});
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " match " << c.match);
    Screen::SetSize(c.width, c.height);
    canvas->matchWidthOrHeight = c.match;
    Frame();
    EXPECT_NEAR(canvas->scaleFactor(), c.scale, 1e-4f);
    ExpectNear(canvas->rectTransform()->size(), c.canvasSize, 0.05f);
    ExpectNear(Vec2(topRight->position()), Vec2(c.width, c.height), 1e-2f);
    ExpectNear(Vec2(bottomLeft->position()), Vec2(0, 0), 1e-2f);
  }
}

TEST_F(RectLayoutTest, ConstantScaleFactorGivesPixelSizedUnits) {
  Canvas* canvas = MakeCanvas();
  canvas->scaleWithScreenSize = false;
  canvas->constantScaleFactor = 1.5f;
  canvas->UpdateRootRect();
  ExpectNear(canvas->rectTransform()->size(), {360, 640});
}

// A tween or a flight that moves the Transform shows in the anchored position, and a write to
// the anchored position moves the Transform; each way the element is where it is drawn.
TEST_F(RectLayoutTest, AnchoredPositionAndTransformFollowEachOther) {
  Canvas* canvas = MakeCanvas();
  RectTransform* coin = MakeCentered(&canvas->gameObject(), "Coin", {0, 0}, {80, 80});

  coin->transform().SetPosition({100, 200, 0});
  coin->UpdateLayout();
  ExpectNear(coin->anchoredPosition, {(100 - 270) / 0.5f, (200 - 480) / 0.5f});

  coin->anchoredPosition = {40, -60};
  Frame();
  ExpectNear(Vec2(coin->transform().position()), {270 + 20, 480 - 30});

  coin->SetAnchoredPosition({0, 0});
  ExpectNear(Vec2(coin->transform().position()), {270, 480});
}

TEST_F(RectLayoutTest, StretchedChildFollowsItsParentsSize) {
  Canvas* canvas = MakeCanvas();
  RectTransform* panel = MakeCentered(&canvas->gameObject(), "Panel", {0, 0}, {400, 200});
  RectTransform* header =
      MakeElement(&panel->gameObject(), "Header", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 50});
  panel->sizeDelta = {600, 300};
  Frame();
  ExpectNear(header->size(), {600, 50});
  ExpectNear(Vec2(header->transform().localPosition()), {0, 150});
}

// A chain of stretched elements, each 10 units smaller than its parent, with a leaf pinned to
// the top-right corner of the deepest: its place depends on every size above it. The frame's
// pass and an element's own update bring it in step after the top panel grows, at depths
// shallower and deeper than an update walks in one go.
TEST_F(RectLayoutTest, EverySizeDownADeepChainReachesItsLeaf) {
  Canvas* canvas = MakeCanvas();
  for (const int depth : {3, 40}) {
    SCOPED_TRACE(depth);
    RectTransform* panel = MakeCentered(&canvas->gameObject(), "Panel", {0, 0}, {1000, 800});
    RectTransform* inner = panel;
    for (int i = 0; i < depth; ++i) {
      inner = MakeElement(&inner->gameObject(), "Inner", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0},
                          {-10, -10});
    }
    RectTransform* leaf =
        MakeElement(&inner->gameObject(), "Leaf", {1, 1}, {1, 1}, {1, 1}, {-1, -2}, {4, 4});
    const auto expectLeafIn = [&](Vec2 panelSize) {
      const Vec2 innerSize = panelSize - Vec2(10.0f * static_cast<float>(depth));
      ExpectNear(inner->size(), innerSize);
      ExpectNear(Vec2(leaf->transform().localPosition()), innerSize * 0.5f + Vec2(-1, -2));
    };
    expectLeafIn({1000, 800});

    panel->sizeDelta = {1200, 900};
    Frame();
    expectLeafIn({1200, 900});

    panel->sizeDelta = {700, 600};
    leaf->SetAnchoredPosition({-1, -2});  // no frame: the leaf brings the chain in step itself
    expectLeafIn({700, 600});

    scene->Destroy(&panel->gameObject());
    Frame();
  }
}

// The frame's pass lays out what the hierarchy holds at that frame: an element made, moved to
// another parent or switched on since the last frame is laid out in its place, and one switched
// off is left as it is. Each element is pinned to its parent's top-right corner; only the pass
// (no accessor) brings it there.
TEST_F(RectLayoutTest, TheFramesPassFollowsEveryChangeOfTheHierarchy) {
  Canvas* canvas = MakeCanvas();
  RectTransform* wide = MakeCentered(&canvas->gameObject(), "Wide", {0, 0}, {400, 200});
  RectTransform* tall = MakeCentered(&canvas->gameObject(), "Tall", {0, 0}, {100, 300});
  const auto pinned = [&](GameObject& parent, const char* name) {
    GameObject* object = scene->CreateGameObject(name, &parent);
    RectTransform* rect = object->AddComponent<RectTransform>();
    rect->anchorMin = rect->anchorMax = rect->pivot = Vec2(1.0f);
    rect->sizeDelta = {10, 10};
    return rect;
  };
  RectTransform* moved = pinned(wide->gameObject(), "Moved");
  RectTransform* later = pinned(tall->gameObject(), "Later");
  later->gameObject().SetActive(false);
  Frame();
  ExpectNear(Vec2(moved->transform().localPosition()), {200, 100});
  const Vec2 laterBefore(later->transform().localPosition());

  RectTransform* made = pinned(tall->gameObject(), "Made");
  moved->gameObject().SetParent(&tall->gameObject(), false);
  later->anchoredPosition = {-5, -5};
  Frame();
  ExpectNear(Vec2(made->transform().localPosition()), {50, 150});
  ExpectNear(Vec2(moved->transform().localPosition()), {50, 150});
  ExpectNear(Vec2(later->transform().localPosition()), laterBefore);

  later->gameObject().SetActive(true);
  tall->sizeDelta = {120, 320};
  Frame();
  ExpectNear(Vec2(later->transform().localPosition()), {55, 155});
  ExpectNear(Vec2(moved->transform().localPosition()), {60, 160});

  made->gameObject().SetActive(false);
  scene->Destroy(&moved->gameObject());
  Frame();
  tall->sizeDelta = {100, 100};
  Frame();
  ExpectNear(Vec2(later->transform().localPosition()), {45, 45});
  ExpectNear(Vec2(made->transform().localPosition()), {60, 160});
}

// Laying out siblings in a batch leaves every element, after every call, exactly (bit for bit)
// where one SetAnchoredPosition after another does, whatever changed since the frame's pass:
// nothing, a parent's size or anchors, or a parent's or grandparent's Transform moved, after
// which the parent follows it by a rounding and must be laid out again for the next sibling.
TEST_F(RectLayoutTest, ABatchLaysOutAsOneCallAfterAnotherDoes) {
  Canvas* canvas = MakeCanvas();
  struct Tree {
    RectTransform* far = nullptr;  // so far out that its children's places round
    RectTransform* parent = nullptr;
    RectTransform* other = nullptr;
    std::vector<RectTransform*> all;
  };
  const auto build = [&](const char* name) {
    Tree t;
    t.far = MakeCentered(&canvas->gameObject(), name, {0, 0}, {6e7f, 6e7f});
    t.parent = MakeElement(&t.far->gameObject(), "Parent", Vec2(1.0f), Vec2(1.0f), Vec2(0.5f),
                           {0, 0}, {300, 200});
    t.other = MakeCentered(&t.far->gameObject(), "Other", {5, 5}, {100, 100});
    t.all = {t.far, t.parent, t.other};
    for (const char* child : {"A", "B", "C"}) {
      t.all.push_back(MakeElement(&t.parent->gameObject(), child, {0, 0}, {1, 0}, {0.5f, 0}, {0, 0},
                                  {-10, 30}));
    }
    t.all.push_back(MakeCentered(&t.other->gameObject(), "D", {0, 0}, {20, 20}));
    return t;
  };
  const auto same = [](const Tree& a, const Tree& b, const std::string& when) {
    for (size_t i = 0; i < a.all.size(); ++i) {
      const Vec3 pa = a.all[i]->transform().localPosition();
      const Vec3 pb = b.all[i]->transform().localPosition();
      EXPECT_TRUE(pa.x == pb.x && pa.y == pb.y && pa.z == pb.z)
          << when << ", element " << i << ": " << pa.x << " " << pa.y << " / " << pb.x << " "
          << pb.y;
      EXPECT_EQ(a.all[i]->anchoredPosition, b.all[i]->anchoredPosition) << when << ", " << i;
    }
  };
  struct Change {
    const char* what;
    std::function<void(Tree&)> make;
  };
  const Change changes[] = {
      {"nothing", [](Tree&) {}},
      {"the parent's size",
       [](Tree& t) {
         t.parent->sizeDelta = {310, 190};
       }},
      {"the parent's anchors",
       [](Tree& t) {
         t.parent->anchorMin = {0.9f, 0.9f};
       }},
      {"the parent moved",
       [](Tree& t) {
         t.parent->transform().SetLocalPosition({1, 3, 0});
       }},
      {"the grandparent moved",
       [](Tree& t) {
         t.far->transform().SetLocalPosition({0.5f, -0.25f, 0});
       }},
  };
  for (const Change& change : changes) {
    Tree single = build("Single");
    Tree batched = build("Batched");
    Frame();
    change.make(single);
    change.make(batched);
    same(single, batched, std::string(change.what) + ", before");
    // A, B, D (another parent), C, then A again.
    const size_t order[] = {3, 4, 6, 5, 3};
    RectLayoutBatch batch;
    for (size_t k = 0; k < std::size(order); ++k) {
      const Vec2 to{static_cast<float>(k) * 7.0f - 3.0f, 11.0f - static_cast<float>(k)};
      single.all[order[k]]->SetAnchoredPosition(to);
      batch.SetAnchoredPosition(*batched.all[order[k]], to);
      same(single, batched, std::string(change.what) + ", call " + std::to_string(k));
    }
    scene->Destroy(&single.far->gameObject());
    scene->Destroy(&batched.far->gameObject());
    Frame();
  }
}

// A stretched child's size comes from whatever rectangle its parent object has now: after a
// move to another parent, after its parent's rectangle is gone (a second one then counts), and
// on a copy, whose parent is the copy's.
TEST_F(RectLayoutTest, TheParentsRectangleIsTheOneItHasNow) {
  Canvas* canvas = MakeCanvas();
  RectTransform* wide = MakeCentered(&canvas->gameObject(), "Wide", {0, 0}, {400, 100});
  RectTransform* tall = MakeCentered(&canvas->gameObject(), "Tall", {0, 0}, {100, 300});
  RectTransform* child =
      MakeElement(&wide->gameObject(), "Child", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20});
  ExpectNear(child->size(), {380, 80});
  EXPECT_EQ(child->parentRect(), wide);

  child->gameObject().SetParent(&tall->gameObject(), false);
  EXPECT_EQ(child->parentRect(), tall);
  ExpectNear(child->size(), {80, 280});

  GameObject* copy = scene->Instantiate(tall->gameObject(), &canvas->gameObject());
  RectTransform* copiedChild = copy->GetChild(0)->GetComponent<RectTransform>();
  copy->GetComponent<RectTransform>()->sizeDelta = {50, 60};
  EXPECT_EQ(copiedChild->parentRect(), copy->GetComponent<RectTransform>());
  ExpectNear(copiedChild->size(), {30, 40});
  ExpectNear(child->size(), {80, 280});

  RectTransform* second = tall->gameObject().AddComponent<RectTransform>();
  second->sizeDelta = {10, 500};
  EXPECT_EQ(child->parentRect(), tall);
  scene->Destroy(tall);
  Frame();
  EXPECT_EQ(child->parentRect(), second);
  ExpectNear(child->size(), {-10, 480});

  child->gameObject().SetParent(nullptr);
  EXPECT_EQ(child->parentRect(), nullptr);
}

}  // namespace
}  // namespace sw::test
