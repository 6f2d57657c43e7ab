/*
 * Keeps a pool of coins, sends them flying from a start point to a target, and announces the money
 * as they land rather than when the flight starts. A show call takes idle coins, making more from
 * the template if too few are free, and gives each a curve and a landing callback. A batch splits
 * its amount over its coins and counts landings in a slot, so its completion call comes once,
 * after the last credit. Coins return to the pool by deactivating themselves. Awake must run
 * first, since it finds the child objects the flights rely on.
 */
#include "game/ui/coin_tween_panel.h"

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/data/component_fields.h"
#include "game/ui/coin_tween.h"
#include "game/ui/tween/kelm_tween_extension.h"

namespace {

const bool kRegistered = [] {
  sw::Fields<CoinTweenPanel>("CoinTweenPanel")
      .Field("coinTweenTemplate", &CoinTweenPanel::coinTweenTemplate);
  return true;
}();

// An integer draw whose first bound is included and second excluded, in either order:
// (3, -3) gives 3 down to -2.
int DrawBetween(int first, int second) {
  if (first <= second) {
    return sw::Random::Range(first, second);
  }
  // With (3, -3) the draw from 0 to 6 gives 0 to 5, so the result runs from 3 to -2 and the second
  // bound stays excluded.
  return first - sw::Random::Range(0, first - second);
}

sw::GameObject* DirectChild(const sw::GameObject& parent, std::string_view name) {
  for (int i = 0; i < parent.childCount(); ++i) {
    sw::GameObject* child = parent.GetChild(i);
    if (child->name == name) {
      return child;
    }
  }
  return nullptr;
}

// A coin's landing grows and fades it with drivers that stay on it: they come with the coin,
// so that a landing adds nothing to it.
void AddLandingDrivers(sw::GameObject& coin) {
  if (coin.GetComponent<KelmTweenScaleDriver>() == nullptr) {
    coin.AddComponent<KelmTweenScaleDriver>();
  }
  // The fade driver is added only beside an Image, because CoinTween::Arrive fades a coin only
  // when it has one.
  if (coin.GetComponent<sw::Image>() != nullptr &&
      coin.GetComponent<KelmTweenColorDriver>() == nullptr) {
    coin.AddComponent<KelmTweenColorDriver>();
  }
}

}  // namespace

void CoinTweenPanel::Awake() {
  coinTweens.clear();
  for (CoinTween* coin : gameObject().GetComponentsInChildren<CoinTween>(true)) {
    coinTweens.emplace_back(coin);
  }
  tweenParentTrans = DirectChild(gameObject(), "Coins");
  bezierControlPoint = DirectChild(gameObject(), "BezierControlPoint");
  sw::GameObject* temp = DirectChild(gameObject(), "TempRect");
  tempRect = temp != nullptr ? temp->GetComponent<sw::RectTransform>() : nullptr;
  // Missing children are logged but do not stop the panel: control points and anchor conversion
  // fall back to the panel's own position, and without Coins no new coin can be made.
  if (!tweenParentTrans || !bezierControlPoint || !tempRect) {
    sw::Log::Error("CoinTweenPanel '" + gameObject().name +
                   "' needs the children Coins, BezierControlPoint and TempRect");
  }
  if (const sw::Canvas* canvas = gameObject().GetComponentInParent<sw::Canvas>()) {
    canvasRenderMode = canvas->renderMode;
  }
  _taken.reserve(kBatchSize);
  _batches.reserve(kBatchSlots);
  // A batch's coins are made with the screen, idle, so that a reward's flight makes nothing.
  while (coinTweenTemplate && tweenParentTrans &&
         static_cast<int>(coinTweens.size()) < kBatchSize) {
    sw::GameObject* made = scene().Instantiate(*coinTweenTemplate.Get(), tweenParentTrans.Get());
    CoinTween* coin = made->GetComponent<CoinTween>();
    // Leaving the loop matters here: the list has not grown, so trying again would never end.
    if (coin == nullptr) {
      scene().Destroy(made);
      break;  // told when a batch asks for coins
    }
    // Being inactive is what marks a coin as free for GetTweenList.
    made->SetActive(false);
    AddLandingDrivers(*made);
    coinTweens.emplace_back(coin);
  }
}

// `duration` must be above 0: CoinTween::Update never lands a coin otherwise, so neither the
// credits nor `onComplete` would come.
void CoinTweenPanel::ShowCoins(const sw::Vec3& startPos, sw::Ref<sw::GameObject> targetTrans,
                               int coinAmount, int type, sw::Action onComplete, float duration) {
  const std::vector<CoinTween*>& coins = GetTweenList(kBatchSize);
  const int n = static_cast<int>(coins.size());
  if (n == 0) {
    // No coin to fly (the template is missing): the amount is still credited, at once.
    IncreaseCoin(coinAmount);
    if (onComplete) {
      onComplete();
    }
    return;
  }
  // The shares always add up to the amount. For example, 57 over 10 coins gives nine coins 5 each
  // and coin 0 gets 5 + 7 = 12; 3 over 10 gives coin 0 all 3 and the rest credit 0.
  const int timeCoin = coinAmount / n;
  const int finalCoin = timeCoin + coinAmount % n;
  // The landing callbacks hold the slot's index, not a reference, because the vector may move its
  // entries when another batch makes it grow.
  const size_t batch = FreeBatch();
  _batches[batch] = Batch{n, std::move(onComplete)};
  for (int i = 0; i < n; ++i) {
    // Coin 0 runs slowest, lands last and carries the remainder.
    coins[static_cast<size_t>(i)]->Move(
        i, startPos, GetBezierPosByType(type), targetTrans, CoinTween::kBatchRate,
        sw::Action(this, [this, i, finalCoin, timeCoin,
                          batch] { OnTweenCompleted(i, finalCoin, timeCoin, batch); }),
        duration);
  }
}

void CoinTweenPanel::ShowCoins(const sw::Vec2& anchorPos, sw::Ref<sw::GameObject> targetTrans,
                               int coinAmount, int type, sw::Action onComplete, float duration) {
  ShowCoins(AnchorToWorld(anchorPos), targetTrans, coinAmount, type, std::move(onComplete),
            duration);
}

// Returns the coin in flight, or null when none could be had and the amount was credited at once.
// With kBatchRate as `acce` the coin flies at rate 1, since its index is 0.
CoinTween* CoinTweenPanel::ShowSingleCoin(const sw::Vec3& startPos,
                                          sw::Ref<sw::GameObject> targetTrans, int coinAmount,
                                          int type, float acce, sw::Action onComplete,
                                          float duration) {
  const std::vector<CoinTween*>& coins = GetTweenList(1);
  if (coins.empty()) {
    IncreaseCoin(coinAmount);
    if (onComplete) {
      onComplete();
    }
    return nullptr;
  }
  CoinTween* coin = coins.front();
  coin->Move(0, startPos, GetBezierPosByType(type), targetTrans, acce,
             sw::Action(this,
                        [this, coinAmount, onComplete] {
                          IncreaseCoin(coinAmount);
                          if (onComplete) {
                            onComplete();
                          }
                        }),
             duration);
  return coin;
}

CoinTween* CoinTweenPanel::ShowSingleCoin(const sw::Vec2& anchorPos,
                                          sw::Ref<sw::GameObject> targetTrans, int coinAmount,
                                          int type, float acce, sw::Action onComplete,
                                          float duration) {
  return ShowSingleCoin(AnchorToWorld(anchorPos), targetTrans, coinAmount, type, acce,
                        std::move(onComplete), duration);
}

void CoinTweenPanel::IncreaseCoin(int coin) {
  onReceivedCoin.Invoke(coin);
}

// Hands out up to `count` free coins, idle ones first. The result may be shorter if coins cannot
// be made, and it is a shared list that the next call overwrites.
const std::vector<CoinTween*>& CoinTweenPanel::GetTweenList(int count) {
  _taken.clear();
  for (const sw::Ref<CoinTween>& coin : coinTweens) {
    if (static_cast<int>(_taken.size()) == count) {
      break;
    }
    // A coin under a hidden parent counts as free too; Move resets its drivers, colour and scale.
    if (coin && !coin->gameObject().activeInHierarchy()) {
      _taken.push_back(coin.Get());
    }
  }
  while (static_cast<int>(_taken.size()) < count) {
    if (!coinTweenTemplate || !tweenParentTrans) {
      sw::Log::Error("CoinTweenPanel '" + gameObject().name +
                     "' cannot make coins: no coin template or no Coins child");
      break;
    }
    sw::GameObject* made = scene().Instantiate(*coinTweenTemplate.Get(), tweenParentTrans.Get());
    CoinTween* coin = made->GetComponent<CoinTween>();
    if (coin == nullptr) {
      sw::Log::Error("the coin template '" + coinTweenTemplate.path + "' has no CoinTween");
      scene().Destroy(made);
      break;
    }
    // Unlike in Awake, the new coin is not deactivated, as the callers start it at once with Move.
    AddLandingDrivers(*made);
    coinTweens.emplace_back(coin);
    _taken.push_back(coin);
  }
  return _taken;
}

// The slot stays free until the caller stores a count in it, so it must be filled before the next
// call.
size_t CoinTweenPanel::FreeBatch() {
  for (size_t i = 0; i < _batches.size(); ++i) {
    if (_batches[i].flying == 0) {
      return i;
    }
  }
  _batches.emplace_back();
  return _batches.size() - 1;
}

void CoinTweenPanel::OnTweenCompleted(int index, int finalCoin, int timeCoin, size_t batch) {
  // Credit comes before the count drops and before the slot is looked up: a listener that starts
  // another batch then cannot be given this slot, nor leave a stale reference by growing the
  // vector.
  IncreaseCoin(index != 0 ? timeCoin : finalCoin);
  // NOTE: coin 0 normally lands last, but coins that land in the same frame are stepped in
  // hierarchy order, where coin 0 comes first; counting the landings keeps the callback after
  // the last credit.
  Batch& landing = _batches[batch];
  if (--landing.flying == 0 && landing.returnAction) {
    // Moved out first: the call may start the next batch in this slot.
    sw::Action done = std::move(landing.returnAction);
    landing.returnAction = sw::Action();
    // Nothing may touch `landing` after this call, which can start a batch and move the slots.
    done();
  }
}

sw::Vec3 CoinTweenPanel::GetBezierPosByType(int typeIndex) const {
  const sw::Vec3 base =
      bezierControlPoint ? bezierControlPoint->transform().position() : transform().position();
  // A camera canvas is measured in world units; the others in pixels.
  const float s = canvasRenderMode == sw::RenderMode::ScreenSpaceCamera ? 1.0f : 100.0f;
  // Offsets are in units of `s`: a draw of (3, -1) moves the point by 3 and -1 on a camera canvas,
  // but by 300 and -100 on others. An unlisted type keeps the offset at 0, so its coins share one
  // curve.
  float x = 0.0f;
  float y = 0.0f;
  switch (typeIndex) {
    case 1:
      x = sw::Random::Range(1.5f, -1.5f);
      y = static_cast<float>(DrawBetween(-2, 0));
      break;
    case 2:
      x = static_cast<float>(DrawBetween(3, -3));
      y = static_cast<float>(DrawBetween(-3, 0));
      break;
    case 3:
      x = static_cast<float>(DrawBetween(6, -6));
      y = static_cast<float>(DrawBetween(-3, 3));
      break;
    case 4:
      x = static_cast<float>(DrawBetween(6, -6));
      y = static_cast<float>(DrawBetween(-3, 0));
      break;
    case 5:
      x = static_cast<float>(DrawBetween(7, -6));
      y = static_cast<float>(DrawBetween(-8, 0));
      break;
    default:
      break;
  }
  return base + sw::Vec3(s * x, s * y, 0.0f);
}

// Converts by moving TempRect to the anchored position and reading back where it lands, so the
// result depends on that child's own anchors and parent, and its position is overwritten on each
// call.
sw::Vec3 CoinTweenPanel::AnchorToWorld(const sw::Vec2& anchorPos) {
  if (!tempRect) {
    return transform().position();
  }
  tempRect->SetAnchoredPosition(anchorPos);
  return tempRect->position();
}
