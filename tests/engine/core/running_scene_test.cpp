// With two scenes alive, each scene's components query their own world: physics, the main
// camera and the main light come from the scene whose frame (or callback) runs, never from the
// scene made last.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"

namespace sw {
namespace {

// Looks around from inside its scene's callbacks.
class Looker : public Component {
 public:
  void Awake() override { Look(awake); }
  void Update() override { Look(update); }
  void OnDestroy() override {
    if (onDestroy) {
      onDestroy();
    }
  }

  struct Seen {
    const Scene* running = nullptr;
    int colliders = -1;
    const Camera* camera = nullptr;
    const Light* light = nullptr;
  };
  Seen awake;
  Seen update;
  std::function<void()> onDestroy;

 private:
  void Look(Seen& seen) {
    std::vector<Collider*> found;
    seen.running = Scene::Running();
    seen.colliders = Physics::OverlapSphere(Vec3(0.0f), 50.0f, LayerMask::kAll, found);
    seen.camera = Camera::main();
    seen.light = Light::main();
  }
};

// A scene with a camera, a light and `boxes` colliders near the origin.
struct World {
  explicit World(int boxes) {
    scene->SetRenderEnabled(false);
    camera = scene->CreateGameObject("Camera")->AddComponent<Camera>();
    light = scene->CreateGameObject("Light")->AddComponent<Light>();
    for (int i = 0; i < boxes; ++i) {
      GameObject* box = scene->CreateGameObject("Box");
      box->transform().SetPosition({static_cast<float>(i), 0.0f, 0.0f});
      box->AddComponent<BoxCollider>();
    }
  }
  std::unique_ptr<Scene> scene = std::make_unique<Scene>();
  Camera* camera = nullptr;
  Light* light = nullptr;
};

TEST(RunningSceneTest, AnOlderScenesComponentsSeeTheirOwnWorld) {
  Time::Reset();
  World older(2);
  Looker* looker = older.scene->CreateGameObject("Looker")->AddComponent<Looker>();
  older.scene->RunFrame(1.0f / 60.0f);
  World newer(5);  // made last: it must not answer the older scene's queries
  newer.scene->RunFrame(1.0f / 60.0f);
  older.scene->RunFrame(1.0f / 60.0f);

  for (const Looker::Seen& seen : {looker->awake, looker->update}) {
    EXPECT_EQ(seen.running, older.scene.get());
    EXPECT_EQ(seen.colliders, 2);
    EXPECT_EQ(seen.camera, older.camera);
    EXPECT_EQ(seen.light, older.light);
  }
  // The same lookups named by scene give each scene its own.
  EXPECT_EQ(Camera::main(*older.scene), older.camera);
  EXPECT_EQ(Camera::main(*newer.scene), newer.camera);
  EXPECT_EQ(Light::main(*newer.scene), newer.light);
}

TEST(RunningSceneTest, OutsideAFrameOnlyALoneSceneAnswers) {
  EXPECT_EQ(Scene::Running(), nullptr);
  auto first = std::make_unique<World>(1);
  EXPECT_EQ(Scene::Running(), first->scene.get());
  EXPECT_EQ(Camera::main(), first->camera);
  {
    World second(3);
    // Two scenes and none running: no lookup guesses which one is meant.
    EXPECT_EQ(Scene::Running(), nullptr);
    EXPECT_EQ(Camera::main(), nullptr);
    EXPECT_EQ(Light::main(), nullptr);
    std::vector<Collider*> found;
    EXPECT_EQ(Physics::OverlapSphere(Vec3(0.0f), 50.0f, LayerMask::kAll, found), 0);
  }
  EXPECT_EQ(Scene::Running(), first->scene.get());
  first.reset();
  EXPECT_EQ(Scene::Running(), nullptr);
}

TEST(RunningSceneTest, ADestroyingSceneRunsItsObjectsTeardownAsItsOwn) {
  World older(1);
  World newer(4);
  Looker* looker = older.scene->CreateGameObject("Looker")->AddComponent<Looker>();
  const Scene* seenAtTheEnd = nullptr;
  looker->onDestroy = [&seenAtTheEnd] { seenAtTheEnd = Scene::Running(); };
  // Made outside any frame with two scenes alive, the looker woke inside its own scene.
  EXPECT_EQ(looker->awake.running, older.scene.get());
  EXPECT_EQ(looker->awake.colliders, 1);
  const Scene* olderScene = older.scene.get();
  older.scene.reset();
  EXPECT_EQ(seenAtTheEnd, olderScene);
  EXPECT_EQ(Scene::Running(), newer.scene.get());
}

}  // namespace
}  // namespace sw
