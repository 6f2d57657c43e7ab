#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "game/ui/coin_tween.h"
#include "game/ui/coin_tween_panel.h"
#include "support/scene_fixture.h"

namespace {

// A coin flight panel on an overlay canvas, its coin template and a counter to fly to.
class CoinTweenTest : public sw::test::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    sw::GameObject* ui = scene->CreateGameObject("UI");
    ui->AddComponent<sw::Canvas>();
    coinTemplate = scene->CreateTemplate("Coin");
    coinTemplate->SetActive(false);
    coinTemplate->AddComponent<sw::RectTransform>();
    coinTemplate->AddComponent<sw::Image>();
    coinTemplate->AddComponent<CoinTween>();

    sw::GameObject* holder = scene->CreateGameObject("CoinFly", ui);
    holder->SetActive(false);
    holder->AddComponent<sw::RectTransform>();
    for (const char* name : {"Coins", "BezierControlPoint", "TempRect"}) {
      scene->CreateGameObject(name, holder)->AddComponent<sw::RectTransform>();
    }
    coins = holder->GetChild(0);
    panel = holder->AddComponent<CoinTweenPanel>();
    panel->coinTweenTemplate = sw::TemplateRef{"templates/coin.json", coinTemplate};
    holder->SetActive(true);
    panel->onReceivedCoin.AddListener([this](int coin) { credits.push_back(coin); });

    counter = scene->CreateGameObject("Counter", ui);
    counter->transform().SetPosition(kCounter);
  }

  // A batch of path type 1 over 1 s; counts its callbacks and the credits seen by then.
  void Fly(int amount, int type = 1) {
    panel->ShowCoins(kStart, counter, amount, type, sw::Action([this] {
                       ++batchCalls;
                       creditsAtCallback = credits.size();
                     }),
                     1.0f);
  }
  int BusyCoins() const {
    int busy = 0;
    for (const sw::Ref<CoinTween>& coin : panel->coinTweens) {
      busy += coin->gameObject().activeInHierarchy() ? 1 : 0;
    }
    return busy;
  }

  static constexpr sw::Vec3 kStart{270.0f, 500.0f, 0.0f};
  static constexpr sw::Vec3 kCounter{450.0f, 900.0f, 0.0f};

  sw::GameObject* coinTemplate = nullptr;
  sw::GameObject* coins = nullptr;
  sw::GameObject* counter = nullptr;
  CoinTweenPanel* panel = nullptr;
  std::vector<int> credits;
  int batchCalls = 0;
  size_t creditsAtCallback = 0;
};

TEST_F(CoinTweenTest, ABatchCreditsTheWholeAmountInTwentyPartsAndCallsBackOnceAfterTheLast) {
  struct Case {
    int amount;
    float dt;  // frame time: a long frame lands several coins at once
    int part;  // what coins 1 to 19 credit
    int last;  // what coin 0, landing last, credits
  };
  const Case cases[] = {
      {57, 1.0f / 60.0f, 2, 19},   // 57 = 19 x 2 + (2 + 17)
      {5, 1.0f / 60.0f, 0, 5},     // under 20: the others credit 0, and are still reported
      {149, 1.0f / 60.0f, 7, 16},  // the largest reward
      {57, 0.25f, 2, 19},          // coins 0 to 3 land in one frame
  };
  for (const Case& c : cases) {
    credits.clear();
    batchCalls = 0;
    Fly(c.amount);
    RunFor(2.0f, c.dt);
    ASSERT_EQ(credits.size(), 20u) << c.amount;
    EXPECT_EQ(std::accumulate(credits.begin(), credits.end(), 0), c.amount);
    EXPECT_EQ(std::count(credits.begin(), credits.end(), c.part), c.part == c.last ? 20 : 19);
    if (c.dt < 0.1f) {
      EXPECT_EQ(credits.back(), c.last) << "coin 0 is the slowest and lands last";
    }
    EXPECT_EQ(batchCalls, 1) << c.amount << " at " << c.dt;
    EXPECT_EQ(creditsAtCallback, 20u) << "the callback comes after every credit";
    EXPECT_EQ(BusyCoins(), 0) << "every coin has faded out and is free again";
    for (const sw::Ref<CoinTween>& coin : panel->coinTweens) {
      EXPECT_EQ(coin->transform().position(), kCounter) << "landed on the counter, at " << c.dt;
    }
  }
  EXPECT_EQ(coins->childCount(), 20) << "later batches reuse the first batch's coins";
}

TEST_F(CoinTweenTest, ThePoolGrowsOnlyByTheCoinsStillFading) {
  EXPECT_EQ(panel->coinTweens.size(), 20u) << "a batch made with the screen";
  EXPECT_EQ(BusyCoins(), 0);
  Fly(60);
  EXPECT_EQ(panel->coinTweens.size(), 20u) << "the first batch makes nothing";
  EXPECT_EQ(coins->childCount(), 20);
  EXPECT_EQ(BusyCoins(), 20);
  // Coin 0 has landed; the last few to land are still growing and fading.
  RunFor(1.05f);
  ASSERT_EQ(batchCalls, 1);
  const int fading = BusyCoins();
  EXPECT_GT(fading, 0);
  EXPECT_LT(fading, 20);
  Fly(60);
  EXPECT_EQ(static_cast<int>(panel->coinTweens.size()), 20 + fading);
  EXPECT_EQ(coins->childCount(), 20 + fading);
  RunFor(2.0f);
  Fly(60);
  EXPECT_EQ(static_cast<int>(panel->coinTweens.size()), 20 + fading) << "all free: none made";

  // A single coin credits its whole amount as it lands.
  RunFor(2.0f);
  credits.clear();
  int calls = 0;
  CoinTween* single =
      panel->ShowSingleCoin(kStart, counter, 40, 2, 2.0f, sw::Action([&calls] { ++calls; }), 1.0f);
  ASSERT_NE(single, nullptr);
  RunFor(0.6f);
  EXPECT_EQ(credits, std::vector<int>{40});
  EXPECT_EQ(calls, 1);
}

TEST_F(CoinTweenTest, BatchesInTheAirTogetherEachCallBackOnceAfterTheirOwnCoins) {
  // More batches at once than the panel keeps room for, a fifth started from the first one's
  // callback (in the slot the first one frees), each over 1 s, started 0.2 s apart.
  std::vector<int> called;
  std::vector<size_t> creditsAt;
  const auto fly = [&](int index) {
    panel->ShowCoins(kStart, counter, 20 * (index + 1), 1, sw::Action([&, index] {
                       called.push_back(index);
                       creditsAt.push_back(credits.size());
                     }),
                     1.0f);
  };
  panel->ShowCoins(kStart, counter, 20, 1, sw::Action([&] {
                     called.push_back(0);
                     creditsAt.push_back(credits.size());
                     fly(5);
                   }),
                   1.0f);
  for (int i = 1; i < 5; ++i) {
    RunFor(0.2f);
    fly(i);
  }
  RunFor(4.0f);
  EXPECT_EQ(called, (std::vector<int>{0, 1, 2, 3, 4, 5})) << "each once, as each lands";
  // Every batch credits 20 parts; each callback comes once its own 20 have come in.
  ASSERT_EQ(creditsAt.size(), 6u);
  for (size_t k = 0; k < creditsAt.size(); ++k) {
    EXPECT_GE(creditsAt[k], 20 * (k + 1)) << "batch " << called[k];
  }
  EXPECT_EQ(credits.size(), 120u);
  EXPECT_EQ(std::accumulate(credits.begin(), credits.end(), 0), 20 * (1 + 2 + 3 + 4 + 5 + 6));
}

TEST_F(CoinTweenTest, ControlPointsScatterByPathTypeInPixelsOnAnOverlayAndUnitsOnACamera) {
  struct Case {
    int type;
    float xMin, xMax, yMin, yMax;
    bool whole;  // both offsets are whole numbers
  };
  const Case cases[] = {
      {1, -1.5f, 1.5f, -2, -1, false}, {2, -2, 3, -3, -1, true}, {3, -5, 6, -3, 2, true},
      {4, -5, 6, -3, -1, true},        {5, -5, 7, -8, -1, true}, {0, 0, 0, 0, 0, true},
      {6, 0, 0, 0, 0, true},
  };
  for (sw::RenderMode mode :
       {sw::RenderMode::ScreenSpaceOverlay, sw::RenderMode::ScreenSpaceCamera}) {
    panel->canvasRenderMode = mode;
    const float scale = mode == sw::RenderMode::ScreenSpaceCamera ? 1.0f : 100.0f;
    for (const Case& c : cases) {
      float seenXMin = 1e9f, seenXMax = -1e9f;
      for (int batch = 0; batch < 5; ++batch) {
        Fly(20, c.type);
        const sw::Vec3 base = panel->bezierControlPoint->transform().position();
        for (const sw::Ref<CoinTween>& coin : panel->coinTweens) {
          const sw::Vec3 offset = (coin->midPos - base) / scale;
          EXPECT_GE(offset.x, c.xMin - 1e-4f) << c.type;
          EXPECT_LE(offset.x, c.xMax + 1e-4f) << c.type;
          EXPECT_GE(offset.y, c.yMin - 1e-4f) << c.type;
          EXPECT_LE(offset.y, c.yMax + 1e-4f) << c.type;
          EXPECT_EQ(offset.z, 0.0f);
          if (c.whole) {
            EXPECT_NEAR(offset.x, std::round(offset.x), 1e-3) << c.type;
            EXPECT_NEAR(offset.y, std::round(offset.y), 1e-3) << c.type;
          }
          seenXMin = std::min(seenXMin, offset.x);
          seenXMax = std::max(seenXMax, offset.x);
        }
        RunFor(1.5f);
      }
      if (c.xMax > c.xMin) {
        EXPECT_LT(seenXMin, seenXMax) << "each coin draws its own point, type " << c.type;
      }
    }
  }
}

TEST_F(CoinTweenTest, CoinsFollowAMovingTargetThenGrowFadeAndFreeThemselves) {
  Fly(20, 0);
  const sw::Vec3 base = panel->bezierControlPoint->transform().position();
  CoinTween* slowest = panel->coinTweens.front().Get();
  RunFrames(1);
  EXPECT_EQ(slowest->transform().position(), kStart) << "the first step draws the start point";
  RunFor(0.5f);
  // Half way along the curve start - base - end.
  const sw::Vec3 half = CoinTween::GetBezierPos(0.5f, kStart, base, kCounter);
  EXPECT_NEAR(slowest->transform().position().x, half.x, 4.0f);
  EXPECT_NEAR(slowest->transform().position().y, half.y, 4.0f);
  const sw::Vec3 moved{100.0f, 800.0f, 0.0f};
  counter->transform().SetPosition(moved);
  for (int frame = 0; frame < 60 && slowest->flying(); ++frame) {
    RunFrames(1);
  }
  // Landed on the new end point, where it grows and fades.
  EXPECT_FALSE(slowest->flying());
  EXPECT_EQ(slowest->transform().position(), moved);
  RunFor(0.15f);
  EXPECT_NEAR(slowest->transform().localScale().x, 1.5f, 0.06f);
  EXPECT_NEAR(slowest->image->color.a, 0.5f, 0.06f);
  EXPECT_EQ(slowest->image->color.r, 1.0f);
  RunFor(0.2f);
  EXPECT_FALSE(slowest->gameObject().activeSelf());
  EXPECT_EQ(BusyCoins(), 0);

  // Reused: opaque white, scale 1, at the start again.
  Fly(20, 0);
  EXPECT_TRUE(slowest->gameObject().activeSelf());
  EXPECT_EQ(slowest->transform().localScale(), sw::Vec3(1.0f));
  EXPECT_EQ(slowest->image->color.a, 1.0f);
  EXPECT_EQ(slowest->transform().position(), kStart);
}

TEST_F(CoinTweenTest, ACoinHiddenWhileFadingFliesItsNextFlightToTheEnd) {
  Fly(20, 0);
  RunFor(1.1f);  // coin 0 landed 0.1 s ago and is fading
  CoinTween* slowest = panel->coinTweens.front().Get();
  ASSERT_TRUE(slowest->gameObject().activeSelf());
  panel->gameObject().SetActive(false);
  panel->gameObject().SetActive(true);
  // Only coin 0 could still be fading; hide it alone through its parent.
  coins->SetActive(false);
  Fly(20, 0);  // every coin under the hidden parent counts as free; none is made
  EXPECT_EQ(coins->childCount(), 20);
  coins->SetActive(true);
  RunFor(0.5f);
  EXPECT_TRUE(slowest->gameObject().activeSelf()) << "the old fade does not end the new flight";
  EXPECT_TRUE(slowest->flying());
  EXPECT_EQ(slowest->image->color.a, 1.0f);
}

}  // namespace
