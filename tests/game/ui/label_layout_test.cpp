#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "game/ui/label_layout.h"

namespace {

// A 1080 x 1920 screen with a top bar down to 700 above the centre.
const sw::Vec2 kMin{-540.0f, -960.0f};
const sw::Vec2 kMax{540.0f, 700.0f};

bool Overlap(const LabelBox& a, const LabelBox& b) {
  return std::abs(a.centre.x - b.centre.x) < 0.5f * (a.size.x + b.size.x) &&
         std::abs(a.centre.y - b.centre.y) < 0.5f * (a.size.y + b.size.y);
}

bool Inside(const LabelBox& box) {
  return box.centre.x - 0.5f * box.size.x >= kMin.x - 1e-3f &&
         box.centre.x + 0.5f * box.size.x <= kMax.x + 1e-3f &&
         box.centre.y - 0.5f * box.size.y >= kMin.y - 1e-3f &&
         box.centre.y + 0.5f * box.size.y <= kMax.y + 1e-3f;
}

// Heads two by two, one spot above another.
std::vector<sw::Vec2> Pairs(int count, float bottom, float step) {
  std::vector<sw::Vec2> at;
  for (int i = 0; i < count; ++i) {
    at.emplace_back(static_cast<float>(i % 2), bottom + step * static_cast<float>(i / 2));
  }
  return at;
}

TEST(LabelLayout, LabelsStayInsideTheFreeAreaAndApartFromEachOther) {
  struct Case {
    const char* what;
    std::vector<sw::Vec2> at;
    int axis;
  };
  const Case cases[] = {
      {"four heads in one spot", {{0, 0}, {0, 0}, {2, 1}, {-3, 2}}, 1},
      {"heads beyond the left and right edges", {{-900, 100}, {-700, 110}, {800, 0}, {2000, 0}}, 1},
      {"a head under the top bar and one above the screen", {{0, 690}, {10, 5000}, {0, 640}}, 1},
      {"a crowd at the bottom corner",
       {{-600, -1000}, {-560, -990}, {-540, -950}, {-500, -940}},
       1},
      {"four tower badges at the top edge, side by side",
       {{-100, 900}, {-60, 900}, {0, 900}, {700, 900}},
       0},
      {"seventeen heads, two by two", Pairs(17, -800.0f, 150.0f), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<LabelBox> boxes;
    for (const sw::Vec2& p : c.at) {
      boxes.push_back({p, sw::Vec2(200.0f, 60.0f), true});
    }
    LayOutLabels(boxes, kMin, kMax, c.axis, 4.0f);
    for (size_t i = 0; i < boxes.size(); ++i) {
      EXPECT_TRUE(Inside(boxes[i]))
          << "label " << i << " at " << boxes[i].centre.x << ", " << boxes[i].centre.y;
      for (size_t j = i + 1; j < boxes.size(); ++j) {
        EXPECT_FALSE(Overlap(boxes[i], boxes[j])) << "labels " << i << " and " << j;
      }
    }
  }
}

TEST(LabelLayout, ALabelWithRoomStaysWhereItWasAndHiddenOnesTakeNoPart) {
  std::vector<LabelBox> boxes = {{{100, 100}, {200, 60}, true},
                                 {{100, 100}, {200, 60}, false},
                                 {{-300, -200}, {200, 60}, true}};
  LayOutLabels(boxes, kMin, kMax, 1, 4.0f);
  EXPECT_EQ(boxes[0].centre, sw::Vec2(100, 100));
  EXPECT_EQ(boxes[1].centre, sw::Vec2(100, 100));
  EXPECT_EQ(boxes[2].centre, sw::Vec2(-300, -200));
}

// Two tall labels that the area cannot hold apart stay pressed against its edges, still
// overlapping, while three small ones elsewhere take several rounds to part: the pair that no
// longer moves, last in every round, must not end the layout early.
TEST(LabelLayout, LabelsHeldByTheEdgesLetTheOthersPart) {
  const sw::Vec2 areaMin(-300.0f, -100.0f);
  const sw::Vec2 areaMax(300.0f, 100.0f);
  std::vector<LabelBox> boxes = {{{-200, 0}, {100, 40}, true},
                                 {{-200, 1}, {100, 40}, true},
                                 {{-200, 2}, {100, 40}, true},
                                 {{200, 0}, {100, 120}, true},
                                 {{200, 0}, {100, 120}, true}};
  LayOutLabels(boxes, areaMin, areaMax, 1, 4.0f);
  for (size_t i = 0; i < 3; ++i) {
    for (size_t j = i + 1; j < 3; ++j) {
      EXPECT_GE(std::abs(boxes[i].centre.y - boxes[j].centre.y), 40.0f + 4.0f - 1e-3f)
          << "labels " << i << " and " << j;
    }
  }
  EXPECT_FLOAT_EQ(std::min(boxes[3].centre.y, boxes[4].centre.y), -40.0f);
  EXPECT_FLOAT_EQ(std::max(boxes[3].centre.y, boxes[4].centre.y), 40.0f);
}

// A layout that remembers the last one ends, after every change of its input, as one that does
// not: a box moved by the least step, a move the area's edge takes back, a box resized, hidden
// and shown again, the area, the axis, the gap, a box more and one less.
TEST(LabelLayout, TheLastLayoutIsReusedOnlyForTheSameInput) {
  struct Input {
    std::vector<LabelBox> boxes;
    sw::Vec2 areaMin = kMin;
    sw::Vec2 areaMax = kMax;
    int axis = 0;
    float gap = 10.0f;
  };
  // The first and the last above the area, the two others inside it.
  Input in{{{{-100, 900}, {200, 60}, true},
            {{-60, 600}, {200, 60}, true},
            {{0, 600}, {200, 60}, true},
            {{700, 900}, {200, 60}, true}}};
  LabelLayoutMemo memo;
  const auto same = [&](const std::string& what) {
    std::vector<LabelBox> fresh = in.boxes;
    std::vector<LabelBox> remembered = in.boxes;
    LayOutLabels(fresh, in.areaMin, in.areaMax, in.axis, in.gap);
    LayOutLabels(remembered, in.areaMin, in.areaMax, in.axis, in.gap, memo);
    for (size_t i = 0; i < fresh.size(); ++i) {
      EXPECT_EQ(remembered[i].centre, fresh[i].centre) << what << ", label " << i;
    }
  };
  same("the first layout");
  same("the same again");
  struct Change {
    const char* what;
    std::function<void(Input&)> make;
  };
  const Change changes[] = {
      {"a box moved by the least step",
       [](Input& i) { i.boxes[1].centre.x = std::nextafter(i.boxes[1].centre.x, 1e9f); }},
      {"a box moved past the edge", [](Input& i) { i.boxes[0].centre.y = 950.0f; }},
      {"a box wider", [](Input& i) { i.boxes[2].size.x = 260.0f; }},
      {"a box hidden", [](Input& i) { i.boxes[1].shown = false; }},
      {"and shown again", [](Input& i) { i.boxes[1].shown = true; }},
      {"the area lower", [](Input& i) { i.areaMax.y = 600.0f; }},
      {"the area narrower", [](Input& i) { i.areaMin.x = -200.0f; }},
      {"the other axis", [](Input& i) { i.axis = 1; }},
      {"a smaller gap", [](Input& i) { i.gap = 4.0f; }},
      {"a box more",
       [](Input& i) {
         i.boxes.push_back({{-60, 890}, {200, 60}, true});
       }},
      {"a box less", [](Input& i) { i.boxes.pop_back(); }},
  };
  for (const Change& change : changes) {
    change.make(in);
    same(change.what);
    same(std::string(change.what) + ", again");
  }
}

}  // namespace
