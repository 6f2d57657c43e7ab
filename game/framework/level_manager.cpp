#include "game/framework/level_manager.h"

#include "engine/core/scene.h"
#include "engine/core/trace.h"
#include "engine/data/component_fields.h"
#include "engine/prefs/prefs.h"
#include "engine/tween/tweens.h"
#include "game/economy/camera_pos.h"
#include "game/economy/wood_pool.h"
#include "game/framework/delay_to_invoke.h"
#include "game/framework/game_manager.h"
#include "game/framework/game_state_manager.h"
#include "game/framework/match_view.h"
#include "game/framework/stored_values.h"
#include "game/framework/tag_ids.h"
#include "game/framework/ui_manager_base.h"
#include "game/ui/fail_panel.h"
#include "game/ui/start_panel.h"
#include "game/ui/success_panel.h"

namespace {

const bool kRegistered = [] {
  sw::Fields<LevelManager>("LevelManager", LevelManager::kExecutionOrder)
      .Field("levelParent", &LevelManager::levelParent)
      .Field("levelList", &LevelManager::levelList)
      .Field("cameraPos", &LevelManager::cameraPos)
      .Field("confetti", &LevelManager::confetti)
      .Field("emojiCry", &LevelManager::emojiCry);
  sw::Fields<LevelSet>("LevelSet").Field("materials", &LevelSet::materials);
  return true;
}();

}  // namespace

void LevelManager::OnEnable() {
  if (_firstEnabled) {
    return;
  }
  scene().System<MatchBoard>().levels.Add(*this);
  _firstEnabled = true;
  InstantiateNewLevel();
}

void LevelManager::InstantiateNewLevel() {
  RecoverFinaleCamera();
  GameStateManager::GotoState<CreateLevelState>(scene());
  DestroyCurrentLevel();
  SetCurrentLevel();
  // The pools are filled with the level, so that its play makes nothing.
  if (WoodPool* pool = WoodPool::Existing(scene())) {
    pool->Fill(pool->prefill);
    // A stack knocked down drops its pieces onto the level's root: room for as many as the
    // pool holds.
    if (sw::GameObject* level = currentLevel()) {
      level->ReserveChildren(static_cast<size_t>(level->childCount() + pool->IdleCount()));
    }
  }
  // The tweens too: a match runs up to a couple of hundred at once (the reward's coins each
  // fly, scale and fade; wood flies onto the stacks).
  scene().System<sw::TweenSystem>().Reserve(kTweenRoom);
  // So are the effects of the result, which wait switched off until the match ends.
  for (sw::ParticleSystem* effect : {confetti.Get(), emojiCry.Get()}) {
    if (effect != nullptr) {
      effect->Prepare();
    }
  }
  sw::Trace::Event(
      "level", {{"index", CurLevelNum()}, {"number", sw::Prefs::GetInt(TagIDs::savedLevelNum, 0)}});
  UIManagerBase::OpenPanel<StartPanel>(scene());
}

void LevelManager::LevelCompleted() {
  SetCurLevelNum(AddSaturated(sw::Prefs::GetInt(TagIDs::savedLevelNum, 0), 1));
  GameStateManager::GotoState<SuccessState>(scene());
  sw::Trace::Event("result", {{"won", true}});
  PlayEffect(confetti.Get());
  StartRoutine(DelayToInvoke::DelayToInvokeDo(
      [this] { UIManagerBase::OpenPanel<SuccessPanel>(scene()); }, kResultScreenDelay));
}

void LevelManager::LevelFailed() {
  GameStateManager::GotoState<FailState>(scene());
  sw::Trace::Event("result", {{"won", false}});
  PlayEffect(emojiCry.Get());
  StartRoutine(DelayToInvoke::DelayToInvokeDo(
      [this] { UIManagerBase::OpenPanel<FailPanel>(scene()); }, kResultScreenDelay));
}

void LevelManager::RecoverFinaleCamera() {
  sw::GameObject* holder = cameraPos.Get();
  if (holder == nullptr && GameManager::instance(scene())->mainCamera) {
    holder = &GameManager::instance(scene())->mainCamera->gameObject();
  }
  if (CameraPos* finale = holder != nullptr ? holder->GetComponent<CameraPos>() : nullptr) {
    finale->RecoverPos();
  }
}

void LevelManager::PlayEffect(sw::ParticleSystem* effect) {
  if (effect == nullptr) {
    return;
  }
  // An effect that plays on activation would otherwise throw its burst twice the first time.
  const bool playsOnActivation = !effect->gameObject().activeInHierarchy() && effect->playOnAwake;
  effect->gameObject().SetActive(true);
  if (!playsOnActivation || !effect->isActiveAndEnabled()) {
    effect->Play();
  }
}
