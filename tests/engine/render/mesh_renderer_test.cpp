/*
 * Tests which material a renderer draws with, which renderers a scene lists as enabled, and the
 * look-up of materials by name. Several renderers may point at one sharedMaterial; asking for
 * material() gives a renderer a copy of its own, which drawMaterial() then returns until another
 * shared material is assigned.
 */
#include "engine/render/mesh_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/scene_fixture.h"

namespace sw {
namespace {

using MeshRendererTest = test::SceneTest;

// Compares addresses and does not follow the pointer, so it may also be asked about a renderer
// that has been destroyed, as the last check on the list does.
bool Listed(const Scene& scene, const MeshRenderer* r) {
  const auto& list = MeshRenderer::enabledRenderers(scene);
  return std::find(list.begin(), list.end(), r) != list.end();
}

TEST_F(MeshRendererTest, OwnMaterialIsACopyThatOnlyThisRendererUses) {
  auto wood = std::make_shared<Material>();
  wood->color = {0.5f, 0.3f, 0.15f, 1.0f};
  GameObject* a = scene->CreateGameObject("A");
  GameObject* b = scene->CreateGameObject("B");
  auto* ra = a->AddComponent<MeshRenderer>();
  auto* rb = b->AddComponent<MeshRenderer>();
  ra->sharedMaterial = wood;
  rb->sharedMaterial = wood;

  ra->material().color = {1.0f, 0.0f, 0.0f, 1.0f};
  EXPECT_EQ(&ra->material(), &ra->material());  // made once
  EXPECT_EQ(ra->drawMaterial().color, (Color{1.0f, 0.0f, 0.0f, 1.0f}));
  EXPECT_EQ(wood->color, (Color{0.5f, 0.3f, 0.15f, 1.0f}));
  // Compared by address: the other renderer still draws with the shared object itself, not with an
  // equal copy.
  EXPECT_EQ(&rb->drawMaterial(), wood.get());

  // A copy of the object gets a copy of the own material, not the same one.
  GameObject* copy = scene->Instantiate(*a);
  auto* rc = copy->GetComponent<MeshRenderer>();
  EXPECT_EQ(rc->drawMaterial().color, (Color{1.0f, 0.0f, 0.0f, 1.0f}));
  // If the two objects held one material, this blue would show on the original too.
  rc->material().color = {0.0f, 0.0f, 1.0f, 1.0f};
  EXPECT_EQ(ra->drawMaterial().color, (Color{1.0f, 0.0f, 0.0f, 1.0f}));

  // Assigning another shared material (an owner's colour) replaces the own copy.
  auto blue = std::make_shared<Material>();
  blue->color = {0.2f, 0.5f, 1.0f, 1.0f};
  ra->sharedMaterial = blue;
  EXPECT_EQ(&ra->drawMaterial(), blue.get());
  // Asking again makes a new copy, taken from the blue material; the red of the earlier copy is
  // gone.
  EXPECT_EQ(ra->material().color, blue->color);
  EXPECT_NE(&ra->material(), blue.get());
}

TEST_F(MeshRendererTest, RendererWithoutMaterialDrawsWhiteAndGetsAnOwnOneOnRequest) {
  auto* r = scene->CreateGameObject("A")->AddComponent<MeshRenderer>();
  EXPECT_EQ(r->drawMaterial().color, Color{});
  r->material().color.g = 0.0f;
  EXPECT_EQ(r->drawMaterial().color.g, 0.0f);
}

TEST_F(MeshRendererTest, OnlyEnabledRenderersOnActiveObjectsAreListed) {
  GameObject* parent = scene->CreateGameObject("Parent");
  auto* r = scene->CreateGameObject("Child", parent)->AddComponent<MeshRenderer>();
  EXPECT_TRUE(Listed(*scene, r));
  // The child's own state is not touched: an inactive parent is enough to take its renderer off
  // the list.
  parent->SetActive(false);
  EXPECT_FALSE(Listed(*scene, r));
  parent->SetActive(true);
  r->SetEnabled(false);
  EXPECT_FALSE(Listed(*scene, r));
  r->SetEnabled(true);
  EXPECT_TRUE(Listed(*scene, r));
  scene->Destroy(parent);
  RunFrames(1);
  EXPECT_FALSE(Listed(*scene, r));
}

TEST(MaterialTableTest, FindsAddedMaterialsByName) {
  // The table is reached through static calls and outlives a test, so it is emptied before use.
  MaterialTable::Clear();
  auto grey = std::make_shared<Material>();
  MaterialTable::Add("Grey", grey);
  EXPECT_EQ(MaterialTable::Find("Grey"), grey);
  // Upper and lower case count as different names.
  EXPECT_EQ(MaterialTable::Find("grey"), nullptr);
  MaterialTable::Clear();
  EXPECT_EQ(MaterialTable::Find("Grey"), nullptr);
}

}  // namespace
}  // namespace sw
