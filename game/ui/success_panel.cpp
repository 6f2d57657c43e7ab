#include "game/ui/success_panel.h"

#include "engine/core/random.h"
#include "engine/core/trace.h"
#include "engine/data/component_fields.h"
#include "engine/input/input.h"
#include "engine/prefs/prefs.h"
#include "game/audio/vibrator_manager.h"
#include "game/framework/level_manager.h"
#include "game/framework/stored_values.h"
#include "game/framework/tag_ids.h"
#include "game/ui/coin_tween_panel.h"

#include <algorithm>

namespace {

const bool kRegistered = [] {
  sw::Fields<SuccessPanel>("SuccessPanel")
      .Field("coinText", &SuccessPanel::coinText)
      .Field("addCoinText", &SuccessPanel::addCoinText)
      .Field("coinTweenPanel", &SuccessPanel::coinTweenPanel)
      .Field("coinEndTransform", &SuccessPanel::coinEndTransform)
      .Field("coinBeginTransform", &SuccessPanel::coinBeginTransform);
  return true;
}();

}  // namespace

void SuccessPanel::Awake() {
  if (coinTweenPanel) {
    coinTweenPanel->onReceivedCoin.AddListener(this, [this](int coin) { OnReceivedCoin(coin); });
  }
  nextBtn = gameObject().GetComponentInChildren<sw::Button>(true);
  if (nextBtn) {
    nextBtn->onClick.AddListener(this, [this] { OnNextBtnClick(); });
  }
}

void SuccessPanel::Update() {
  // On the desktop, Enter presses the next button (it does nothing while it is locked).
  if (sw::Input::GetKeyDown("Return") && nextBtn) {
    nextBtn->Press();
  }
}

void SuccessPanel::Open() {
  PanelBase::Open();
  curCoin = sw::Prefs::GetInt(TagIDs::coinNum, 0);
  addCoin = sw::Random::Range(kMinReward, kRewardLimit);
  if (nextBtn) {
    nextBtn->interactable = true;
  }
  if (addCoinText) {
    addCoinText->text = "+" + std::to_string(addCoin);
  }
  // The counter starts from the old total, which it counts up from as the coins land.
  ShowTotal();
  sw::Trace::Event("reward", {{"amount", addCoin}});
  // The reward is the player's the moment it is shown: stored now, so that quitting or being
  // killed on this screen keeps it. The flight only animates the counter up to it.
  _newTotal = AddSaturated(curCoin, addCoin);
  sw::Prefs::SetInt(TagIDs::coinNum, _newTotal);
}

void SuccessPanel::OnNextBtnClick() {
  if (nextBtn && !nextBtn->interactable) {
    return;
  }
  VibratorManager::Trigger(scene(), 4);
  // Locked until the next Open, so that the flight starts once.
  if (nextBtn) {
    nextBtn->interactable = false;
  }
  if (!coinTweenPanel) {
    OnReceivedCoin(addCoin);
    OnCoinsLanded();
    return;
  }
  const sw::Vec3 start =
      coinBeginTransform ? coinBeginTransform->transform().position() : transform().position();
  coinTweenPanel->ShowCoins(start, coinEndTransform, addCoin, kPathType,
                            sw::Action(this, [this] { OnCoinsLanded(); }), kFlightTime);
}

void SuccessPanel::OnReceivedCoin(int coin) {
  curCoin = std::min(AddSaturated(curCoin, coin), _newTotal);
  ShowTotal();
}

void SuccessPanel::OnCoinsLanded() {
  curCoin = _newTotal;
  ShowTotal();
  sw::Trace::Event("coins", {{"total", curCoin}});
  LevelManager::instance(scene())->InstantiateNewLevel();
  Close();
}

void SuccessPanel::ShowTotal() {
  if (coinText) {
    coinText->text = std::to_string(curCoin);
  }
}
