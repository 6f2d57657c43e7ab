/*
 * Teaches the game one hint at a time. Each LateUpdate first picks up the current level's objects
 * and the match state, then either keeps the showing hint until Done says it is over, or shows the
 * first unseen hint that is Due. `_showing` holds Hint::Count while no hint is up. Which hints
 * were seen is a bit mask in the preferences, set as a hint appears, and later hints also read it
 * to wait for earlier lessons.
 */
#include "game/ui/match_hints.h"

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/core/trace.h"
#include "engine/data/component_fields.h"
#include "engine/prefs/prefs.h"
#include "game/characters/drag_ctrl.h"
#include "game/characters/enemy_move.h"
#include "game/characters/player_move.h"
#include "game/economy/camera_pos.h"
#include "game/economy/player_wood_ctrl.h"
#include "game/economy/tower_ctrl.h"
#include "game/economy/tower_manager.h"
#include "game/framework/game_manager.h"
#include "game/framework/game_state_manager.h"
#include "game/framework/level_manager.h"
#include "game/framework/mult_ctrl.h"
#include "game/framework/tag_ids.h"

#include <cmath>

namespace {

const bool kRegistered = [] {
  sw::Fields<MatchHints>("MatchHints")
      .Field("card", &MatchHints::card)
      .Field("text", &MatchHints::text)
      .Field("hand", &MatchHints::hand);
  return true;
}();

// Which hint goes first when several are due: the moment that passes soonest.
constexpr MatchHints::Hint kOrder[] = {MatchHints::Hint::Aim,   MatchHints::Hint::Takeover,
                                       MatchHints::Hint::Knock, MatchHints::Hint::Gate,
                                       MatchHints::Hint::Move,  MatchHints::Hint::Trees,
                                       MatchHints::Hint::Tower};

constexpr float kHandSwing = 150.0f;  // UI units either side
constexpr double kHandPeriod = 1.6;   // seconds for a swing there and back
constexpr double kSettle = 0.4;       // a moment after the match starts before the first hint

// A hint's enum value is its place in the saved mask (value 2 gives 4), so reordering the enum
// would change what already saved masks mean.
int Bit(MatchHints::Hint hint) {
  return 1 << static_cast<int>(hint);
}

bool SeenIn(int seen, MatchHints::Hint hint) {
  return (seen & Bit(hint)) != 0;
}

// Distance on the ground, height ignored: an offset of (3, 9, 4) gives 5.
float Flat(const sw::Vec3& a, const sw::Vec3& b) {
  const sw::Vec3 d = a - b;
  return std::sqrt(d.x * d.x + d.z * d.z);
}

void SetShown(sw::GameObject& object, bool shown) {
  if (object.activeSelf() != shown) {
    object.SetActive(shown);
  }
}

}  // namespace

const char* MatchHints::Id(Hint hint) {
  switch (hint) {
    case Hint::Move:
      return "move";
    case Hint::Trees:
      return "trees";
    case Hint::Tower:
      return "tower";
    case Hint::Gate:
      return "gate";
    case Hint::Knock:
      return "knock";
    case Hint::Takeover:
      return "takeover";
    case Hint::Aim:
      return "aim";
    case Hint::Count:
      break;
  }
  return "";
}

const char* MatchHints::Words(Hint hint) {
  switch (hint) {
    case Hint::Move:
      return "Drag anywhere to move";
    case Hint::Trees:
      return "The blue trees are yours:\nwalk up to one to chop it";
    case Hint::Tower:
      return "Bring the wood to a tower:\nstand on the pad in front of it";
    case Hint::Gate:
      return "Run through a gate\nto multiply your stack";
    case Hint::Knock:
      return "A bigger stack knocks\na smaller one down";
    case Hint::Takeover:
      return "A rival took your tower over!\nBring wood to win it back";
    case Hint::Aim:
      return "Drag to aim, release to shoot";
    case Hint::Count:
      break;
  }
  return "";
}

bool MatchHints::Seen(Hint hint) {
  return SeenIn(sw::Prefs::GetInt(TagIDs::hintsSeen, 0), hint);
}

void MatchHints::Start() {
  if (sw::RectTransform* h = hand.Get()) {
    // Kept before the hand first swings, since MoveHand offsets from this point and not from where
    // the hand is.
    _handHome = h->anchoredPosition;
  }
  Hide();
}

// Searches the level only when the level object has changed, so the call is cheap on other frames.
void MatchHints::FindLevel() {
  LevelManager* levels = LevelManager::instance(scene());
  sw::GameObject* level = levels != nullptr ? levels->currentLevel() : nullptr;
  if (level == _level.Get()) {
    return;
  }
  _level = level;
  // Emptied before the search: a level that lacks one of these leaves a null reference, which Due
  // and Done test for, and not one from the level before.
  _player = sw::Ref<MoveCtrl>();
  _playerWood = sw::Ref<PlayerWoodCtrl>();
  _drag = sw::Ref<DragCtrl>();
  _towers = sw::Ref<TowerManager>();
  // Negative means this level's match has not begun; LateUpdate puts in the time once it sees the
  // match running.
  _matchStart = -1.0;
  if (level == nullptr) {
    return;
  }
  _rivalWood.clear();
  _towers = level->GetComponentInChildren<TowerManager>();
  for (const EnemyMove* rival : level->GetComponentsInChildren<EnemyMove>()) {
    if (PlayerWoodCtrl* wood = rival->gameObject().GetComponentInChildren<PlayerWoodCtrl>(true)) {
      _rivalWood.emplace_back(wood);
    }
  }
  if (PlayerMove* player = level->GetComponentInChildren<PlayerMove>()) {
    _player = player;
    _playerWood = player->gameObject().GetComponentInChildren<PlayerWoodCtrl>(true);
    _drag = player->gameObject().GetComponent<DragCtrl>();
  }
  // The finale's rig sits on the main camera and not inside the level.
  if (GameManager* game = GameManager::instance(scene()); game != nullptr && game->mainCamera) {
    _finale = game->mainCamera->gameObject().GetComponent<CameraPos>();
  }
}

// Done asks through this one; LateUpdate passes in the mask it has already read, so the
// preferences are not read again for every hint.
bool MatchHints::Due(Hint hint) const {
  return Due(hint, sw::Prefs::GetInt(TagIDs::hintsSeen, 0));
}

bool MatchHints::Due(Hint hint, int seen) const {
  const PlayerWoodCtrl* wood = _playerWood.Get();
  const MoveCtrl* player = _player.Get();
  // Answered before the `_playing` test below, which would always refuse it: aiming happens in the
  // end state.
  if (hint == Hint::Aim) {
    const CameraPos* finale = _finale.Get();
    return _ending && finale != nullptr && finale->IsAiming() && finale->ShotCount() == 0;
  }
  // With a match that starts at 10.0 s, no hint is due before 10.4 s.
  if (!_playing || player == nullptr || wood == nullptr ||
      sw::Time::timeAsDouble() - _matchStart < kSettle) {
    return false;
  }
  const int carried = wood->WoodNum();
  const sw::Vec3 at = player->transform().position();
  switch (hint) {
    case Hint::Move:
      return true;
    case Hint::Trees:
      // The first lessons form a chain: Trees waits for Move to have been shown, Tower for Trees.
      return SeenIn(seen, Hint::Move) && carried == 0;
    case Hint::Tower:
      return SeenIn(seen, Hint::Trees) && carried >= 3;
    case Hint::Gate:
      // The moments of the race wait for the first steps to be taught.
      if (carried == 0 || !SeenIn(seen, Hint::Trees)) {
        return false;
      }
      if (const GameManager* game = GameManager::instance(scene())) {
        for (const sw::Ref<MultCtrl>& gate : game->showMultCtrls) {
          if (gate && gate->gameObject().activeInHierarchy() &&
              Flat(gate->transform().position(), at) < kGateNear) {
            return true;
          }
        }
      }
      return false;
    case Hint::Knock:
      if (carried < kKnockStack || !SeenIn(seen, Hint::Trees)) {
        return false;
      }
      for (const sw::Ref<PlayerWoodCtrl>& theirs : _rivalWood) {
        // Strictly smaller: a rival with an equal stack does not call for the hint.
        if (theirs && theirs->WoodNum() < carried &&
            Flat(theirs->transform().position(), at) < kRivalNear) {
          return true;
        }
      }
      return false;
    case Hint::Takeover:
      if (const TowerManager* manager = _towers.Get()) {
        for (const sw::Ref<TowerCtrl>& ref : manager->Towers()) {
          const TowerCtrl* tower = ref.Get();
          // For a player with id 1, a tower last held by 2 goes on to the block check, and one
          // block in state 1 is enough; towers with a last id of 0 or 1 are passed over.
          if (tower == nullptr || tower->LastPlayerId() == 0 ||
              tower->LastPlayerId() == player->id) {
            continue;
          }
          for (int b = 0; b < tower->BlockCount(); ++b) {
            if (tower->BlockState(b) == player->id) {
              return true;  // our blocks stand in another colour's tower
            }
          }
        }
      }
      return false;
    case Hint::Aim:
    case Hint::Count:
      break;
  }
  return false;
}

bool MatchHints::Done(Hint hint) const {
  const double shown = sw::Time::timeAsDouble() - _shownAt;
  // Checked before the least showing time, so the first shot, or the end of aiming, takes the hint
  // away at once.
  if (hint == Hint::Aim) {
    const CameraPos* finale = _finale.Get();
    return finale == nullptr || !finale->IsAiming() || finale->ShotCount() > 0;
  }
  if (!_playing || !_player || !_playerWood) {
    return true;  // the match is over: its hints go with it
  }
  // A hint obeyed early still stays up for kLeast, long enough to be read.
  if (shown < kLeast) {
    return false;
  }
  const int carried = _playerWood->WoodNum();
  switch (hint) {
    case Hint::Move:
      return _drag && _drag->dragging();
    case Hint::Trees:
      return carried > 0;
    case Hint::Tower:
      // An empty stack ends the hint however the wood went; otherwise a tower the player holds
      // with some fill does.
      if (carried == 0) {
        return true;
      }
      if (const TowerManager* manager = _towers.Get()) {
        for (const sw::Ref<TowerCtrl>& tower : manager->Towers()) {
          if (tower && tower->LastPlayerId() == _player->id && tower->OwnerFill() > 0) {
            return true;
          }
        }
      }
      return false;
    case Hint::Gate:
    case Hint::Knock:
      // Goes at the time limit, or sooner if the chance has passed, such as the player leaving the
      // gate. Show has already marked this hint as seen, which does not matter here: Due never
      // tests a hint's own bit.
      return shown >= kMost || !Due(hint);
    case Hint::Takeover:
      return shown >= kMost;
    case Hint::Aim:
    case Hint::Count:
      break;
  }
  return true;
}

void MatchHints::LateUpdate() {
  // Must come first: a new level resets `_matchStart`, which is set again below, and Due and Done
  // read the references found here.
  FindLevel();
  // Nothing below changes the state.
  const IState* state = GameStateManager::gameState(scene()).CurrentState();
  _playing = state != nullptr && state->Name() == "StartGameState";
  _ending = state != nullptr && !_playing && state->Name() == "EndGameState";
  if (_matchStart < 0.0 && _playing) {
    _matchStart = sw::Time::timeAsDouble();
  }
  if (_showing != Hint::Count) {
    if (Done(_showing)) {
      // No return after this, so the next due hint can appear in the same frame.
      Hide();
    } else {
      MoveHand();
      // A showing hint is not interrupted, even by one earlier in kOrder.
      return;
    }
  }
  // Every hint seen: nothing to look for. Nothing below changes the settings before a hint shows.
  const int seen = sw::Prefs::GetInt(TagIDs::hintsSeen, 0);
  // The mask has one low bit per hint, 127 for seven; higher bits in the saved value are ignored.
  if ((seen & ((1 << kHintCount) - 1)) == (1 << kHintCount) - 1) {
    return;
  }
  for (const Hint hint : kOrder) {
    if (!SeenIn(seen, hint) && Due(hint, seen)) {
      Show(hint);
      return;
    }
  }
}

void MatchHints::Show(Hint hint) {
  _showing = hint;
  _shownAt = sw::Time::timeAsDouble();
  // Saved on showing and not on completion, so a hint cut short by the end of the match does not
  // come back. The new bit joins the old ones: 3 with 4 gives 7.
  sw::Prefs::SetInt(TagIDs::hintsSeen, sw::Prefs::GetInt(TagIDs::hintsSeen, 0) | Bit(hint));
  sw::Trace::Event("hint", {{"id", Id(hint)}});
  if (sw::Text* label = text.Get()) {
    label->text = Words(hint);
  }
  if (sw::RectTransform* plate = card.Get()) {
    SetShown(plate->gameObject(), true);
  }
  if (sw::RectTransform* h = hand.Get()) {
    SetShown(h->gameObject(), hint == Hint::Move);
  }
  // Puts the hand at its home point at once, as the swing is 0 when the hint starts; otherwise it
  // could appear where an earlier swing left it.
  MoveHand();
}

void MatchHints::Hide() {
  _showing = Hint::Count;
  if (sw::RectTransform* plate = card.Get()) {
    SetShown(plate->gameObject(), false);
  }
  if (sw::RectTransform* h = hand.Get()) {
    SetShown(h->gameObject(), false);
  }
}

void MatchHints::MoveHand() {
  sw::RectTransform* h = hand.Get();
  if (h == nullptr || _showing != Hint::Move) {
    return;
  }
  // The hand drags from side to side, as a thumb does on the joystick.
  const double phase = (sw::Time::timeAsDouble() - _shownAt) / kHandPeriod;
  // At 0.4 s the phase is 0.25 and the hand is 150 units to one side; at 0.8 s it is back home,
  // and at 1.2 s 150 units to the other.
  const float swing = static_cast<float>(std::sin(phase * 2.0 * 3.14159265358979));
  h->SetAnchoredPosition(_handHome + sw::Vec2(swing * kHandSwing, 0.0f));
}
