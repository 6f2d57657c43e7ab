/*
 * Runs carriers' wood stacks in a simulated scene and checks how pieces enter, lie in and leave
 * them. Loose pieces are laid near a carrier and simulated time is run until they land. The tests
 * then take pieces off singly, drop the whole stack, multiply it at a gate, hide it or destroy it
 * with its level. The layout is checked against a slot formula kept here, so a change to the
 * stack's spacing or fill order must be matched in it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include "economy_fixture.h"

#include "engine/core/action.h"

namespace economy_test {
namespace {

class StackTest : public EconomyTest {
 protected:
  // Lays `count` of the carrier's own pieces next to it, one at a time, each landing before the
  // next is laid.
  void PickUp(PlayerWoodCtrl& stack, int count) {
    // The wait must outlast one flight, because a piece counts only once it has landed. The piece
    // lies well within the 3 unit reach, and its id is the carrier's own, so it may be taken.
    for (int i = 0; i < count; ++i) {
      LooseWood(stack.Id(), stack.transform().position() + sw::Vec3(1, -1, 0));
      RunFor(0.25f);
    }
  }

  static sw::Vec3 Slot(int k) {
    // The whole-number division picks the row along local x and the remainder picks the column
    // along z. Piece 4 lies at (2 * kHigh, 0, 0), and piece 5 beside it at (2 * kHigh, 0, kWidth).
    return {static_cast<float>(k / 2) * kHigh, 0.0f, static_cast<float>(k % 2) * kWidth};
  }

  void ExpectLayout(const PlayerWoodCtrl& stack, int count) {
    // A wrong count ends this helper before PieceAt is asked for a piece that may not be there. It
    // does not end the calling test, which runs on after the failure.
    ASSERT_EQ(stack.WoodNum(), count);
    for (int k = 0; k < count; ++k) {
      const WoodCtrl& wood = *stack.PieceAt(k);
      EXPECT_EQ(wood.gameObject().parent(), stack.woodParent.Get());
      EXPECT_NEAR(glm::distance(wood.transform().localPosition(), Slot(k)), 0.0f, 1e-5f)
          << "piece " << k;
      EXPECT_NEAR(glm::length(wood.transform().localEulerAngles()), 0.0f, 1e-3f);
      EXPECT_EQ(wood.transform().localScale(), sw::Vec3(0.8f));
      EXPECT_FALSE(wood.collider()->enabled());
    }
    // The cursor for the next piece must agree with the count after pickups, removals and falls
    // alike, otherwise later pieces would overlap or leave gaps. With 5 pieces it stands at slot
    // 5, in column 1.
    EXPECT_EQ(stack.NowPos(), Slot(count)) << "the next slot";
    EXPECT_EQ(stack.WNum(), count % 2);
  }
};

TEST_F(StackTest, FivePiecesLieInTwoColumnsAndTheTowerTakesTheTopOne) {
  PlayerWoodCtrl* stack = MakeCarrier(2, {0, 0, 0});
  PickUp(*stack, 5);
  ExpectLayout(*stack, 5);
  EXPECT_EQ(stack->PieceAt(4)->id, 2);
  EXPECT_EQ(stack->PieceAt(4)->meshRenderer()->sharedMaterial, Colour(2));

  WoodCtrl* top = stack->PieceAt(4);
  EXPECT_EQ(stack->GetWoodCtrl(), top);
  // Taking a piece only lowers the count. The piece itself keeps its place and parent until the
  // caller moves it.
  EXPECT_EQ(top->transform().localPosition(), Slot(4));
  EXPECT_EQ(top->gameObject().parent(), stack->woodParent.Get()) << "the caller moves it";
  ExpectLayout(*stack, 4);
  for (int k = 3; k >= 0; --k) {
    ASSERT_NE(stack->GetWoodCtrl(), nullptr);
  }
  ExpectLayout(*stack, 0);
  EXPECT_EQ(stack->GetWoodCtrl(), nullptr) << "empty";
  ExpectLayout(*stack, 0);
}

TEST_F(StackTest, AFallDropsEverythingGreyAndTheNextPiecesStartAtTheFirstSlot) {
  PlayerWoodCtrl* stack = MakeCarrier(1, {0, 0, 0});
  PickUp(*stack, 5);
  // World positions and pointers are saved before the fall, since afterwards the stack is empty
  // and its pieces have a new parent and scale.
  std::vector<sw::Vec3> worldBefore;
  for (int k = 0; k < 5; ++k) {
    worldBefore.push_back(stack->PieceAt(k)->transform().position());
  }
  std::vector<WoodCtrl*> carried;
  for (int k = 0; k < 5; ++k) {
    carried.push_back(stack->PieceAt(k));
  }
  stack->ToFall();
  ExpectLayout(*stack, 0);
  for (int k = 0; k < 5; ++k) {
    WoodCtrl& wood = *carried[static_cast<size_t>(k)];
    EXPECT_EQ(wood.gameObject().parent(), level) << "the carrier's grandparent";
    EXPECT_EQ(wood.id, 0);
    EXPECT_EQ(wood.meshRenderer()->sharedMaterial, Colour(0));
    EXPECT_EQ(wood.transform().localScale(), sw::Vec3(1.0f));
    EXPECT_TRUE(wood.collider()->enabled());
    EXPECT_NEAR(glm::distance(wood.transform().position(), worldBefore[static_cast<size_t>(k)]),
                0.0f, 1e-4f);
  }
  // Far from the grey pile, the carrier's next two pieces take the first two slots.
  stack->transform().parent()->SetPosition({20, 0, 0});
  PickUp(*stack, 2);
  ExpectLayout(*stack, 2);
}

TEST_F(StackTest, APieceInFlightCountsOnlyWhenItLandsEvenOnAStackThatFellMeanwhile) {
  PlayerWoodCtrl* stack = MakeCarrier(3, {0, 0, 0});
  PickUp(*stack, 3);
  WoodCtrl* flying = LooseWood(3, {1, 0, 0});
  // One frame is enough for the stack to take the piece, which shows in its collider going off.
  // The next 0.1 s ends in mid-flight, and the later 0.15 s sees it land.
  RunFrames(1);
  ASSERT_FALSE(flying->collider()->enabled()) << "taken";
  RunFor(0.1f);
  EXPECT_EQ(stack->WoodNum(), 3) << "not counted while it flies";
  stack->ToFall();
  stack->transform().parent()->SetPosition({20, 0, 0});
  RunFor(0.15f);
  // The three landed pieces fell, but the one in flight followed the moved carrier and took slot
  // 0, not the slot 3 that was next when it was taken.
  ExpectLayout(*stack, 1);
  EXPECT_EQ(stack->PieceAt(0), flying);
}

TEST_F(StackTest, TakesGreyPiecesAndItsOwnButLeavesAnotherOwnersAlone) {
  PlayerWoodCtrl* stack = MakeCarrier(1, {0, 0, 0});
  PlayerWoodCtrl* other = MakeCarrier(3, {-2, 0, 0});
  WoodCtrl* theirs = LooseWood(4, {1, 0.4f, 1});
  // The grey piece lies midway between the carriers at x 0 and x -2, so both can reach it and it
  // must not be counted twice.
  WoodCtrl* grey = LooseWood(0, {-1, 0.4f, 1});
  WoodCtrl* far = LooseWood(0, {0, 0.4f, 4.5f});
  const sw::Vec3 theirsAt = theirs->transform().position();
  RunFor(0.3f);
  ASSERT_EQ(stack->WoodNum(), 1);
  EXPECT_EQ(stack->PieceAt(0), grey);
  EXPECT_EQ(other->WoodNum(), 0) << "the first stack to find the grey piece has it alone";
  EXPECT_EQ(grey->id, 1) << "it takes the carrier's colour";
  EXPECT_EQ(grey->meshRenderer()->sharedMaterial, Colour(1));
  EXPECT_EQ(theirs->id, 4);
  EXPECT_EQ(theirs->gameObject().parent(), level);
  EXPECT_TRUE(theirs->collider()->enabled());
  const sw::Vec3 moved = theirs->transform().position() - theirsAt;
  // Height is left out, since a loose piece may settle under gravity without having been pulled.
  EXPECT_LT(std::hypot(moved.x, moved.z), 0.05f) << "left where it lies";
  EXPECT_EQ(far->gameObject().parent(), level) << "beyond 3 units";
}

TEST_F(StackTest, AGateMultipliesTheStackAtOnceAndDoesNothingToAnEmptyOne) {
  PlayerWoodCtrl* stack = MakeCarrier(1, {0, 0, 0});
  sw::ParticleSystem* glow = stack->buff.Get();
  stack->MultWood(3);
  EXPECT_EQ(stack->WoodNum(), 0);
  EXPECT_FALSE(glow->gameObject().activeSelf()) << "no glow for an empty stack";

  PickUp(*stack, 4);
  stack->MultWood(3);
  ExpectLayout(*stack, 12);
  EXPECT_TRUE(glow->gameObject().activeSelf());
  for (int k = 0; k < 12; ++k) {
    EXPECT_EQ(stack->PieceAt(k)->id, 1);
    EXPECT_EQ(stack->PieceAt(k)->meshRenderer()->sharedMaterial, Colour(1));
  }
  stack->MultWood(1);
  EXPECT_EQ(stack->WoodNum(), 12);
  // A gate with a limit grows the stack up to it, and never takes from a stack above it.
  const struct {
    // Traced from 12 pieces: 36 is cut to 30, then 60 is cut to 30 again. A limit of 0 means none,
    // so 30 becomes 60, and a limit of 20 leaves those 60 alone.
    int factor, maxStack, after;
  } limits[] = {{3, 30, 30}, {2, 30, 30}, {2, 0, 60}, {3, 20, 60}};
  for (const auto& c : limits) {
    stack->MultWood(c.factor, c.maxStack);
    EXPECT_EQ(stack->WoodNum(), c.after) << "x" << c.factor << " up to " << c.maxStack;
  }

  // A piece the gate made a moment ago and the carrier drops waits the full 2 s of a drop.
  WoodCtrl* made = stack->PieceAt(11);
  RunFor(0.2f);
  stack->ToFall();
  stack->transform().parent()->SetPosition({20, 0, 0});
  // The two checks, 1.0 s and 2.1 s after the drop, fall on either side of the 2 s wait. The
  // carrier has been moved out of reach, so it cannot take the piece back once it can be picked
  // up.
  RunFor(1.0f);
  EXPECT_EQ(made->gameObject().layer, scene->layers().NameToLayer(WoodCtrl::kIdleLayerName));
  RunFor(1.1f);
  EXPECT_EQ(made->gameObject().layer, scene->layers().NameToLayer(WoodCtrl::kPickLayerName));
}

TEST_F(StackTest, ARivalsStackCallsForItsTowerFromTheTenthPieceOn) {
  PlayerWoodCtrl* stack = MakeCarrier(2, {0, 0, 0});
  int calls = 0;
  stack->moveAction.Add(sw::Action([&calls] { ++calls; }));
  PickUp(*stack, 9);
  EXPECT_EQ(calls, 0);
  PickUp(*stack, 1);
  const int after = calls;
  // PickUp runs on for 0.25 s, so several calls may already have come by now.
  EXPECT_GE(after, 1);
  // Once a physics step (50 a second), at any frame rate.
  for (const float fps : {60.0f, 15.0f}) {
    const int before = calls;
    RunFor(1.0f, 1.0f / fps);
    // One call more or less is allowed, as the second need not begin on a physics step.
    EXPECT_NEAR(calls - before, 50, 1) << "a second at " << fps << " frames a second";
  }
  const int held = calls;
  // This brings the stack from 10 pieces to 9, below the threshold, so the calls must stop at
  // once.
  stack->GetWoodCtrl();
  RunFrames(10);
  EXPECT_EQ(calls, held);
}

TEST_F(StackTest, AWinnersStackIsHiddenAndKeepsItsCount) {
  PlayerWoodCtrl* stack = MakeCarrier(1, {0, 0, 0});
  PickUp(*stack, 3);
  stack->EndGame();
  EXPECT_FALSE(stack->woodParent->activeSelf());
  EXPECT_EQ(stack->WoodNum(), 3);
  PickUp(*stack, 1);
  EXPECT_EQ(stack->WoodNum(), 4) << "pieces still picked up land in the hidden anchor";
}

TEST_F(StackTest, ACarrierDestroyedWithItsLevelHandsItsPiecesBackToThePoolInWorkingOrder) {
  PlayerWoodCtrl* stack = MakeCarrier(2, {0, 0, 0});
  PickUp(*stack, 6);
  std::vector<WoodCtrl*> carried;
  for (int k = 0; k < 6; ++k) {
    carried.push_back(stack->PieceAt(k));
  }
  // The pieces hang under the carrier, itself under the level, so they must move to the pool
  // before the level goes or they would be destroyed with it.
  const int idle = pool->IdleCount();
  scene->Destroy(level);
  RunFrames(1);
  EXPECT_EQ(pool->IdleCount(), idle + 6);
  for (WoodCtrl* wood : carried) {
    EXPECT_FALSE(wood->gameObject().activeSelf());
    EXPECT_EQ(wood->gameObject().parent(), &pool->gameObject());
    EXPECT_EQ(wood->id, 0);
  }
  // The piece recycled last (the bottom one) comes out first and still falls and collides.
  WoodCtrl* again = pool->GetWood();
  // The pool hands out the piece it got back last. The stack returns its pieces from the top down,
  // 5 to 0, so the bottom one comes first.
  EXPECT_EQ(again, carried[0]);
  again->transform().SetPosition({0, 3, 0});
  RunFor(1.0f);
  EXPECT_TRUE(again->rigidbody()->present());
  EXPECT_LT(again->transform().position().y, 1.0f) << "it fell";
  EXPECT_GT(again->transform().position().y, -0.5f) << "onto the ground";
}

}  // namespace
}  // namespace economy_test
