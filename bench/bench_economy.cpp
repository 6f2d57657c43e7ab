// The wood economy in steady play: trees cut and throw, stacks pick the pieces up, a gate
// multiplies a stack, towers take pieces back into the pool and carriers fall and spill theirs.
//   bench_economy [--rounds N]
// After a warm-up (the pool filled, every list at its working size) it counts the heap
// allocations of each kind of operation over N rounds and prints one line per kind, then the
// total. Steady play should allocate nothing.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/allocation_counter.h"
#include "engine/core/action.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "game/economy/player_wood_ctrl.h"
#include "game/economy/tree_ctrl.h"
#include "game/economy/wood_ctrl.h"
#include "game/economy/wood_pool.h"
#include "game/framework/game_manager.h"
#include "game/framework/game_state_manager.h"

namespace {

constexpr int kOwners = 4;
constexpr float kFrame = 1.0f / 60.0f;
constexpr int kWarmPieces = 400;
constexpr int kWarmRounds = 10;

struct World {
  std::unique_ptr<sw::Scene> scene;
  WoodPool* pool = nullptr;
  std::vector<TreeCtrl*> trees;
  std::vector<PlayerWoodCtrl*> stacks;
};

void Run(World& world, float seconds) {
  const double end = sw::Time::timeAsDouble() + seconds - 1e-6;
  while (sw::Time::timeAsDouble() < end) {
    sw::Input::BeginFrame();
    world.scene->RunFrame(kFrame);
  }
}

World Build() {
  World world;
  sw::Time::Reset();
  sw::Random::InitState(5);
  world.scene = std::make_unique<sw::Scene>();
  sw::Scene& scene = *world.scene;
  scene.SetRenderEnabled(false);
  scene.CreateGameObject("GameStateManager")->AddComponent<GameStateManager>();

  sw::GameObject* holder = scene.CreateGameObject("GameManager");
  holder->SetActive(false);
  GameManager* manager = holder->AddComponent<GameManager>();
  for (const char* name : {"FreeWood", "Blue", "Red", "Green", "Yellow"}) {
    auto material = std::make_shared<sw::Material>();
    material->name = name;
    manager->materials.push_back(material);
  }
  holder->SetActive(true);

  sw::GameObject* ground = scene.CreateGameObject("Ground");
  ground->transform().SetPosition({0, -0.5f, 0});
  ground->AddComponent<sw::BoxCollider>()->size = {200, 1, 200};

  sw::GameObject* wood = scene.CreateTemplate("Wood");
  wood->AddComponent<WoodCtrl>();
  wood->AddComponent<sw::BoxCollider>()->size = {0.26f, 0.72f, 0.36f};
  wood->AddComponent<sw::Rigidbody>();
  scene.CreateGameObject("Plank", wood)->AddComponent<sw::MeshRenderer>();
  world.pool = scene.CreateGameObject("WoodPool")->AddComponent<WoodPool>();
  world.pool->wood = sw::TemplateRef{"templates/wood.json", wood};

  sw::GameObject* level = scene.CreateGameObject("Level");
  for (int owner = 1; owner <= kOwners; ++owner) {
    const float x = static_cast<float>(owner - 1) * 12.0f;
    sw::GameObject* tree = scene.CreateGameObject("Tree", level);
    tree->SetActive(false);
    tree->transform().SetPosition({x, 0, 0});
    tree->AddComponent<sw::BoxCollider>()->size = {0.9f, 2.4f, 0.9f};
    // Segments enough for every round, so that no tree empties during the count.
    for (int i = 0; i < 200; ++i) {
      scene.CreateGameObject("Segment", tree);
    }
    TreeCtrl* ctrl = tree->AddComponent<TreeCtrl>();
    ctrl->id = owner;
    tree->SetActive(true);
    world.trees.push_back(ctrl);

    sw::GameObject* character = scene.CreateGameObject("Character", level);
    character->transform().SetPosition({x, 0, -2.0f});
    sw::GameObject* stackObject = scene.CreateGameObject("Stack", character);
    stackObject->SetActive(false);
    stackObject->transform().SetLocalPosition({0, 1.2f, 0});
    sw::GameObject* anchor = scene.CreateGameObject("WoodAnchor", character);
    anchor->transform().SetLocalPosition({0, 1.0f, -0.4f});
    anchor->transform().SetLocalEulerAngles({0, 90, 90});
    sw::GameObject* glow = scene.CreateGameObject("Glow", stackObject);
    PlayerWoodCtrl* stack = stackObject->AddComponent<PlayerWoodCtrl>();
    stack->woodParent = anchor;
    stack->buff = glow->AddComponent<sw::ParticleSystem>();
    stack->high = 0.22f;
    stack->width = 0.4f;
    stackObject->SetActive(true);
    stack->Id(owner);
    if (owner != 1) {
      // A rival listens for a full stack; the stack raises it every frame from ten pieces on.
      stack->moveAction.Add(sw::Action(stack, [] {}));
    }
    world.stacks.push_back(stack);
  }
  Run(world, 0.1f);
  return world;
}

struct Phase {
  const char* name;
  long long allocations = 0;
  long long operations = 0;
};

enum { kCut, kPickUp, kMult, kTake, kDrop, kPhases };

// One round: every tree is cut twice; the pieces are picked up; the player's stack passes a gate;
// the towers take half of every stack; every carrier falls and the grey pieces are picked up
// again; the towers take the rest.
void Round(World& world, Phase* phases) {
  auto count = [&](int phase, long long ops, auto&& work) {
    const long long before = bench::AllocationCount();
    work();
    phases[phase].allocations += bench::AllocationCount() - before;
    phases[phase].operations += ops;
  };
  auto carried = [&] {
    long long n = 0;
    for (PlayerWoodCtrl* stack : world.stacks) {
      n += stack->WoodNum();
    }
    return n;
  };

  for (int cut = 0; cut < 2; ++cut) {
    count(kCut, kOwners, [&] {
      for (TreeCtrl* tree : world.trees) {
        tree->CutTree();
      }
      Run(world, 0.45f);  // the cuts land and the throws end
    });
    const long long before = carried();
    long long landed = 0;
    count(kPickUp, 0, [&] {
      Run(world, 0.5f);  // the pieces turn pickable, fly to their stacks and land
      landed = carried() - before;
    });
    phases[kPickUp].operations += landed;
  }

  count(kMult, 1, [&] { world.stacks[0]->MultWood(2); });

  auto take = [&](bool all) {
    for (PlayerWoodCtrl* stack : world.stacks) {
      int n = all ? stack->WoodNum() : stack->WoodNum() / 2;
      long long taken = 0;
      count(kTake, 0, [&] {
        for (; n > 0; --n) {
          if (WoodCtrl* wood = stack->GetWoodCtrl()) {
            world.pool->RecycleWood(*wood);
            ++taken;
          }
        }
      });
      phases[kTake].operations += taken;
    }
  };
  take(false);

  long long dropped = 0;
  count(kDrop, 0, [&] {
    dropped = carried();
    for (PlayerWoodCtrl* stack : world.stacks) {
      stack->ToFall();
    }
  });
  phases[kDrop].operations += dropped;
  const long long before = carried();
  long long landed = 0;
  count(kPickUp, 0, [&] {
    Run(world, 2.5f);  // grey for 2 s, then anyone's
    landed = carried() - before;
  });
  phases[kPickUp].operations += landed;
  take(true);
  Run(world, 0.1f);
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 20;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc && std::atoi(argv[i + 1]) > 0) {
      rounds = std::atoi(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: bench_economy [--rounds N]\n");
      return 2;
    }
  }

  World world = Build();
  // A warm pool: more idle pieces than a round ever has out at once.
  std::vector<WoodCtrl*> handedOut;
  for (int i = 0; i < kWarmPieces; ++i) {
    handedOut.push_back(world.pool->GetWood());
  }
  for (WoodCtrl* wood : handedOut) {
    world.pool->RecycleWood(*wood);
  }
  Phase warm[kPhases] = {{"cut"}, {"pick-up"}, {"multiplication"}, {"tower take"}, {"drop"}};
  for (int i = 0; i < kWarmRounds; ++i) {
    Round(world, warm);
  }
  Phase phases[kPhases] = {{"cut"}, {"pick-up"}, {"multiplication"}, {"tower take"}, {"drop"}};
  const int idleBefore = world.pool->IdleCount();
  const size_t piecesBefore = world.scene->FindObjectsOfType<WoodCtrl>(true).size();
  for (int i = 0; i < rounds; ++i) {
    Round(world, phases);
  }

  std::printf("bench_economy: %d rounds after a warm-up of %d (%d idle pieces in the pool)\n",
              rounds, kWarmRounds, idleBefore);
  long long total = 0;
  for (const Phase& phase : phases) {
    std::printf("  %-15s %7lld operations  %6lld allocations\n", phase.name, phase.operations,
                phase.allocations);
    total += phase.allocations;
  }
  std::printf("  total allocations in steady play: %lld\n", total);
  std::printf("  pieces made during the count: %zu\n",
              world.scene->FindObjectsOfType<WoodCtrl>(true).size() - piecesBefore);
  return 0;
}
