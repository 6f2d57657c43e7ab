/*
 * Follows wood pieces as they leave the pool, go back to it, are dropped or vanish with their
 * level. The pool hands out the piece returned last and makes a new one only when none is idle. A
 * piece handed out starts on the idle layer and moves to the pick layer after about 0.5 s, or
 * about 2 s after a drop. The tests therefore check the layer shortly before and shortly after
 * those times. Pieces parented to the level die with it, while the others outlive it.
 */
#include <gtest/gtest.h>

#include "economy_fixture.h"
#include "engine/physics/collider.h"

namespace economy_test {
namespace {

using WoodPoolTest = EconomyTest;

// What a piece shows when it is free: grey, nobody's, full size, collider on, body dynamic.
void ExpectFree(WoodCtrl& wood, const std::shared_ptr<sw::Material>& grey) {
  EXPECT_EQ(wood.id, 0);
  EXPECT_EQ(wood.meshRenderer()->sharedMaterial, grey);
  EXPECT_EQ(wood.transform().localScale(), sw::Vec3(1.0f));
  EXPECT_TRUE(wood.collider()->enabled());
  EXPECT_FALSE(wood.rigidbody()->isKinematic);
}

TEST_F(WoodPoolTest, HandsBackThePieceTakenBackLastAndMakesItPickableHalfASecondLater) {
  WoodCtrl* first = pool->GetWood();
  WoodCtrl* second = pool->GetWood();
  ASSERT_NE(first, second) << "an empty pool makes a new piece each time";
  // The flag has to bring in switched-off objects as well: at the end of the test one piece lies
  // idle in the pool and the count must still be 2.
  EXPECT_EQ(scene->FindObjectsOfType<WoodCtrl>(true).size(), 2u);

  // Gives the piece an owner's colour first, so the later checks can tell a cleaned piece from one
  // that was never used.
  second->SetWood(3);
  pool->RecycleWood(*first);
  pool->RecycleWood(*second);
  EXPECT_FALSE(second->gameObject().activeSelf());
  EXPECT_EQ(second->gameObject().parent(), &pool->gameObject());
  EXPECT_EQ(pool->IdleCount(), 2);

  WoodCtrl* again = pool->GetWood();
  EXPECT_EQ(again, second) << "last in, first out";
  EXPECT_TRUE(again->gameObject().activeSelf());
  ExpectFree(*again, Colour(0));
  EXPECT_EQ(again->selfMaterial, Colour(3)) << "cleaning keeps the last owner's colour";
  EXPECT_EQ(again->gameObject().layer, scene->layers().NameToLayer(WoodCtrl::kIdleLayerName));
  // The wait is 0.5 s from the moment the piece is handed out: still idle at 0.45 s, pickable at
  // 0.55 s.
  RunFor(0.45f);
  EXPECT_EQ(again->gameObject().layer, scene->layers().NameToLayer(WoodCtrl::kIdleLayerName));
  RunFor(0.1f);
  EXPECT_EQ(again->gameObject().layer, scene->layers().NameToLayer(WoodCtrl::kPickLayerName));
  EXPECT_EQ(scene->FindObjectsOfType<WoodCtrl>(true).size(), 2u) << "nothing made while idle";
}

TEST_F(WoodPoolTest, AFilledPoolMakesPiecesOnlyOnceItIsEmpty) {
  pool->Fill(3);
  ASSERT_EQ(pool->IdleCount(), 3);
  ASSERT_EQ(pool->Pieces().size(), 3u);
  for (const auto& piece : pool->Pieces()) {
    EXPECT_FALSE(piece->gameObject().activeSelf()) << "waits idle in the pool";
    EXPECT_EQ(piece->gameObject().parent(), &pool->gameObject());
    ExpectFree(*piece, Colour(0));
  }
  WoodCtrl* taken = pool->GetWood(level->transform(), {1, 2, 3}, {0, 30, 0});
  pool->GetWood();
  pool->GetWood();
  EXPECT_EQ(pool->Pieces().size(), 3u) << "nothing made while the pool held pieces";
  EXPECT_EQ(taken->gameObject().layer, scene->layers().NameToLayer(WoodCtrl::kIdleLayerName));
  RunFor(0.55f);
  EXPECT_EQ(taken->gameObject().layer, scene->layers().NameToLayer(WoodCtrl::kPickLayerName))
      << "as a piece made in play";
  pool->GetWood();
  EXPECT_EQ(pool->Pieces().size(), 4u) << "empty: one more is made";

  // Filling tops up to the count; pieces gone with their level leave the list.
  pool->RecycleWood(*taken);
  // One piece is idle after the recycling, so filling to 2 makes just one more and the list grows
  // from 4 to 5.
  pool->Fill(2);
  EXPECT_EQ(pool->IdleCount(), 2);
  EXPECT_EQ(pool->Pieces().size(), 5u);
  // These two calls empty the pool and put both pieces under the level. The three taken without a
  // parent stay out of it, so they survive its destruction.
  pool->GetWood(level->transform());
  pool->GetWood(level->transform());
  scene->Destroy(level);
  RunFrames(1);
  // Fill also clears destroyed pieces from the list: 5 less the 2 gone, plus 1 made because none
  // is idle, gives 4.
  pool->Fill(1);
  EXPECT_EQ(pool->Pieces().size(), 4u) << "the two destroyed with the level are gone";
}

TEST_F(WoodPoolTest, ThePoolTellsWhichOfItsPiecesWaitInItAcrossALevelsEnd) {
  // Whether each piece the pool made waits idle in it (switched off under it), as the pool tells
  // it without looking at the piece.
  const auto expectInPool = [this](const std::vector<bool>& expected) {
    const auto& pieces = pool->Pieces();
    ASSERT_EQ(pieces.size(), expected.size());
    for (size_t i = 0; i < pieces.size(); ++i) {
      const sw::GameObject& object = pieces[i]->gameObject();
      // Works the answer out from the piece itself, so that InPool is compared with the real state
      // and not with the pool's own bookkeeping. The index follows the order of Pieces().
      EXPECT_EQ(!object.activeSelf() && object.parent() == &pool->gameObject(), expected[i]);
      EXPECT_EQ(pool->InPool(i), expected[i]) << "piece " << i;
    }
  };
  pool->Fill(2);
  expectInPool({true, true});
  pool->GetWood(level->transform());
  pool->GetWood(level->transform());
  // The pool is empty by now, so this call and the next make the third and fourth pieces, both
  // outside the level.
  pool->GetWood();
  WoodCtrl* back = pool->GetWood();
  pool->RecycleWood(*back);
  expectInPool({false, false, false, true});
  // The first two go with the level; those after them keep what they are.
  scene->Destroy(level);
  RunFrames(1);
  // With the first two gone, the later pieces move down by two places: the idle one goes from
  // index 3 to 1, and its idle mark has to move with it. One new piece brings the idle count to 2,
  // which gives the last entry.
  pool->Fill(2);
  expectInPool({false, true, true});
}

TEST_F(WoodPoolTest, ALayerSwitchPendingWhenThePieceWentBackNeverLands) {
  WoodCtrl* wood = pool->GetWood();
  RunFor(0.3f);
  pool->RecycleWood(*wood);
  // The switch was due 0.2 s after the piece went back, so a full second would show it if it were
  // still pending.
  RunFor(1.0f);
  EXPECT_EQ(wood->gameObject().layer, scene->layers().NameToLayer(WoodCtrl::kIdleLayerName))
      << "in the pool";
  ASSERT_EQ(pool->GetWood(), wood);
  // If the old wait had merely been paused, its last 0.2 s would have run out by now. A full new
  // wait is still idle at 0.3 s and over at 0.55 s.
  RunFor(0.3f);
  EXPECT_EQ(wood->gameObject().layer, scene->layers().NameToLayer(WoodCtrl::kIdleLayerName))
      << "a new wait of its own";
  RunFor(0.25f);
  EXPECT_EQ(wood->gameObject().layer, scene->layers().NameToLayer(WoodCtrl::kPickLayerName));
}

TEST_F(WoodPoolTest, ADroppedPieceIsFreeAtOnceAndPickableTwoSecondsLater) {
  WoodCtrl* wood = pool->GetWood(level->transform(), {1, 2, 3}, {0, 30, 0});
  // Long enough for the piece to reach the pick layer, so finding it on the idle layer after the
  // drop shows that the drop itself put it back.
  RunFor(0.6f);
  wood->SetWood(2);
  wood->CloseCollider();
  wood->transform().SetLocalScale(sw::Vec3(0.8f));
  // The piece was free to fall during the wait, so it is set to a known place once its body is
  // kinematic.
  wood->transform().SetPosition({1, 2, 3});
  EXPECT_EQ(wood->meshRenderer()->sharedMaterial, Colour(2));
  EXPECT_FALSE(wood->collider()->enabled());
  EXPECT_TRUE(wood->rigidbody()->isKinematic);

  sw::GameObject* ground = scene->CreateGameObject("Drop");
  const sw::Vec3 before = wood->transform().position();
  // Given a transform instead of an owner number, SetWood drops the piece: it frees it, undoing
  // the owner, scale and closed collider set above, and moves it under the new parent without
  // changing its world position.
  wood->SetWood(ground->transform());
  ExpectFree(*wood, Colour(0));
  EXPECT_EQ(wood->selfMaterial, Colour(2));
  EXPECT_EQ(wood->gameObject().parent(), ground);
  EXPECT_EQ(wood->transform().position(), before) << "dropped where it was";
  EXPECT_EQ(wood->gameObject().layer, scene->layers().NameToLayer(WoodCtrl::kIdleLayerName));
  // A drop waits 2 s instead of 0.5 s: still idle at 1.9 s, pickable at 2.05 s.
  RunFor(1.9f);
  EXPECT_EQ(wood->gameObject().layer, scene->layers().NameToLayer(WoodCtrl::kIdleLayerName));
  EXPECT_LT(wood->transform().position().y, before.y) << "it falls";
  RunFor(0.15f);
  EXPECT_EQ(wood->gameObject().layer, scene->layers().NameToLayer(WoodCtrl::kPickLayerName));
}

}  // namespace
}  // namespace economy_test
