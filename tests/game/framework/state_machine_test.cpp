/*
 * Checks a StateMachine filled from class marks, and the hooks that its IState objects run when
 * they are entered or left. Listener components serve as hook owners: each hook appends
 * "name.Method" to one shared list, so a test states the expected calls and their order as
 * strings. Before each test the fixture empties that list, registers the classes marked with
 * TestMarker and looks two of them up by name. The last test goes through GameStateManager's
 * machine instead of the fixture's.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/scene.h"
#include "game/framework/game_state_manager.h"
#include "game/framework/state_machine.h"
#include "support/scene_fixture.h"

namespace {

// A global, so entries would carry over from one test to the next if SetUp did not clear it.
std::vector<std::string> calls;

// A hook owner with a few operations to register.
class Listener : public sw::Component {
 public:
  void A() { calls.push_back(gameObject().name + ".A"); }
  void B() { calls.push_back(gameObject().name + ".B"); }
  // Builds a fresh StateEvent to remove itself, which works because events match by owner and
  // method, not by identity. Where the event was not registered, only the entry in calls remains.
  void RemoveSelf() {
    calls.push_back(gameObject().name + ".RemoveSelf");
    state->DelEnterAction(StateEvent(this, &Listener::RemoveSelf));
  }
  // Adds one more B at each call, so a second entry into the state leaves two registered.
  void AddOther() {
    calls.push_back(gameObject().name + ".AddOther");
    state->AddEnterAction(StateEvent(this, &Listener::B));
  }
  // Must be set before RemoveSelf or AddOther runs; MakeListener points it at the first state. Not
  // owned.
  IState* state = nullptr;
};

struct TestMarker {};
class FirstState : public IState {};
class SecondState : public IState {};
class UnmarkedState : public IState {};
// Marked below, but the pure virtual method means no object of it can be made.
class AbstractState : public IState {
 public:
  virtual void Must() = 0;
};
class DerivedFromMarked : public FirstState {};
struct NotAState {};

// Runs during static initialisation, so the marks exist before any SetUp asks for them. Of the
// four marked classes, two can become states.
const bool kMarked = [] {
  ClassEnumerator::Mark<TestMarker, FirstState>();
  ClassEnumerator::Mark<TestMarker, SecondState>();
  ClassEnumerator::Mark<TestMarker, AbstractState>();
  ClassEnumerator::Mark<TestMarker, NotAState>();
  return true;
}();

class StateMachineTest : public sw::test::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    calls.clear();
    machine.RegisterStateByAttributes<TestMarker>();
    first = machine.GetState("FirstState");
    second = machine.GetState("SecondState");
  }
  Listener* MakeListener(const std::string& name) {
    Listener* l = scene->CreateGameObject(name)->AddComponent<Listener>();
    l->state = first;
    return l;
  }

  StateMachine machine;
  IState* first = nullptr;
  IState* second = nullptr;
};

TEST_F(StateMachineTest, RegistersEachMarkedConcreteStateOnce) {
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->Name(), "FirstState");
  EXPECT_EQ(machine.GetState("UnmarkedState"), nullptr);
  EXPECT_EQ(machine.GetState("AbstractState"), nullptr);
  EXPECT_EQ(machine.GetState("DerivedFromMarked"), nullptr) << "a marker is not inherited";
  EXPECT_EQ(ClassEnumerator::Find<TestMarker>().Results().size(), 2u);

  // The hook goes on before the second pass, so a state replaced by a new object would show up as
  // a missing call.
  Listener* l = MakeListener("l");
  first->AddEnterAction(StateEvent(l, &Listener::A));
  machine.RegisterStateByAttributes<TestMarker>();
  EXPECT_EQ(machine.GetState("FirstState"), first) << "a second pass adds nothing";
  machine.ChangeState(first);
  EXPECT_EQ(calls, (std::vector<std::string>{"l.A"})) << "and keeps the hooks";
}

TEST_F(StateMachineTest, SwitchRunsLeaveThenSwitchCallbackThenEnterHooks) {
  Listener* l = MakeListener("l");
  // B sits on the list run at leaving, so it stays silent until the machine switches away from the
  // first state.
  first->AddLevelAction(StateEvent(l, &Listener::B));
  first->AddEnterAction(StateEvent(l, &Listener::A));
  second->AddEnterAction(StateEvent(l, &Listener::A));

  // The first switch finds nothing to leave.
  EXPECT_EQ(machine.ChangeState("FirstState"), nullptr);
  EXPECT_EQ(calls, (std::vector<std::string>{"l.A"}));
  calls.clear();
  // The return value is the state that was left. RemoveSelf serves here as the switch callback and
  // finds nothing to remove from the first state.
  EXPECT_EQ(machine.ChangeState(second, StateEvent(l, &Listener::RemoveSelf)), first);
  EXPECT_EQ(calls, (std::vector<std::string>{"l.B", "l.RemoveSelf", "l.A"}));
  calls.clear();
  // A switch to the current state leaves it and enters it again.
  EXPECT_EQ(machine.ChangeState(second), second);
  EXPECT_EQ(calls, (std::vector<std::string>{"l.A"}));
  EXPECT_EQ(machine.CurrentState(), second);

  // Unknown names and nullptr switch nothing.
  calls.clear();
  EXPECT_EQ(machine.ChangeState("NoSuchState"), nullptr);
  // The cast selects the overload taking a state. A successful first switch returns nullptr too,
  // so CurrentState is checked as well.
  EXPECT_EQ(machine.ChangeState(static_cast<IState*>(nullptr)), nullptr);
  EXPECT_EQ(machine.CurrentState(), second);
  EXPECT_TRUE(calls.empty());
}

TEST_F(StateMachineTest, ARunCoversTheListAsItStoodWhenItBegan) {
  Listener* a = MakeListener("a");
  Listener* b = MakeListener("b");
  first->AddEnterAction(StateEvent(a, &Listener::RemoveSelf));
  first->AddEnterAction(StateEvent(b, &Listener::AddOther));
  first->AddEnterAction(StateEvent(b, &Listener::A));

  machine.ChangeState(first);
  EXPECT_EQ(calls, (std::vector<std::string>{"a.RemoveSelf", "b.AddOther", "b.A"}));
  calls.clear();
  // This entry starts with AddOther, A and B. AddOther appends another B, which has to wait for a
  // third entry.
  machine.ChangeState(first);
  // The removed hook is gone; the added one runs from this entry on.
  EXPECT_EQ(calls, (std::vector<std::string>{"b.AddOther", "b.A", "b.B"}));
}

TEST_F(StateMachineTest, DelEnterActionRemovesTheMostRecentEqualRegistration) {
  Listener* a = MakeListener("a");
  Listener* b = MakeListener("b");
  first->AddEnterAction(StateEvent(a, &Listener::A));
  first->AddEnterAction(StateEvent(b, &Listener::A));
  first->AddEnterAction(StateEvent(a, &Listener::A));
  first->DelEnterAction(StateEvent(a, &Listener::B));  // not registered: nothing changes
  // Owner and method must both match: b is registered, but with A.
  first->DelEnterAction(StateEvent(b, &Listener::B));
  machine.ChangeState(first);
  EXPECT_EQ(calls, (std::vector<std::string>{"a.A", "b.A", "a.A"}));

  calls.clear();
  // The list holds a.A, b.A, a.A. Taking out the last leaves a.A, b.A; taking out the first would
  // leave b.A, a.A.
  first->DelEnterAction(StateEvent(a, &Listener::A));
  machine.ChangeState(first);
  EXPECT_EQ(calls, (std::vector<std::string>{"a.A", "b.A"}));
}

TEST_F(StateMachineTest, AHookWhoseOwnerIsDestroyedIsNeverCalled) {
  Listener* gone = MakeListener("gone");
  Listener* stays = MakeListener("stays");
  first->AddEnterAction(StateEvent(gone, &Listener::A));
  first->AddEnterAction(StateEvent(stays, &Listener::A));
  scene->Destroy(&gone->gameObject());
  RunFrames(1);
  machine.ChangeState(first);
  EXPECT_EQ(calls, (std::vector<std::string>{"stays.A"}));
  // The dead owner's hook has been dropped from the list, not just skipped: two were added and one
  // remains.
  EXPECT_EQ(first->enterEvent.size(), 1u);
}

TEST_F(StateMachineTest, TheGameRegistersItsSixStates) {
  scene->CreateGameObject("GameStateManager")->AddComponent<GameStateManager>();
  for (const char* name : {"CreateLevelState", "StartGameState", "EndGameState", "SuccessState",
                           "FailState", "WaitStartState"}) {
    ASSERT_NE(GameStateManager::gameState().GetState(name), nullptr) << name;
  }
  EXPECT_EQ(GameStateManager::GetState<StartGameState>()->Name(), "StartGameState");
  Listener* l = MakeListener("l");
  // This hook sits on the game's own state. The listener's state pointer still names the fixture's
  // FirstState, which A does not use.
  GameStateManager::GetState<SuccessState>()->AddEnterAction(StateEvent(l, &Listener::A));
  GameStateManager::GotoState<SuccessState>();
  EXPECT_EQ(calls, (std::vector<std::string>{"l.A"}));
  EXPECT_EQ(GameStateManager::gameState().CurrentState()->Name(), "SuccessState");
}

}  // namespace
