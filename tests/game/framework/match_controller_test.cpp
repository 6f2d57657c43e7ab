/*
 * Checks how GameManager shows gates during a match: when they come, in which lane, how taking one
 * moves the timer and who may take one. SetUp builds a gate template and a manager with two lanes,
 * enables it and enters CreateLevelState. The tests then move the match on with GotoState and time
 * with RunFor, and read showMultCtrls, which lists the gates on show in the order they appeared.
 * Gates come with StartGameState and are hidden at EndGameState.
 */
#include <gtest/gtest.h>

#include "engine/data/component_fields.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/ui/text.h"
#include "game/framework/game_manager.h"
#include "game/framework/game_state_manager.h"
#include "game/framework/match_view.h"
#include "game/framework/mult_ctrl.h"
#include "support/scene_fixture.h"

namespace {

// Stands in for the player's steering component: the gate knows the player by its type name.
class PlayerMove : public sw::Component {};

// Runs while the program starts, before main, so the type has its name before a test adds the
// component.
const bool kRegistered = [] {
  sw::Fields<PlayerMove>("PlayerMove");
  return true;
}();

class MatchControllerTest : public sw::test::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    scene->CreateGameObject("GameStateManager")->AddComponent<GameStateManager>();
    gateTemplate = scene->CreateTemplate("Gate");
    gateTemplate->tag = "Mult";
    // The height of 0.5 carries over to the gates shown; x comes from the lane and z from the
    // range between minZ and maxZ.
    gateTemplate->transform().SetPosition({0, 0.5f, 0});
    gateTemplate->AddComponent<MultCtrl>();
    sw::BoxCollider* trigger = gateTemplate->AddComponent<sw::BoxCollider>();
    trigger->isTrigger = true;
    trigger->size = {2, 2, 0.5f};
    scene->CreateGameObject("Label", gateTemplate)->AddComponent<sw::Text>();

    sw::GameObject* holder = scene->CreateGameObject("GameManager");
    // Off until the template, lanes and range are set, so the manager does not start up with empty
    // fields.
    holder->SetActive(false);
    manager = holder->AddComponent<GameManager>();
    manager->multCtrl = sw::TemplateRef{"templates/gate.json", gateTemplate};
    // The position in this list is the gate's id: lane 0 lies at x -2, lane 1 at x 2.
    manager->multX = {-2.0f, 2.0f};
    manager->minZ = 8.0f;
    manager->maxZ = 20.0f;
    holder->SetActive(true);
    GameStateManager::GotoState<CreateLevelState>();
  }

  std::vector<int> ShownLanes() const {
    std::vector<int> lanes;
    // The order is kept, so {1, 0} means that lane 1 was shown before lane 0.
    for (const auto& gate : manager->showMultCtrls) {
      lanes.push_back(gate->id);
    }
    return lanes;
  }

  sw::GameObject* gateTemplate = nullptr;
  GameManager* manager = nullptr;
};

TEST_F(MatchControllerTest, GatesComeAtTheStartAndEveryTenSecondsUpToTwo) {
  EXPECT_TRUE(manager->showMultCtrls.empty()) << "no gate before the match";
  GameStateManager::GotoState<StartGameState>();
  ASSERT_EQ(ShownLanes(), std::vector<int>{0});
  MultCtrl* first = manager->showMultCtrls[0].Get();
  const sw::Vec3 p = first->transform().position();
  EXPECT_EQ(p.x, -2.0f);
  EXPECT_EQ(p.y, 0.5f);
  EXPECT_GE(p.z, 8.0f);
  EXPECT_LE(p.z, 20.0f);
  // The factor may be either value, so the label is compared with the factor found and not with a
  // fixed text.
  EXPECT_TRUE(first->multiple == 2 || first->multiple == 3);
  EXPECT_EQ(first->gameObject().GetComponentInChildren<sw::Text>()->text,
            "X " + std::to_string(first->multiple));
  EXPECT_EQ(first->gameObject().parent(), nullptr) << "gates belong to no level";
  // The second gate is made with the first, switched off: it wakes (and the match's list of
  // gates has it) only when it is first shown.
  const std::vector<MultCtrl*> made = scene->FindObjectsOfType<MultCtrl>(true);
  ASSERT_EQ(made.size(), 2u);
  // The search promises no order here, so the waiting gate is whichever is not the first.
  MultCtrl* waiting = made[0] == first ? made[1] : made[0];
  EXPECT_FALSE(waiting->gameObject().activeSelf());
  int listed = 0;
  scene->System<MatchBoard>().gates.Each([&](MultCtrl&) { listed++; });
  EXPECT_EQ(listed, 1);

  RunFor(9.9f);
  EXPECT_EQ(ShownLanes().size(), 1u);
  // 9.9 s and 0.2 s make 10.1 s: the two checks close in on the 10 s interval from both sides.
  RunFor(0.2f);
  EXPECT_EQ(ShownLanes(), (std::vector<int>{0, 1}));
  EXPECT_EQ(manager->showMultCtrls[1].Get(), waiting);
  EXPECT_TRUE(waiting->gameObject().activeSelf());
  EXPECT_EQ(scene->FindObjectsOfType<MultCtrl>(true).size(), 2u) << "no gate made mid-race";
  // Three more intervals pass without a third gate.
  RunFor(30.0f);
  EXPECT_EQ(ShownLanes(), (std::vector<int>{0, 1})) << "never more than two";

  GameStateManager::GotoState<EndGameState>();
  EXPECT_TRUE(manager->showMultCtrls.empty());
  EXPECT_FALSE(first->gameObject().activeSelf());
  RunFor(20.0f);
  EXPECT_TRUE(manager->showMultCtrls.empty()) << "the timer stopped with the match";

  // The next match starts with one gate again: the last one hidden.
  GameStateManager::GotoState<CreateLevelState>();
  GameStateManager::GotoState<StartGameState>();
  // Both gates were hidden at the end of the last match, lane 1 after lane 0, so lane 1 opens this
  // one.
  EXPECT_EQ(ShownLanes(), std::vector<int>{1});
}

TEST_F(MatchControllerTest, TakingAGateHidesItAndTimesTheNextOne) {
  GameStateManager::GotoState<StartGameState>();
  RunFor(10.05f);
  ASSERT_EQ(ShownLanes(), (std::vector<int>{0, 1}));
  // Puts the contact in the middle of an interval. A timer that ran on would bring the next gate
  // about 7 s later, which the check at 9.9 s rules out.
  RunFor(3.0f);
  // One of two taken: the next comes a full 10 s after the contact, in its lane.
  manager->RecycleMult(manager->showMultCtrls[0].Get());
  EXPECT_EQ(ShownLanes(), std::vector<int>{1});
  RunFor(9.9f);
  EXPECT_EQ(ShownLanes(), std::vector<int>{1});
  RunFor(0.2f);
  EXPECT_EQ(ShownLanes(), (std::vector<int>{1, 0}));

  // The only gate taken: the timer runs on, so the next comes at its next interval.
  manager->RecycleMult(manager->showMultCtrls[0].Get());
  RunFor(4.0f);
  // The gate taken 4 s earlier started a 10 s wait. Taking the last one does not restart it, so 4
  // s and 6.1 s are enough; a restart would need 14 s.
  manager->RecycleMult(manager->showMultCtrls[0].Get());
  EXPECT_TRUE(manager->showMultCtrls.empty());
  RunFor(6.1f);
  EXPECT_EQ(ShownLanes().size(), 1u);
}

TEST_F(MatchControllerTest, OnlyThePlayerTakesAGate) {
  GameStateManager::GotoState<StartGameState>();
  MultCtrl* gate = manager->showMultCtrls[0].Get();
  const sw::Vec3 at = gate->transform().position();
  // Both runners carry the tag "Player" and the same body and collider, so the PlayerMove
  // component is the one thing that sets them apart.
  const auto makeRunner = [&](const char* name, bool isPlayer) {
    sw::GameObject* runner = scene->CreateGameObject(name);
    runner->tag = "Player";
    runner->transform().SetPosition(at + sw::Vec3(0, 0, -3));
    sw::Rigidbody* body = runner->AddComponent<sw::Rigidbody>();
    body->isKinematic = true;
    runner->AddComponent<sw::BoxCollider>();
    if (isPlayer) {
      runner->AddComponent<PlayerMove>();
    }
    return runner;
  };
  sw::GameObject* rival = makeRunner("rival", false);
  for (int i = 0; i < 30; ++i) {
    // 30 steps of 0.2 make 6 units, from 3 before the gate to 3 behind it. A step is shorter than
    // the trigger's depth of 0.5, so the runner cannot jump over it.
    rival->transform().Translate({0, 0, 0.2f});
    RunFrames(1);
  }
  EXPECT_EQ(ShownLanes(), std::vector<int>{0}) << "a rival leaves the gate in place";

  sw::GameObject* player = makeRunner("player", true);
  for (int i = 0; i < 30 && !manager->showMultCtrls.empty(); ++i) {
    player->transform().Translate({0, 0, 0.2f});
    RunFrames(1);
  }
  EXPECT_TRUE(manager->showMultCtrls.empty());
  // A taken gate is switched off and not destroyed, which is why the pointer can still be read
  // here.
  EXPECT_FALSE(gate->gameObject().activeSelf());
  EXPECT_TRUE(gate->multiple == 2 || gate->multiple == 3) << "the factor stays readable";
}

}  // namespace
