/*
 * Checks that a layer table maps names to numbers and back, combines named layers into a bit mask,
 * and belongs to one scene alone.
 */
#include "engine/core/layer_mask.h"

#include <gtest/gtest.h>

#include "engine/core/scene.h"

namespace sw {
namespace {

TEST(LayersTest, NamesAndMasksOfOneScenesLayers) {
  Layers layers;
  EXPECT_EQ(layers.Name(0), "Default");  // the only name a new table has
  EXPECT_EQ(layers.NameToLayer("Tree"), -1);
  layers.SetName(7, "Tree");
  layers.SetName(3, "Character");
  layers.SetName(10, "Target");
  layers.SetName(32, "Outside");  // out of range: ignored
  layers.SetName(-1, "Outside");
  const struct {
    int layer;
    const char* name;
  } names[] = {{7, "Tree"}, {3, "Character"}, {-1, "Nothing"}, {-1, ""}, {-1, "Outside"}};
  for (const auto& c : names) {
    EXPECT_EQ(layers.NameToLayer(c.name), c.layer) << c.name;
  }
  EXPECT_EQ(layers.GetMask("Tree"), 128);
  // Each layer sets the bit of its number: 1 << 3 is 8 and 1 << 10 is 1024, together 1032.
  EXPECT_EQ(layers.GetMask("Character", "Target"), 1032);
  // An unknown name adds no bit, so its -1 never reaches the mask and Tree's 128 stands alone.
  EXPECT_EQ(layers.GetMask("Tree", "Nothing"), 128);
  EXPECT_EQ(layers.GetMask("Default"), 1);
  EXPECT_EQ(layers.Name(8), "");
  EXPECT_EQ(layers.Name(40), "");

  // A rename moves the name; the old one names nothing.
  layers.SetName(7, "Forest");
  EXPECT_EQ(layers.NameToLayer("Tree"), -1);
  EXPECT_EQ(layers.GetMask("Forest"), 128);
}

TEST(LayersTest, EveryScenesNamesAreItsOwn) {
  Scene first;
  first.layers().SetName(7, "Tree");
  Scene second;
  // The second scene is made after the first named layer 7, so a shared table would return 7 here.
  EXPECT_EQ(second.layers().NameToLayer("Tree"), -1);
  second.layers().SetName(9, "Tree");
  EXPECT_EQ(first.layers().NameToLayer("Tree"), 7);
  EXPECT_EQ(second.layers().NameToLayer("Tree"), 9);
}

}  // namespace
}  // namespace sw
