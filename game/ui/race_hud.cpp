/*
 * Shows the player's stack count and the tower badges over the 3D scene. Each LateUpdate first
 * brings the level's player and towers up to date, then decides from the game state and the
 * camera's parent whether the race shows, and either hides the labels or places them in the free
 * area. Placing projects a world point to UI units, makes a box there, lets the label layout move
 * the box and only then writes the position. A badge, its box and its cached parts share one index
 * with the tower they stand for.
 */
#include "game/ui/race_hud.h"

#include "engine/core/game_object.h"
#include "engine/data/component_fields.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "game/characters/move_ctrl.h"
#include "game/characters/player_move.h"
#include "game/economy/camera_pos.h"
#include "game/economy/player_wood_ctrl.h"
#include "game/economy/tower_ctrl.h"
#include "game/economy/tower_manager.h"
#include "game/framework/game_manager.h"
#include "game/framework/game_state_manager.h"
#include "game/framework/level_manager.h"
#include "game/ui/game_panel.h"
#include "game/ui/pos_change.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

const bool kRegistered = [] {
  sw::Fields<RaceHud>("RaceHud")
      .Field("carriedText", &RaceHud::carriedText)
      .Field("towerBadges", &RaceHud::towerBadges)
      .Field("topBar", &RaceHud::topBar);
  return true;
}();

constexpr float kBadgeGap = 10.0f;
// The height a name label's letters take (its rectangle is taller).
constexpr float kNameHeight = 48.0f;
// Over the flag's tip, in world units, so that the badge does not cover the flag.
constexpr float kBadgeLift = 0.9f;
const sw::Color kUnowned{0.85f, 0.85f, 0.85f, 1.0f};

bool InState(sw::Scene& scene, const char* name) {
  IState* state = GameStateManager::gameState(scene).CurrentState();
  return state != nullptr && state->Name() == name;
}

sw::Color OwnerColour(const GameManager* game, int owner) {
  // Owner ids index the materials directly and 0 means no owner: with four materials, owners 1 to
  // 3 get a colour, while 0, 4 and an empty slot get the grey.
  if (owner <= 0 || game == nullptr || owner >= static_cast<int>(game->materials.size()) ||
      !game->materials[static_cast<size_t>(owner)]) {
    return kUnowned;
  }
  sw::Color c = game->materials[static_cast<size_t>(owner)]->color;
  // The material may be see-through; the count and the bar must not be.
  c.a = 1.0f;
  return c;
}

void SetShown(sw::GameObject& object, bool shown) {
  if (object.activeSelf() != shown) {
    object.SetActive(shown);
  }
}

}  // namespace

void RaceHud::FreeArea(sw::Vec2& areaMin, sw::Vec2& areaMax) const {
  if (const sw::RectTransform* panel = gameObject().GetComponent<sw::RectTransform>()) {
    ::FreeArea(*panel, topBar.Get(), kEdgeMargin, areaMin, areaMax);
  } else {
    areaMin = sw::Vec2(-1e6f);
    areaMax = sw::Vec2(1e6f);
  }
}

void RaceHud::FindLevel() {
  LevelManager* levels = LevelManager::instance(scene());
  sw::GameObject* level = levels != nullptr ? levels->currentLevel() : nullptr;
  // Also true when both are null. The towers are read only when the level changes, so one that
  // joins the manager later gets no badge until the next level.
  if (level == _level.Get()) {
    return;
  }
  _level = level;
  _player = sw::Ref<MoveCtrl>();
  _playerWood = sw::Ref<PlayerWoodCtrl>();
  _towers.clear();
  if (level == nullptr) {
    return;
  }
  if (PlayerMove* player = level->GetComponentInChildren<PlayerMove>()) {
    _player = player;
    // Searched under the player's own object, since rivals in the level carry a PlayerWoodCtrl
    // too.
    _playerWood = player->gameObject().GetComponentInChildren<PlayerWoodCtrl>(true);
  }
  if (TowerManager* manager = level->GetComponentInChildren<TowerManager>()) {
    for (const sw::Ref<TowerCtrl>& tower : manager->Towers()) {
      // Empty entries are skipped and the rest close up: if the second of three is empty, the
      // third tower takes the second badge. The limit matches the fixed size of _boxes and _parts,
      // which are indexed by the same number.
      if (tower && static_cast<int>(_towers.size()) < kMaxTowers) {
        _towers.push_back(tower);
      }
    }
  }
}

void RaceHud::HideAll() {
  if (sw::Text* text = carriedText.Get()) {
    SetShown(text->gameObject(), false);
  }
  // Covers badges past kMaxTowers too, which PlaceBadges never reaches.
  for (const sw::Ref<sw::RectTransform>& badge : towerBadges) {
    if (badge) {
      SetShown(badge->gameObject(), false);
    }
  }
}

void RaceHud::LateUpdate() {
  FindLevel();
  // The race shows while it is run, and while the full tower bursts and its winner climbs; the
  // finale's view and the screens before and after have no use for it.
  const bool playing = InState(scene(), "StartGameState");
  bool onFinale = false;
  if (GameManager* game = GameManager::instance(scene()); game != nullptr && game->mainCamera) {
    const CameraPos* finale = game->mainCamera->gameObject().GetComponent<CameraPos>();
    const sw::Transform* holder = game->mainCamera->transform().parent();
    // On the finale once the camera hangs directly under the finale's camera parent. If a link is
    // missing this stays false, and the badges show through the end state.
    onFinale = finale != nullptr && holder != nullptr && finale->CameraParent() != nullptr &&
               holder == &finale->CameraParent()->transform();
  }
  // While playing, the camera's place does not matter; in the end state the badges stay until the
  // camera reaches the finale. The count is gone by then, as PlaceCarried gets playing as false.
  if (!_level || (!playing && !(InState(scene(), "EndGameState") && !onFinale))) {
    HideAll();
    return;
  }
  // The same for the count and the badges: nothing they move is the panel or its top bar.
  sw::Vec2 areaMin;
  sw::Vec2 areaMax;
  FreeArea(areaMin, areaMax);
  PlaceCarried(playing, areaMin, areaMax);
  PlaceBadges(areaMin, areaMax);
}

void RaceHud::PlaceCarried(bool playing, const sw::Vec2& areaMin, const sw::Vec2& areaMax) {
  sw::Text* text = carriedText.Get();
  if (text == nullptr) {
    return;
  }
  const PlayerWoodCtrl* wood = _playerWood.Get();
  const int count = wood != nullptr ? wood->WoodNum() : 0;
  // A missing wood controller counts as 0, so past the return below wood is never null.
  const bool shown = playing && count > 0;
  SetShown(text->gameObject(), shown);
  if (!shown) {
    return;
  }
  const std::string label = std::to_string(count);
  if (text->text != label) {
    text->text = label;
  }
  if (sw::RectTransform* rect = text->gameObject().GetComponent<sw::RectTransform>()) {
    LabelBox box{PosChange::WorldToUguiInRect(wood->TopPoint()), rect->size(), true};
    // Over the stack, and over the player's name when the name stands higher.
    if (const GamePanel* panel = gameObject().GetComponent<GamePanel>();
        panel != nullptr && !panel->nameTexts.empty() && panel->nameTexts[0] &&
        panel->nameTexts[0]->gameObject().activeSelf()) {
      if (const sw::RectTransform* name =
              panel->nameTexts[0]->gameObject().GetComponent<sw::RectTransform>()) {
        // The centre at which the count's lower edge meets the top of the name's letters: a name
        // at y = 100 and a count 60 high give 100 + 0.5 * (48 + 60) = 154, and 154 - 30 = 100 +
        // 24.
        const float above = name->anchoredPosition.y + 0.5f * (kNameHeight + box.size.y);
        // Only a name close by sideways matters: for a count 80 wide, less than 40 + 120 = 160
        // units away. The count is only ever raised, never lowered.
        if (std::abs(name->anchoredPosition.x - box.centre.x) < 0.5f * box.size.x + 120.0f) {
          box.centre.y = std::max(box.centre.y, above);
        }
      }
    }
    // With a single label there is nothing to keep apart, so this only serves to hold it in the
    // free area.
    LayOutLabels(std::span<LabelBox>(&box, 1), areaMin, areaMax, 1, 0.0f);
    rect->SetAnchoredPosition(box.centre);
  }
}

RaceHud::BadgeParts& RaceHud::PartsOf(size_t index, sw::GameObject& badge) {
  BadgeParts& parts = _parts[index];
  if (parts.of.Get() == &badge) {
    return parts;
  }
  // Another badge object starts afresh: the old references go, and the counts return to -1, which
  // forces its label to be written. A part not found now stays empty and is not searched for again
  // while the badge is the same, so users of the parts test each one.
  parts = BadgeParts{};
  parts.of = &badge;
  if (sw::GameObject* countObject = badge.Find("Plate/Count")) {
    parts.count = countObject->GetComponent<sw::Text>();
  }
  if (sw::GameObject* fill = badge.Find("Plate/Bar/Fill")) {
    parts.fill = fill;
    parts.fillRect = fill->GetComponent<sw::RectTransform>();
    if (fill->transform().parent() != nullptr) {
      parts.bar = fill->transform().parent()->gameObject().GetComponent<sw::RectTransform>();
    }
    parts.fillImage = fill->GetComponent<sw::Image>();
  }
  parts.mark = badge.Find("Mark");
  return parts;
}

void RaceHud::PlaceBadges(const sw::Vec2& areaMin, const sw::Vec2& areaMax) {
  sw::Camera* camera = PosChange::ScenceCamera();
  const int playerId = _player ? _player->id : 1;
  const GameManager* game = GameManager::instance(scene());
  const sw::Vec2 uiSize = PosChange::UISize();
  const size_t count = std::min(towerBadges.size(), static_cast<size_t>(kMaxTowers));
  // The size of the badges' parent as worked out for the one before: nothing here changes a
  // rectangle above a badge (only the width of its bar's fill).
  LabelSizes sizes;
  for (size_t i = 0; i < count; ++i) {
    LabelBox& box = _boxes[i];
    // The boxes outlive the frame, so this must be cleared before the skips below; otherwise a
    // hidden badge would still be positioned from its old box.
    box.shown = false;
    sw::RectTransform* badge = towerBadges[i].Get();
    const TowerCtrl* tower = i < _towers.size() ? _towers[i].Get() : nullptr;
    if (badge == nullptr) {
      continue;
    }
    if (tower == nullptr || camera == nullptr) {
      SetShown(badge->gameObject(), false);
      continue;
    }
    SetShown(badge->gameObject(), true);
    box.shown = true;
    box.size = sizes.SizeOf(*badge);
    const sw::Vec3 top = tower->TopPoint() + sw::Vec3(0.0f, kBadgeLift, 0.0f);
    sw::Vec3 screen = camera->WorldToScreenPoint(top);
    if (screen.z <= 0.0f) {
      // Behind the camera: the badge goes to the top edge, above the tower's foot.
      screen = camera->WorldToScreenPoint(tower->transform().position());
      screen.y = 1e6f;
    }
    // Raised by half its height, so that the badge stands on the point: at y = 200 a badge 80 high
    // is centred at 240.
    box.centre = PosChange::ScreenToUguiInRect(screen, uiSize) + sw::Vec2(0.0f, 0.5f * box.size.y);

    const int owner = tower->LastPlayerId();
    const int filled = tower->OwnerFill();
    const sw::Color colour = OwnerColour(game, owner);
    BadgeParts& parts = PartsOf(i, badge->gameObject());
    if (sw::Text* text = parts.count.Get()) {
      if (filled != parts.filled || tower->BlockCount() != parts.blocks) {
        const std::string label =
            std::to_string(filled) + "/" + std::to_string(tower->BlockCount());
        if (text->text != label) {
          text->text = label;
        }
        parts.filled = filled;
        parts.blocks = tower->BlockCount();
      }
      // Set outside the check above, because a tower can change owner while its numbers stay the
      // same.
      text->color = colour;
    }
    if (parts.fill) {
      if (sw::RectTransform* fillRect = parts.fillRect.Get()) {
        const sw::RectTransform* bar = parts.bar.Get();
        const sw::Vec2 barSize = bar != nullptr ? bar->SizeUnder(*badge, box.size) : sw::Vec2(0.0f);
        const float full = bar != nullptr ? barSize.x : box.size.x;
        // With 6 of 24 blocks the share is 0.25, so a bar 200 wide gets a fill of 50. A tower
        // without blocks gives an empty bar instead of a division by zero.
        const float share = tower->BlockCount() > 0 ? static_cast<float>(filled) /
                                                          static_cast<float>(tower->BlockCount())
                                                    : 0.0f;
        // The bar is the fill's parent: its size is the one just worked out.
        if (bar != nullptr && fillRect->parentRect() == bar) {
          fillRect->SetSizeWithCurrentAnchors(0, full * share, barSize);
        } else {
          fillRect->SetSizeWithCurrentAnchors(0, full * share);
        }
      }
      if (sw::Image* image = parts.fillImage.Get()) {
        image->color = colour;
      }
    }
    if (sw::GameObject* mark = parts.mark.Get()) {
      // The test against 0 keeps an unowned tower unmarked even if the player's id were 0.
      SetShown(*mark, owner == playerId && owner != 0);
    }
  }
  // Laid out together after the loop, since where one badge may go depends on the others' boxes.
  LayOutLabels(std::span<LabelBox>(_boxes.data(), count), areaMin, areaMax, 0, kBadgeGap,
               _badgeLayout);
  sw::RectLayoutBatch batch;
  for (size_t i = 0; i < count; ++i) {
    if (sw::RectTransform* badge = towerBadges[i].Get(); badge != nullptr && _boxes[i].shown) {
      batch.SetAnchoredPosition(*badge, _boxes[i].centre);
    }
  }
}
