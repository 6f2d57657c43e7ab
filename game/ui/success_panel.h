#pragma once

#include "engine/core/game_object.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "game/framework/panel_base.h"

class CoinTweenPanel;

// The success screen, shown 3 s after a won match: it draws a reward of 50 to 149 coins, shows
// it as "+" and the amount and stores the new total at once (held at the largest total the store
// keeps). Its next button flies the coins to the counter, which counts up to that total as they
// land; once the last has landed the next level is built and the screen closes. Enter presses
// the button on the desktop.
class SuccessPanel : public PanelBase {
 public:
  static constexpr int kMinReward = 50;
  static constexpr int kRewardLimit = 150;  // excluded
  static constexpr int kPathType = 1;
  static constexpr float kFlightTime = 1.0f;

  void Awake() override;
  void Update() override;
  // Shows the screen with a newly drawn reward and the old total, and stores the new one.
  void Open() override;

  // The next button: the coin flight, once; then the next level is built.
  void OnNextBtnClick();

  sw::Ref<sw::Text> coinText;
  sw::Ref<sw::Text> addCoinText;
  sw::Ref<CoinTweenPanel> coinTweenPanel;
  sw::Ref<sw::GameObject> coinEndTransform;
  sw::Ref<sw::GameObject> coinBeginTransform;
  sw::Ref<sw::Button> nextBtn;
  int addCoin = 0;
  int curCoin = 0;

 private:
  void OnReceivedCoin(int coin);
  void OnCoinsLanded();
  void ShowTotal();

  // The stored total, reward included, that the counter counts up to.
  int _newTotal = 0;
};
