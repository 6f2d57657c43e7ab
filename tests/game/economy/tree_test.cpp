/*
 * Drives trees through cuts on the simulated clock and checks what has changed just before and
 * just after each deadline. A cut only books its effect: about 0.2 s later the top standing
 * segment goes dark, pieces fly out and the chip burst plays. The cut that takes the last segment
 * also switches the collider off and starts a timer of about 30 s, after which the tree grows back
 * whole. The waits within a test add up, so changing one RunFor shifts the checks after it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "economy_fixture.h"
#include "engine/core/action.h"
#include "engine/fx/particle_system.h"

namespace economy_test {
namespace {

class TreeTest : public EconomyTest {
 protected:
  void SetUp() override {
    EconomyTest::SetUp();
    chips = scene->CreateTemplate("WoodChips");
    chips->transform().SetLocalPosition({0, 0.9f, 0});
    chips->AddComponent<sw::ParticleSystem>();
  }

  // The template is set only after MakeTree has returned, so these trees get their burst at the
  // first cut. The first test sets it before switching the tree on and finds the burst there
  // without any cut.
  TreeCtrl* Tree(int owner, int segments, float scale = 1.0f) {
    TreeCtrl* tree = MakeTree(owner, segments, {2, 0, 5}, scale);
    tree->explosionTemplate = sw::TemplateRef{"fx/wood_chips.json", chips};
    return tree;
  }

  // Looks at direct children only and counts switched-off ones too, so a burst that waits for its
  // first cut is still found.
  int ChipBursts(const TreeCtrl& tree) const {
    int count = 0;
    for (int i = 0; i < tree.gameObject().childCount(); ++i) {
      count += tree.gameObject().GetChild(i)->GetComponent<sw::ParticleSystem>() != nullptr;
    }
    return count;
  }

  sw::GameObject* chips = nullptr;
};

TEST_F(TreeTest, ABurstKnownWhenTheLevelIsBuiltIsMadeThenAndWaitsSwitchedOffForTheFirstCut) {
  sw::GameObject* object = scene->CreateGameObject("Tree", level);
  // Kept off while the segments, id and template are put in place, so that switching it on finds
  // them all there. The burst expected right afterwards depends on this order.
  object->SetActive(false);
  object->AddComponent<sw::BoxCollider>()->size = {0.9f, 2.4f, 0.9f};
  scene->CreateGameObject("Segment0", object);
  scene->CreateGameObject("Segment1", object);
  auto* tree = object->AddComponent<TreeCtrl>();
  tree->id = 2;
  tree->explosionTemplate = sw::TemplateRef{"fx/wood_chips.json", chips};
  object->SetActive(true);
  ASSERT_EQ(ChipBursts(*tree), 1);
  ASSERT_NE(tree->Explosion(), nullptr);
  EXPECT_FALSE(tree->Explosion()->gameObject().activeInHierarchy());
  EXPECT_EQ(tree->NowQ(), 2) << "the burst is no segment";

  tree->CutTree();
  RunFor(0.25f);
  EXPECT_EQ(tree->NowQ(), 1);
  EXPECT_EQ(ChipBursts(*tree), 1) << "the same burst, switched on";
  EXPECT_TRUE(tree->Explosion()->gameObject().activeInHierarchy());
  EXPECT_TRUE(tree->Segment(0)->activeSelf());
  EXPECT_FALSE(tree->Segment(1)->activeSelf());
}

TEST_F(TreeTest, CutsLandAfterAFifthOfASecondFromTheTopSegmentDownAndTheLastOneEmptiesTheTree) {
  TreeCtrl* tree = Tree(2, 3);
  int told = 0;
  tree->disappearEvent.Add(sw::Action([&told] { ++told; }));
  size_t thrown = 0;
  for (int cut = 0; cut < 3; ++cut) {
    // With three segments the calls return 3, 2 and 1, while the segment to go is number 2, 1 and
    // 0.
    EXPECT_EQ(tree->CutTree(), 3 - cut) << "the count before this cut";
    RunFor(0.18f);
    EXPECT_EQ(tree->NowQ(), 3 - cut) << "not landed yet";
    EXPECT_TRUE(tree->Segment(2 - cut)->activeSelf());
    RunFor(0.04f);
    EXPECT_EQ(tree->NowQ(), 2 - cut);
    EXPECT_FALSE(tree->Segment(2 - cut)->activeSelf()) << "cut " << cut;
    // Earlier pieces stay in the level, so the total is cumulative and only the difference belongs
    // to this cut. Both counts are unsigned: if pieces vanished, the difference would wrap to a
    // huge number and fail the upper bound.
    const size_t now = LoosePieces(*level).size();
    EXPECT_GE(now - thrown, 2u);
    EXPECT_LE(now - thrown, 4u);
    thrown = now;
    EXPECT_EQ(ChipBursts(*tree), 1) << "one burst, made at the first cut and replayed";
    EXPECT_EQ(told, cut == 2 ? 1 : 0);
    RunFor(0.5f);
  }
  EXPECT_FALSE(tree->gameObject().GetComponent<sw::Collider>()->enabled());
  EXPECT_TRUE(tree->IsStartTimer());
  EXPECT_TRUE(tree->disappearEvent.empty());
  // The event drops its listeners once it has fired, so this one is new. The tree stays empty for
  // the second that follows, which leaves the count at 1.
  tree->disappearEvent.Add(sw::Action([&told] { ++told; }));
  RunFor(1.0f);
  EXPECT_EQ(told, 1) << "a listener added afterwards waits for the next disappearance";
}

TEST_F(TreeTest, ThrownPiecesFlyOutInTheOwnersColourAndFallWithTheirColliderOn) {
  struct Case {
    int owner;
    int least;
    int most;
  };
  for (const Case c : {Case{1, 4, 6}, Case{3, 2, 4}}) {
    SCOPED_TRACE(c.owner);
    TreeCtrl* tree = Tree(c.owner, 12);
    const sw::Vec3 at = tree->transform().position();
    std::vector<int> counts;
    for (int cut = 0; cut < 12; ++cut) {
      const size_t before = LoosePieces(*level).size();
      tree->CutTree();
      // Just past the landing at 0.2 s, so the pieces are caught at the start of their throw,
      // still small and with the collider off.
      RunFor(0.21f);
      std::vector<WoodCtrl*> pieces = LoosePieces(*level);
      const int n = static_cast<int>(pieces.size() - before);
      counts.push_back(n);
      ASSERT_GT(n, 0);
      // Starting at the old count picks out the new pieces only if LoosePieces lists them after
      // the older ones.
      for (size_t i = before; i < pieces.size(); ++i) {
        WoodCtrl& wood = *pieces[i];
        EXPECT_EQ(wood.id, c.owner);
        EXPECT_EQ(wood.meshRenderer()->sharedMaterial, Colour(c.owner));
        EXPECT_FALSE(wood.collider()->enabled()) << "flying";
        EXPECT_LT(wood.transform().localScale().x, 0.5f) << "grows from nothing";
      }
      // The frame in which the throw ends, before physics moves anything.
      int frames = 0;
      // Stepping single frames stops at the first one with the collider on, before gravity can
      // spoil the exact height check. The cap of 60 ends the loop if the collider never comes on.
      while (!pieces.back()->collider()->enabled() && frames < 60) {
        RunFrames(1);
        ++frames;
      }
      EXPECT_LE(frames, 12) << "the throw takes 0.2 s";
      for (size_t i = before; i < pieces.size(); ++i) {
        WoodCtrl& wood = *pieces[i];
        EXPECT_EQ(wood.transform().localScale(), sw::Vec3(1.0f));
        EXPECT_TRUE(wood.collider()->enabled());
        EXPECT_FALSE(wood.rigidbody()->isKinematic);
        const sw::Vec3 p = wood.transform().position();
        EXPECT_LE(std::abs(p.x - at.x), 1.0f + 1e-4f);
        EXPECT_LE(std::abs(p.z - at.z), 1.0f + 1e-4f);
        EXPECT_NEAR(p.y, at.y + 0.3f, 1e-4f);
        pool->RecycleWood(wood);  // no pile for the next throw to land on
      }
      RunFor(0.3f);
    }
    for (int n : counts) {
      EXPECT_GE(n, c.least);
      EXPECT_LE(n, c.most);
    }
    // For owner 1 both a 4 and a 6 must turn up within the twelve cuts, which shows that the range
    // includes its ends.
    EXPECT_NE(std::count(counts.begin(), counts.end(), c.least), 0) << "both ends drawn";
    EXPECT_NE(std::count(counts.begin(), counts.end(), c.most), 0);
  }
}

TEST_F(TreeTest, GrowsBackWholeThirtySecondsAfterItsLastSegmentWent) {
  TreeCtrl* tree = Tree(4, 2, 1.5f);
  const sw::Vec3 top = tree->Segment(1)->transform().position();
  tree->CutTree();
  RunFor(0.7f);
  tree->CutTree();
  RunFor(0.25f);
  ASSERT_EQ(tree->NowQ(), 0);
  // Moves the hidden segment away, so the last check passes only if regrowth puts it back and not
  // because it never moved.
  tree->Segment(1)->transform().SetPosition(top + sw::Vec3(3, 0, 0));
  // The tree emptied about 0.05 s ago, so this reaches 29.95 s, just short of the 30. The next 0.2
  // s ends at 30.15 s, with the segments shown but the count still 0 and the collider off. Another
  // 0.5 s sees the growth finished.
  RunFor(29.9f);
  EXPECT_FALSE(tree->Segment(0)->activeSelf()) << "still empty";
  RunFor(0.2f);
  EXPECT_TRUE(tree->Segment(0)->activeSelf());
  EXPECT_TRUE(tree->Segment(1)->activeSelf());
  EXPECT_LT(tree->transform().localScale().x, 1.0f) << "growing";
  EXPECT_FALSE(tree->gameObject().GetComponent<sw::Collider>()->enabled());
  EXPECT_EQ(tree->NowQ(), 0);
  RunFor(0.5f);
  EXPECT_EQ(tree->transform().localScale(), sw::Vec3(1.5f));
  EXPECT_TRUE(tree->gameObject().GetComponent<sw::Collider>()->enabled());
  EXPECT_EQ(tree->NowQ(), 2);
  EXPECT_FALSE(tree->IsStartTimer());
  EXPECT_NEAR(glm::distance(tree->Segment(1)->transform().position(), top), 0.0f, 1e-4f)
      << "back where it stood";
}

TEST_F(TreeTest, ACutThatLandsOnAnEmptyTreeChangesNothing) {
  TreeCtrl* tree = Tree(2, 1);
  tree->CutTree();
  // Both cuts fall due at about 0.2 s; the first takes the only segment and the second finds
  // nothing left.
  tree->CutTree();  // asked for while the one segment still stands
  RunFor(0.25f);
  ASSERT_EQ(tree->NowQ(), 0);
  const size_t thrown = LoosePieces(*level).size();
  const int idle = pool->IdleCount();
  RunFor(10.0f);
  EXPECT_EQ(tree->CutTree(), 0);  // asked for while empty
  RunFor(0.3f);
  EXPECT_EQ(tree->NowQ(), 0);
  EXPECT_EQ(LoosePieces(*level).size(), thrown) << "nothing thrown";
  EXPECT_EQ(pool->IdleCount(), idle);
  // Counted from the first cut, the tree emptied at 0.2 s and regrows from 30.2 s. This wait ends
  // at 30.25 s, so the next cut lands near 30.45 s, in the middle of the growth, and must neither
  // take a segment nor delay the end.
  RunFor(19.7f);
  EXPECT_EQ(tree->CutTree(), 0);  // lands as the regrowth starts
  RunFor(0.3f);
  EXPECT_EQ(tree->NowQ(), 0) << "regrowing";
  EXPECT_TRUE(tree->Segment(0)->activeSelf());
  RunFor(0.3f);
  EXPECT_EQ(tree->NowQ(), 1) << "the regrowth kept its time";
  EXPECT_EQ(tree->transform().localScale(), sw::Vec3(1.0f));
}

TEST_F(TreeTest, TwoCutsCloseTogetherBothLandAndLeaveTheTreeAtItsScale) {
  TreeCtrl* tree = Tree(2, 3);
  EXPECT_EQ(tree->CutTree(), 3);
  RunFor(0.1f);
  // Still 3, because the first cut has not landed. The two land at about 0.2 s and 0.3 s, so the
  // checks at 0.25 s and 0.35 s see 2 and then 1.
  EXPECT_EQ(tree->CutTree(), 3);
  RunFor(0.15f);
  EXPECT_EQ(tree->NowQ(), 2);
  RunFor(0.1f);
  EXPECT_EQ(tree->NowQ(), 1);
  RunFor(1.0f);
  // Compared exactly, so overlapping cuts may not leave even a small remainder in the scale.
  EXPECT_EQ(tree->transform().localScale(), sw::Vec3(1.0f));
}

}  // namespace
}  // namespace economy_test
