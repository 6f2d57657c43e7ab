#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/on_demand_rendering.h"
#include "engine/core/scene.h"
#include "engine/data/component_fields.h"
#include "support/scene_fixture.h"

namespace sw {
namespace {

std::vector<std::string> calls;

// Records every lifecycle call as "<object>.<call>".
class Recorder : public Component {
 public:
  void Awake() override { Log("Awake"); }
  void OnEnable() override { Log("OnEnable"); }
  void Start() override { Log("Start"); }
  void FixedUpdate() override { Log("FixedUpdate"); }
  void Update() override {
    Log("Update");
    if (onUpdate) {
      onUpdate(*this);
    }
  }
  void LateUpdate() override { Log("LateUpdate"); }
  void OnDisable() override { Log("OnDisable"); }
  void OnDestroy() override { Log("OnDestroy"); }

  std::function<void(Recorder&)> onUpdate;

 private:
  void Log(const char* what) { calls.push_back(gameObject().name + "." + what); }
};

class EarlyRecorder : public Recorder {};
class RecordingFinal final : public Component {};

class RecordingSystem : public SceneSystem {
 public:
  using SceneSystem::SceneSystem;
  void FixedStep(float) override { calls.push_back("physics"); }
  void UpdateTweens(float) override { calls.push_back("tweens"); }
  void Animate(float) override { calls.push_back("animate"); }
  void Render() override { calls.push_back("render"); }
  void RenderUI() override { calls.push_back("ui"); }
  void EndFrame() override { calls.push_back("end"); }
};

class Linked : public Component {
 public:
  int value = 0;
  Ref<GameObject> target;
};

const bool kRegistered = [] {
  Fields<EarlyRecorder>("EarlyRecorder", -100);
  Fields<Linked>("Linked").Field("value", &Linked::value).Field("target", &Linked::target);
  return true;
}();

class SceneLifecycleTest : public test::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    calls.clear();
  }
};

TEST_F(SceneLifecycleTest, OneFrameRunsItsStepsInOrder) {
  scene->System<RecordingSystem>();
  scene->SetRenderEnabled(true);
  GameObject* a = scene->CreateGameObject("a");
  a->AddComponent<Recorder>()->onUpdate = [](Recorder& r) {
    r.StartRoutine([] {
      calls.push_back("routine");
      return true;
    });
    r.Invoke([] { calls.push_back("invoke"); }, 0.0f);
  };
  EXPECT_EQ(calls, (std::vector<std::string>{"a.Awake", "a.OnEnable"}));
  calls.clear();

  // 0.03 s: one physics step. A routine runs its first part when it is started.
  RunFrames(1, 0.03f);
  const std::vector<std::string> expected{"physics", "a.Start", "a.Update",     "routine",
                                          "invoke",  "tweens",  "a.LateUpdate", "animate",
                                          "render",  "ui",      "end"};
  // FixedUpdate waits for Start: the first step of a new component's life comes after it.
  EXPECT_EQ(calls, expected);
}

TEST_F(SceneLifecycleTest, TheRenderIntervalDrawsEveryNthFrameAndARequestOrAWakeAtOnce) {
  OnDemandRendering::Reset();
  scene->System<RecordingSystem>();
  scene->SetRenderEnabled(true);
  GameObject* a = scene->CreateGameObject("a");
  bool wake = false;
  a->AddComponent<Recorder>()->onUpdate = [&wake](Recorder&) {
    if (wake) {
      OnDemandRendering::SetRenderFrameInterval(1);
    }
  };
  auto drawn = [&](int frames) {
    std::string pattern;
    for (int i = 0; i < frames; ++i) {
      RunFrames(1);
      pattern += scene->renderedThisFrame() ? 'D' : '.';
    }
    return pattern;
  };
  EXPECT_EQ(drawn(3), "DDD");
  // Every third frame, counted from the last one drawn.
  OnDemandRendering::SetRenderFrameInterval(3);
  EXPECT_EQ(drawn(7), "..D..D.");
  // The window asks: the next frame draws, and the count starts again from it.
  OnDemandRendering::RequestRender();
  EXPECT_EQ(drawn(4), "D..D");
  // A component that wakes the screen in its Update has that very frame drawn.
  wake = true;
  EXPECT_EQ(drawn(2), "DD");
  // Only the frames that draw reach the systems' render steps.
  OnDemandRendering::SetRenderFrameInterval(2);
  wake = false;
  calls.clear();
  RunFrames(2);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "render"), 1);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "ui"), 1);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "end"), 2);
  // Nothing is drawn where rendering is off, whatever the interval.
  scene->SetRenderEnabled(false);
  OnDemandRendering::SetRenderFrameInterval(1);
  EXPECT_EQ(drawn(2), "..");
  OnDemandRendering::Reset();
}

// Systems for the hooks' walks: one that makes another in its tween step, one that has its hooks
// from a base between it and SceneSystem, one without hooks, and many kinds to look up.
class HookBase : public SceneSystem {
 public:
  using SceneSystem::SceneSystem;
  void UpdateTweens(float) override { calls.push_back("inherited.tweens"); }
  void Animate(float) override { calls.push_back("inherited.animate"); }
};
class InheritedHooks : public HookBase {
 public:
  using HookBase::HookBase;
};
class NoHooks : public SceneSystem {
 public:
  using SceneSystem::SceneSystem;
};
class MakesOthers : public SceneSystem {
 public:
  using SceneSystem::SceneSystem;
  void UpdateTweens(float) override {
    calls.push_back("maker.tweens");
    scene().System<NoHooks>();
    scene().System<InheritedHooks>();
  }
  void EndFrame() override { calls.push_back("maker.end"); }
};
template <int N>
class Numbered : public SceneSystem {
 public:
  using SceneSystem::SceneSystem;
  int number = N;
};

template <int... N>
void ExpectEachFoundAsItself(Scene& scene, std::integer_sequence<int, N...>) {
  // Before it is made, none is found; after, each finds its own, whichever others exist.
  const std::vector<SceneSystem*> before{scene.FindSystem<Numbered<N>>()...};
  EXPECT_EQ(std::count(before.begin(), before.end(), nullptr), sizeof...(N));
  const std::vector<SceneSystem*> made{&scene.System<Numbered<N>>()...};
  const std::vector<SceneSystem*> found{scene.FindSystem<Numbered<N>>()...};
  const std::vector<int> numbers{scene.FindSystem<Numbered<N>>()->number...};
  EXPECT_EQ(found, made);
  EXPECT_EQ(numbers, (std::vector<int>{N...}));
}

TEST_F(SceneLifecycleTest, SystemsRunTheirHooksInTheOrderMadeAndAreFoundByType) {
  scene->System<MakesOthers>();
  // A system made in a step takes part in it at once, after the one that made it.
  RunFrames(1);
  EXPECT_EQ(calls, (std::vector<std::string>{"maker.tweens", "inherited.tweens",
                                             "inherited.animate", "maker.end"}));
  calls.clear();
  RunFrames(1);
  EXPECT_EQ(calls, (std::vector<std::string>{"maker.tweens", "inherited.tweens",
                                             "inherited.animate", "maker.end"}));
  // More kinds than the lookup remembers at once.
  ExpectEachFoundAsItself(*scene, std::make_integer_sequence<int, 40>{});
  EXPECT_NE(scene->FindSystem<NoHooks>(), nullptr);
  EXPECT_NE(static_cast<SceneSystem*>(scene->FindSystem<MakesOthers>()),
            static_cast<SceneSystem*>(scene->FindSystem<InheritedHooks>()));
}

TEST_F(SceneLifecycleTest, ExecutionOrderAndHierarchyOrder) {
  GameObject* first = scene->CreateGameObject("first");
  GameObject* child = scene->CreateGameObject("child", first);
  GameObject* early = scene->CreateGameObject("early");
  calls.clear();
  // Built inactive, then activated at once: the early type wakes before the others.
  first->SetActive(false);
  first->AddComponent<Recorder>();
  child->AddComponent<Recorder>();
  early->SetActive(false);
  early->AddComponent<EarlyRecorder>();
  EXPECT_TRUE(calls.empty());

  first->SetActive(true);
  early->SetActive(true);
  calls.clear();
  RunFrames(1);
  const std::vector<std::string> updates = [] {
    std::vector<std::string> u;
    for (const auto& c : calls) {
      if (c.find(".Update") != std::string::npos) {
        u.push_back(c);
      }
    }
    return u;
  }();
  EXPECT_EQ(updates, (std::vector<std::string>{"early.Update", "first.Update", "child.Update"}));
}

TEST_F(SceneLifecycleTest, DestroyTakesEffectAtTheEndOfTheFrame) {
  GameObject* parent = scene->CreateGameObject("parent");
  GameObject* child = scene->CreateGameObject("child", parent);
  Recorder* childRecorder = child->AddComponent<Recorder>();
  Ref<GameObject> parentRef = parent;
  Ref<Recorder> recorderRef = childRecorder;
  RunFrames(1);
  calls.clear();

  parent->AddComponent<Recorder>()->onUpdate = [&](Recorder& r) {
    r.scene().Destroy(&r.gameObject());
  };
  RunFrames(1);  // the new component starts, and destroys its object in Update
  EXPECT_FALSE(parentRef);
  EXPECT_FALSE(recorderRef);
  // The child still ran its LateUpdate in the frame of the call, then went.
  const auto late = std::find(calls.begin(), calls.end(), "child.LateUpdate");
  const auto destroyed = std::find(calls.begin(), calls.end(), "child.OnDestroy");
  ASSERT_NE(late, calls.end());
  ASSERT_NE(destroyed, calls.end());
  EXPECT_LT(late, destroyed);
  EXPECT_NE(std::find(calls.begin(), calls.end(), "child.OnDisable"), calls.end());
  EXPECT_EQ(scene->Find("child"), nullptr);
}

TEST_F(SceneLifecycleTest, DestroyAfterADelayCountsGameTime) {
  Ref<GameObject> doomed = scene->CreateGameObject("doomed");
  scene->Destroy(doomed.Get(), 0.5f);
  RunFor(0.45f);
  EXPECT_TRUE(doomed);
  RunFor(0.1f);
  EXPECT_FALSE(doomed);
}

TEST_F(SceneLifecycleTest, ActivationRunsEnableAndDisable) {
  GameObject* parent = scene->CreateGameObject("parent");
  parent->SetActive(false);
  GameObject* child = scene->CreateGameObject("child", parent);
  child->AddComponent<Recorder>();
  EXPECT_TRUE(calls.empty()) << "nothing wakes under an inactive parent";

  parent->SetActive(true);
  EXPECT_EQ(calls, (std::vector<std::string>{"child.Awake", "child.OnEnable"}));
  calls.clear();
  parent->SetActive(false);
  parent->SetActive(true);
  EXPECT_EQ(calls, (std::vector<std::string>{"child.OnDisable", "child.OnEnable"}));
  calls.clear();
  // An inactive child stays out of its parent's activation.
  child->SetActive(false);
  parent->SetActive(false);
  parent->SetActive(true);
  EXPECT_EQ(calls, (std::vector<std::string>{"child.OnDisable"}));
}

// Reads its object's hierarchy flag in its own calls, as game code does.
class ActivityProbe : public Component {
 public:
  void OnEnable() override { seen.push_back(gameObject().activeInHierarchy() ? "on+" : "on-"); }
  void OnDisable() override { seen.push_back(gameObject().activeInHierarchy() ? "off+" : "off-"); }
  std::vector<std::string> seen;
};

TEST_F(SceneLifecycleTest, TheHierarchyFlagFollowsEveryChangeOfFlagsParentsAndRoots) {
  // The flag as a walk to the root works it out: the chain's own flags, and a root in the scene.
  const auto walked = [&](const GameObject& o) {
    const GameObject* top = &o;
    for (const GameObject* g = &o; g != nullptr; g = g->parent()) {
      if (!g->activeSelf()) {
        return false;
      }
      top = g;
    }
    return std::any_of(scene->roots().begin(), scene->roots().end(),
                       [&](const auto& r) { return r.get() == top; });
  };
  GameObject* a = scene->CreateGameObject("a");
  GameObject* b = scene->CreateGameObject("b", a);
  GameObject* c = scene->CreateGameObject("c", b);
  GameObject* d = scene->CreateGameObject("d", c);
  GameObject* other = scene->CreateGameObject("other");
  GameObject* shelf = scene->CreateTemplate("shelf");
  auto* probe = d->AddComponent<ActivityProbe>();
  std::vector<GameObject*> all = {a, b, c, d, other, shelf};

  struct Step {
    const char* what;
    std::function<void()> change;
  };
  const std::vector<Step> steps = {
      {"the root off", [&] { a->SetActive(false); }},
      {"a middle one off under an inactive root", [&] { c->SetActive(false); }},
      {"the root on again, the middle one still off", [&] { a->SetActive(true); }},
      {"the middle one on", [&] { c->SetActive(true); }},
      {"moved under an inactive object",
       [&] {
         other->SetActive(false);
         c->SetParent(other);
       }},
      {"that object on", [&] { other->SetActive(true); }},
      {"made a root", [&] { c->SetParent(nullptr); }},
      {"moved under a template", [&] { c->SetParent(shelf); }},
      {"back under the first tree", [&] { c->SetParent(b); }},
      {"a child added to an inactive parent",
       [&] {
         b->SetActive(false);
         all.push_back(scene->CreateGameObject("e", c));
       }},
      {"a copy of the live tree made under the other one",
       [&] { all.push_back(scene->Instantiate(*b, other)); }},
      {"the parent on", [&] { b->SetActive(true); }},
      {"a switched-off copy made as a root",
       [&] { all.push_back(scene->InstantiateInactive(*a, Vec3(0.0f), Quat(1, 0, 0, 0))); }},
  };
  for (const Step& step : steps) {
    step.change();
    for (const GameObject* o : all) {
      EXPECT_EQ(o->activeInHierarchy(), walked(*o)) << o->name << " after: " << step.what;
    }
  }
  // Each enable of the probe's object saw it active, each disable inactive.
  ASSERT_FALSE(probe->seen.empty());
  for (size_t i = 0; i < probe->seen.size(); ++i) {
    EXPECT_EQ(probe->seen[i], i % 2 == 0 ? "on+" : "off-") << i;
  }
}

TEST_F(SceneLifecycleTest, RoutinesDieWithDeactivationAndDestructionOfTheirComponent) {
  int deactivatedRuns = 0;
  int destroyedRuns = 0;
  GameObject* a = scene->CreateGameObject("a");
  GameObject* b = scene->CreateGameObject("b");
  a->AddComponent<Linked>()->StartRoutine([&] {
    deactivatedRuns++;
    return false;
  });
  Linked* bLinked = b->AddComponent<Linked>();
  bLinked->StartRoutine([&] {
    destroyedRuns++;
    return false;
  });
  bLinked->Invoke([&] { destroyedRuns += 100; }, 0.1f);
  RunFrames(1);
  a->SetActive(false);
  scene->Destroy(b);
  RunFrames(1);  // the destroy takes effect at the end of this frame
  const int runsAfterDestroy = destroyedRuns;
  a->SetActive(true);
  RunFor(0.5f);
  // Once when started, once in the first frame; nothing after the deactivation.
  EXPECT_EQ(deactivatedRuns, 2);
  EXPECT_EQ(destroyedRuns, runsAfterDestroy);
  EXPECT_LT(destroyedRuns, 100) << "the timed call of a destroyed component never runs";
}

TEST_F(SceneLifecycleTest, TimeScaleZeroFreezesTimedCallsAndRoutines) {
  GameObject* a = scene->CreateGameObject("a");
  bool called = false;
  a->AddComponent<Linked>()->Invoke([&] { called = true; }, 0.2f);
  Time::SetTimeScale(0.0f);
  RunFrames(120);
  EXPECT_FALSE(called);
  EXPECT_EQ(Time::time(), 0.0f);
  EXPECT_EQ(scene->stepsLastFrame(), 0);
  Time::SetTimeScale(1.0f);
  RunFor(0.25f);
  EXPECT_TRUE(called);
}

TEST_F(SceneLifecycleTest, PhysicsStepsPerFrame) {
  struct Case {
    float frameTime;
    int frames;
    int expectedSteps;
  };
  // 0.02 s steps against the frame's game time; a long stall counts 0.333 s at most.
  const Case cases[] = {{1.0f / 60.0f, 60, 50}, {0.02f, 10, 10}, {0.05f, 4, 10},
                        {0.1f, 1, 5},           {2.0f, 1, 16},   {0.001f, 19, 0}};
  for (const Case& c : cases) {
    scene.reset();
    Time::Reset();
    scene = std::make_unique<Scene>();
    int steps = 0;
    for (int i = 0; i < c.frames; ++i) {
      scene->RunFrame(c.frameTime);
      steps += scene->stepsLastFrame();
    }
    EXPECT_EQ(steps, c.expectedSteps) << "frame time " << c.frameTime;
  }
}

TEST_F(SceneLifecycleTest, InstantiateCopiesTheSubtreeAndPointsInnerReferencesAtTheCopies) {
  GameObject* original = scene->CreateGameObject("tower");
  original->transform().SetLocalPosition({1, 2, 3});
  GameObject* base = scene->CreateGameObject("base", original);
  GameObject* ladder = scene->CreateGameObject("ladder", original);
  GameObject* outside = scene->CreateGameObject("outside");
  Linked* link = original->AddComponent<Linked>();
  link->value = 7;
  link->target = ladder;
  Linked* outer = base->AddComponent<Linked>();
  outer->target = outside;
  base->tag = "Tower";
  base->layer = 8;
  calls.clear();

  GameObject* copy = scene->Instantiate(*original);
  ASSERT_EQ(copy->childCount(), 2);
  EXPECT_EQ(copy->GetChild(0)->name, "base");
  EXPECT_EQ(copy->GetChild(1)->name, "ladder");
  EXPECT_EQ(copy->GetChild(0)->tag, "Tower");
  EXPECT_EQ(copy->GetChild(0)->layer, 8);
  EXPECT_EQ(copy->transform().position(), Vec3(1, 2, 3));
  Linked* copiedLink = copy->GetComponent<Linked>();
  ASSERT_NE(copiedLink, link);
  EXPECT_EQ(copiedLink->value, 7);
  EXPECT_EQ(copiedLink->target.Get(), copy->GetChild(1));
  EXPECT_EQ(copy->GetChild(0)->GetComponent<Linked>()->target.Get(), outside);

  // The copy's components are created during the call.
  copy->GetChild(1)->AddComponent<Recorder>();
  GameObject* second = scene->Instantiate(*copy);
  EXPECT_EQ(calls, (std::vector<std::string>{"ladder.Awake", "ladder.OnEnable", "ladder.Awake",
                                             "ladder.OnEnable"}));
  EXPECT_NE(second->GetChild(1), copy->GetChild(1));

  // Made switched off, for a pool: nothing wakes until it is switched on, at the pose given.
  calls.clear();
  GameObject* pooled = scene->InstantiateInactive(*copy, {4, 0, 9}, Quat(1, 0, 0, 0));
  EXPECT_TRUE(calls.empty());
  EXPECT_FALSE(pooled->activeSelf());
  EXPECT_TRUE(pooled->GetChild(1)->activeSelf()) << "only the root is switched off";
  EXPECT_TRUE(copy->activeSelf()) << "the original keeps its flag";
  EXPECT_EQ(pooled->GetComponent<Linked>()->target.Get(), pooled->GetChild(1));
  EXPECT_EQ(scene->FindObjectOfType<Recorder>(), copy->GetChild(1)->GetComponent<Recorder>());
  RunFrames(2);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "ladder.Update"), 4)
      << "the switched-off copy runs no frame: two copies, two frames";
  calls.clear();
  pooled->SetActive(true);
  EXPECT_EQ(calls, (std::vector<std::string>{"ladder.Awake", "ladder.OnEnable"}));
  EXPECT_EQ(pooled->GetChild(1)->transform().position(), Vec3(4, 0, 9));
}

TEST_F(SceneLifecycleTest, ReparentingKeepsTheWorldPose) {
  GameObject* holder = scene->CreateGameObject("holder");
  holder->transform().SetPosition({10, 0, 5});
  holder->transform().SetEulerAngles({0, 90, 0});
  holder->transform().SetLocalScale(Vec3(2.0f));
  GameObject* piece = scene->CreateGameObject("piece");
  piece->transform().SetPosition({11, 1, 5});
  piece->transform().SetEulerAngles({0, 45, 0});

  piece->SetParent(holder, true);
  EXPECT_EQ(piece->parent(), holder);
  const Vec3 p = piece->transform().position();
  EXPECT_NEAR(p.x, 11, 1e-4);
  EXPECT_NEAR(p.y, 1, 1e-4);
  EXPECT_NEAR(p.z, 5, 1e-4);
  EXPECT_NEAR(piece->transform().eulerAngles().y, 45, 1e-3);
  EXPECT_NEAR(piece->transform().lossyScale().x, 1, 1e-4);

  piece->SetParent(nullptr, false);
  EXPECT_EQ(piece->parent(), nullptr);
  EXPECT_NEAR(piece->transform().position().x, piece->transform().localPosition().x, 1e-6);
}

TEST_F(SceneLifecycleTest, WorldPosesFollowEveryMoveOfAnAncestor) {
  // A chain whose poses are read between some moves and not others: each read sees every move
  // above it, however many came since the last read.
  GameObject* joint = scene->CreateGameObject("joint");
  GameObject* anchor = scene->CreateGameObject("anchor", joint);
  GameObject* piece = scene->CreateGameObject("piece", anchor);
  anchor->transform().SetLocalPosition({0, 1, 0});
  piece->transform().SetLocalPosition({0, 0, 1});
  EXPECT_NEAR(piece->transform().position().z, 1, 1e-5);

  joint->transform().SetLocalPosition({1, 0, 0});
  joint->transform().SetLocalPosition({2, 0, 0});  // the second move, before any read
  EXPECT_NEAR(anchor->transform().position().x, 2, 1e-5);
  joint->transform().SetLocalEulerAngles({0, 90, 0});  // the anchor was read, the piece not
  const Vec3 p = piece->transform().position();
  EXPECT_NEAR(p.x, 3, 1e-5);
  EXPECT_NEAR(p.y, 1, 1e-5);
  EXPECT_NEAR(p.z, 0, 1e-5);

  // A subtree read fresh, put under a parent whose own pose is stale.
  GameObject* holder = scene->CreateGameObject("holder");
  holder->transform().SetPosition({0, 5, 0});
  (void)piece->transform().position();
  holder->transform().SetPosition({0, 6, 0});
  anchor->SetParent(holder, false);
  EXPECT_NEAR(piece->transform().position().y, 7, 1e-5);
  EXPECT_NEAR(piece->transform().position().z, 1, 1e-5);
}

TEST_F(SceneLifecycleTest, WorldRotationsFollowEveryTurnOfAnAncestor) {
  // The world rotation and the world matrix are worked out apart, so either may be fresh while
  // the other is stale: each read sees every turn above it, whichever was read last.
  GameObject* joint = scene->CreateGameObject("joint");
  GameObject* anchor = scene->CreateGameObject("anchor", joint);
  GameObject* piece = scene->CreateGameObject("piece", anchor);
  piece->transform().SetLocalPosition({0, 0, 1});
  const auto expectFacing = [&](const Vec3& forward, const Vec3& position) {
    const Vec3 f = piece->transform().forward();
    EXPECT_NEAR(f.x, forward.x, 1e-5);
    EXPECT_NEAR(f.y, forward.y, 1e-5);
    EXPECT_NEAR(f.z, forward.z, 1e-5);
    const Vec3 p = piece->transform().position();
    EXPECT_NEAR(p.x, position.x, 1e-5);
    EXPECT_NEAR(p.y, position.y, 1e-5);
    EXPECT_NEAR(p.z, position.z, 1e-5);
  };

  joint->transform().SetLocalEulerAngles({0, 90, 0});
  (void)piece->transform().rotation();  // rotations fresh, matrices still stale
  joint->transform().SetLocalEulerAngles({0, 180, 0});
  expectFacing({0, 0, -1}, {0, 0, -1});

  anchor->transform().SetLocalEulerAngles({0, -90, 0});
  (void)piece->transform().position();  // matrices fresh, rotations still stale
  joint->transform().SetLocalEulerAngles({0, 0, 0});
  expectFacing({-1, 0, 0}, {-1, 0, 0});

  // A turned subtree put under a turned parent, without keeping its world pose.
  GameObject* holder = scene->CreateGameObject("holder");
  holder->transform().SetLocalEulerAngles({0, 90, 0});
  (void)piece->transform().rotation();
  anchor->SetParent(holder, false);
  expectFacing({0, 0, 1}, {0, 0, 1});
}

TEST_F(SceneLifecycleTest, PlacingByWorldPositionFollowsEveryMoveOfTheParents) {
  // Children placed by world position under a parent whose inverse is kept between moves: each
  // placement lands where it was asked after the parent, or one of its own parents, moved,
  // turned or was put under another object.
  GameObject* base = scene->CreateGameObject("base");
  GameObject* carrier = scene->CreateGameObject("carrier", base);
  GameObject* a = scene->CreateGameObject("a", carrier);
  GameObject* b = scene->CreateGameObject("b", carrier);
  GameObject* other = scene->CreateGameObject("other");
  other->transform().SetPosition({0, 0, 7});
  const Vec3 target(1, 2, 3);
  const auto expectAt = [&](GameObject* o, const char* after) {
    const Vec3 p = o->transform().position();
    EXPECT_NEAR(p.x, target.x, 1e-4) << after;
    EXPECT_NEAR(p.y, target.y, 1e-4) << after;
    EXPECT_NEAR(p.z, target.z, 1e-4) << after;
  };
  const std::function<void()> moves[] = {
      [&] {
        carrier->transform().SetLocalPosition({4, 0, 0});
      },
      [&] {
        carrier->transform().SetLocalEulerAngles({0, 90, 0});
      },
      [&] {
        base->transform().SetLocalPosition({0, -3, 0});
      },
      [&] { base->transform().SetLocalScale(Vec3(2.0f)); },
      [&] { carrier->SetParent(other, false); },
  };
  const char* names[] = {"carrier moved", "carrier turned", "base moved", "base scaled",
                         "carrier reparented"};
  for (size_t i = 0; i < std::size(moves); ++i) {
    a->transform().SetPosition(target);
    b->transform().SetPositionAndRotation(target, Quat(1, 0, 0, 0));
    moves[i]();
    a->transform().SetPosition(target);
    b->transform().SetPositionAndRotation(target, Quat(1, 0, 0, 0));
    expectAt(a, names[i]);
    expectAt(b, names[i]);
  }
}

TEST_F(SceneLifecycleTest, AMovedObjectRunsInItsNewPlaceInTheHierarchy) {
  GameObject* a = scene->CreateGameObject("a");
  GameObject* b = scene->CreateGameObject("b");
  GameObject* mover = scene->CreateGameObject("mover", a);
  mover->AddComponent<Recorder>();
  b->AddComponent<Recorder>();
  GameObject* plain = scene->CreateGameObject("plain", b);  // nothing runs on it
  plain->AddComponent<Linked>();
  const auto updates = [] {
    std::vector<std::string> u;
    for (const auto& c : calls) {
      if (c.find(".Update") != std::string::npos) {
        u.push_back(c);
      }
    }
    return u;
  };
  RunFrames(1);
  calls.clear();
  RunFrames(1);
  EXPECT_EQ(updates(), (std::vector<std::string>{"mover.Update", "b.Update"}));

  plain->SetParent(a);  // no per-frame hook moved: the order stays
  calls.clear();
  RunFrames(1);
  EXPECT_EQ(updates(), (std::vector<std::string>{"mover.Update", "b.Update"}));

  a->SetParent(b);  // a runs nothing itself, but carries mover under b
  calls.clear();
  RunFrames(1);
  EXPECT_EQ(updates(), (std::vector<std::string>{"b.Update", "mover.Update"}));
}

TEST_F(SceneLifecycleTest, ComponentLookupsMatchDerivedAndExactTypes) {
  GameObject* object = scene->CreateGameObject("object");
  Linked* linked = object->AddComponent<Linked>();
  EarlyRecorder* early = object->AddComponent<EarlyRecorder>();
  EXPECT_EQ(object->GetComponent<Linked>(), linked);
  EXPECT_EQ(object->GetComponent<Recorder>(), early) << "a derived type is found by its base";
  EXPECT_EQ(object->GetComponent<EarlyRecorder>(), early);
  EXPECT_EQ(object->GetComponent<RecordingFinal>(), nullptr);
  auto* final = object->AddComponent<RecordingFinal>();
  EXPECT_EQ(object->GetComponent<RecordingFinal>(), final);
  EXPECT_EQ(object->GetComponentsInChildren<Component>().size(), 3u);
  EXPECT_EQ(ComponentAs<Linked>(*early), nullptr);
}

TEST_F(SceneLifecycleTest, LookupsFindActiveObjectsOnly) {
  GameObject* ui = scene->CreateGameObject("UI");
  GameObject* panel = scene->CreateGameObject("StartPanel", ui);
  panel->AddComponent<Linked>();
  EXPECT_EQ(scene->Find("StartPanel"), panel);
  EXPECT_EQ(scene->Find("UI/StartPanel"), panel);
  EXPECT_EQ(scene->FindObjectOfType<Linked>(), panel->GetComponent<Linked>());
  panel->SetActive(false);
  EXPECT_EQ(scene->Find("StartPanel"), nullptr);
  EXPECT_EQ(scene->FindObjectOfType<Linked>(), nullptr);
  EXPECT_EQ(ui->GetComponentInChildren<Linked>(), nullptr);
  EXPECT_NE(ui->GetComponentInChildren<Linked>(true), nullptr);
  EXPECT_EQ(ui->Find("StartPanel"), panel);
}

TEST_F(SceneLifecycleTest, NoObjectOutlivesItsScene) {
  const size_t before = Object::LiveCount();
  {
    Scene other;
    GameObject* a = other.CreateGameObject("a");
    other.CreateGameObject("b", a)->AddComponent<Linked>();
    other.CreateTemplate("template")->AddComponent<Linked>();
  }
  EXPECT_EQ(Object::LiveCount(), before);
}

}  // namespace
}  // namespace sw
