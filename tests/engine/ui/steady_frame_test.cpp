#include "engine/core/game_object.h"
#include "engine/ui/ui_system.h"
#include "ui_fixture.h"
#include "ui_test_scene.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

// Counts every allocation made through operator new while counting is on.
std::atomic<bool> gCounting{false};
std::atomic<int> gAllocations{0};

}  // namespace

// NOTE: GCC pairs the replaced operators with the library's and warns of a mismatch; they are
// malloc and free alike.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  if (gCounting.load(std::memory_order_relaxed)) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
  }
  if (void* p = std::malloc(size == 0 ? 1 : size)) {
    return p;
  }
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (gCounting.load(std::memory_order_relaxed)) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
  }
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
#pragma GCC diagnostic pop

namespace sw::test {
namespace {

class SteadyFrameTest : public UISceneTest {};

// Once a screen has been shown, its frames allocate nothing: layout, input (a held button, a
// focused field with a long name, its caret) and the building of what is drawn.
TEST_F(SteadyFrameTest, ShownScreenAllocatesNothingPerFrame) {
  UIFixture f = UIFixture::Build(*scene);
  f.field->SetText("Bartholomew Hamiltion");
  f.field->ActivateInputField();
  const Vec2 button(f.button->gameObject().GetComponent<RectTransform>()->position());
  Press(button);
  for (int i = 0; i < 40; ++i) {  // past a blink of the caret, both ways
    Frame();
    scene->System<UISystem>().BuildMesh();
  }
  gAllocations = 0;
  gCounting = true;
  for (int i = 0; i < 60; ++i) {
    Frame();
    scene->System<UISystem>().BuildMesh();
  }
  gCounting = false;
  EXPECT_EQ(gAllocations.load(), 0);
  EXPECT_TRUE(f.button->pressed());
}

// Destroying objects in play allocates nothing: not the queue, not the walk over the dying
// objects' components, not the handles they give back.
TEST_F(SteadyFrameTest, DestroyingObjectsAllocatesNothing) {
  GameObject& root = MakeCanvas()->gameObject();
  const auto make = [&](int count) {
    std::vector<GameObject*> made;
    for (int i = 0; i < count; ++i) {
      RectTransform* piece = MakeCentered(&root, "piece", Vec2(0.0f), Vec2(10.0f));
      MakeCentered(&piece->gameObject(), "chip", Vec2(0.0f), Vec2(4.0f));
      made.push_back(&piece->gameObject());
    }
    return made;
  };
  for (GameObject* o : make(1)) {  // the first destroy of a scene may set up its scratch lists
    scene->Destroy(o);
  }
  Frame();
  const std::vector<GameObject*> pieces = make(24);
  Frame();
  gAllocations = 0;
  gCounting = true;
  for (GameObject* o : pieces) {
    scene->Destroy(o);
  }
  Frame();
  gCounting = false;
  EXPECT_EQ(gAllocations.load(), 0);
  EXPECT_EQ(scene->Find("UI/piece"), nullptr);
}

}  // namespace
}  // namespace sw::test
