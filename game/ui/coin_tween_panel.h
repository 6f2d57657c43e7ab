#pragma once

#include "engine/core/action.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/data/template_ref.h"
#include "engine/math/math.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_event.h"

#include <memory>
#include <vector>

class CoinTween;

// The coin flight: a batch of coins flies from a start point to a coin counter along curved
// paths. All start together and land one after another, coin 0 (the slowest) last; each credits
// its part of the amount through onReceivedCoin as it lands, and the batch's callback runs once
// every coin of the batch has landed, after the whole amount has been credited, even when a
// long frame lands several coins at once.
//
// Coins are pooled: made from the template the first time more are needed than are free, kept
// under the child "Coins" and reused once they have faded out; the pool only grows. The curves
// bend around the child "BezierControlPoint", and anchored positions are turned into world
// points through the child "TempRect".
class CoinTweenPanel : public sw::Component {
 public:
  // Coins of one batch.
  static constexpr int kBatchSize = 20;
  // Batches that can be in the air at once before the panel makes room for more.
  static constexpr size_t kBatchSlots = 4;

  void Awake() override;

  // A batch from a world point to `targetTrans`, crediting `coinAmount` in all, along curves of
  // path type `type` (1 to 5; any other value bends around the control point itself).
  void ShowCoins(const sw::Vec3& startPos, sw::Ref<sw::GameObject> targetTrans, int coinAmount,
                 int type, sw::Action onComplete, float duration);
  // The same from an anchored position in the "TempRect" frame.
  void ShowCoins(const sw::Vec2& anchorPos, sw::Ref<sw::GameObject> targetTrans, int coinAmount,
                 int type, sw::Action onComplete, float duration);
  // One coin that credits `coinAmount` as it lands; `acce` is its rate (-1: the batch rate of
  // index 0).
  CoinTween* ShowSingleCoin(const sw::Vec3& startPos, sw::Ref<sw::GameObject> targetTrans,
                            int coinAmount, int type, float acce, sw::Action onComplete,
                            float duration);
  CoinTween* ShowSingleCoin(const sw::Vec2& anchorPos, sw::Ref<sw::GameObject> targetTrans,
                            int coinAmount, int type, float acce, sw::Action onComplete,
                            float duration);

  sw::TemplateRef coinTweenTemplate;
  sw::Ref<sw::GameObject> tweenParentTrans;
  std::vector<sw::Ref<CoinTween>> coinTweens;
  sw::Ref<sw::RectTransform> tempRect;
  sw::RenderMode canvasRenderMode = sw::RenderMode::ScreenSpaceOverlay;
  sw::Ref<sw::GameObject> bezierControlPoint;
  // Called with the amount each arriving coin credits.
  sw::UIEvent<int> onReceivedCoin;

 private:
  void IncreaseCoin(int coin);
  // `count` coins: free ones of the pool first, then new ones. Valid until the next call.
  const std::vector<CoinTween*>& GetTweenList(int count);
  // The coins of one batch still in the air, and what to call when none is left.
  struct Batch {
    int flying = 0;
    sw::Action returnAction;
  };
  void OnTweenCompleted(int index, int finalCoin, int timeCoin, size_t batch);
  // A slot for a new batch: one whose coins have all landed, else a new one.
  size_t FreeBatch();
  sw::Vec3 GetBezierPosByType(int typeIndex) const;
  sw::Vec3 AnchorToWorld(const sw::Vec2& anchorPos);

  std::vector<CoinTween*> _taken;
  // Batches in the air and finished ones kept for reuse; a coin's callback names its slot.
  std::vector<Batch> _batches;
};
