#include "game/ui/game_panel.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/data/component_fields.h"
#include "engine/prefs/prefs.h"
#include "engine/render/camera.h"
#include "game/economy/camera_pos.h"
#include "game/framework/game_state_manager.h"
#include "game/framework/tag_ids.h"
#include "game/ui/pos_change.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace {

const bool kRegistered = [] {
  sw::Fields<GamePanel>("GamePanel")
      .Field("nameTexts", &GamePanel::nameTexts)
      .Field("sightRect", &GamePanel::sightRect)
      .Field("levelNumText", &GamePanel::levelNumText)
      .Field("coinNumText", &GamePanel::coinNumText)
      .Field("topBar", &GamePanel::topBar);
  return true;
}();

constexpr float kLabelMargin = 12.0f;  // UI units kept free along the screen's edges
constexpr float kLabelGap = 4.0f;

}  // namespace

GamePanel::GamePanel()
    : _nameList{"Linnea",  "Kristen", "Natalie", "Reese", "Ahern",     "Bartholomew",
                "Cameron", "Claude",  "Douglas", "Fidel", "Hamiltion", "Jason"} {}

void GamePanel::Awake() {
  GameStateManager::GetState<CreateLevelState>(scene())->AddEnterAction(
      StateEvent(this, &GamePanel::LoadGameData));
  _nameLen = static_cast<int>(_nameList.size());
  _nameRect.clear();
  for (const sw::Ref<sw::Text>& label : nameTexts) {
    _nameRect.emplace_back(label ? label->gameObject().GetComponent<sw::RectTransform>() : nullptr);
  }
  _nameBoxes.assign(_nameRect.size(), LabelBox{});
}

void GamePanel::LateUpdate() {
  const sw::RectTransform* panel = gameObject().GetComponent<sw::RectTransform>();
  if (panel == nullptr) {
    return;
  }
  IState* state = GameStateManager::gameState(scene()).CurrentState();
  const bool over =
      state != nullptr && state->Name() != "CreateLevelState" && state->Name() != "StartGameState";
  // In the finale the camera looks from the tower top at the targets: the names below have
  // nothing to do with it.
  bool finale = false;
  if (const sw::Camera* camera = PosChange::ScenceCamera()) {
    const CameraPos* rig = camera->gameObject().GetComponent<CameraPos>();
    finale = rig != nullptr && rig->CameraParent() != nullptr &&
             camera->transform().parent() == &rig->CameraParent()->transform();
  }
  // The labels share their parent: its size is worked out once (nothing here changes it).
  LabelSizes sizes;
  for (size_t i = 0; i < _nameRect.size(); ++i) {
    sw::RectTransform* rect = _nameRect[i].Get();
    LabelBox& box = _nameBoxes[i];
    if (rect == nullptr) {
      box.shown = false;
      continue;
    }
    // The player's own name has no place in the finale and the result screens.
    const bool shown = box.shown && !(i == 0 && over) && !finale;
    if (rect->gameObject().activeSelf() != shown) {
      rect->gameObject().SetActive(shown);
    }
    box.size = sizes.SizeOf(*rect);
    if (const sw::Text* text = nameTexts[i].Get(); text != nullptr && !text->text.empty()) {
      // The label's rectangle is wide for long names; a short one takes only what its glyphs
      // cover (as last drawn), or else what its letters would.
      const float glyphs = text->textBounds().width;
      const float wide =
          glyphs > 0.0f ? 2.0f * std::max(std::abs(text->textBounds().min().x),
                                          std::abs(text->textBounds().max().x)) +
                              16.0f
                        : static_cast<float>(text->text.size()) * text->fontSize * 0.62f + 24.0f;
      box.size.x = std::min(box.size.x, wide);
    }
  }
  sw::Vec2 areaMin;
  sw::Vec2 areaMax;
  FreeArea(*panel, topBar.Get(), kLabelMargin, areaMin, areaMax);
  // Laid out in a list kept from frame to frame, which then allocates nothing.
  std::vector<LabelBox>& boxes = _laidOut;
  boxes = _nameBoxes;
  for (size_t i = 0; i < boxes.size(); ++i) {
    boxes[i].shown = boxes[i].shown && !(i == 0 && over) && !finale;
  }
  LayOutLabels(boxes, areaMin, areaMax, 1, kLabelGap);
  sw::RectLayoutBatch batch;
  for (size_t i = 0; i < _nameRect.size(); ++i) {
    if (sw::RectTransform* rect = _nameRect[i].Get(); rect != nullptr && boxes[i].shown) {
      batch.SetAnchoredPosition(*rect, boxes[i].centre);
    }
  }
}

void GamePanel::LoadGameData() {
  if (coinNumText) {
    coinNumText->text = std::to_string(sw::Prefs::GetInt(TagIDs::coinNum, 0));
  }
  if (levelNumText) {
    levelNumText->text = "Level " + std::to_string(sw::Prefs::GetInt(TagIDs::savedLevelNum, 0));
  }
  _nowName.clear();
  while (static_cast<int>(_nowName.size()) < kRivalCount) {
    const int drawn = sw::Random::Range(0, _nameLen);
    if (std::find(_nowName.begin(), _nowName.end(), drawn) == _nowName.end()) {
      _nowName.push_back(drawn);
    }
  }
}

const std::string& GamePanel::RivalName(int index) const {
  static const std::string none;
  if (index < 0 || index >= static_cast<int>(_nowName.size())) {
    return none;
  }
  return _nameList[static_cast<size_t>(_nowName[static_cast<size_t>(index)])];
}

void GamePanel::ShowRivalName(int label) {
  const int index = label - 1;
  if (index < 0 || index >= static_cast<int>(_nowName.size()) ||
      label >= static_cast<int>(nameTexts.size())) {
    sw::Log::Error("no rival name label " + std::to_string(label));
    return;
  }
  if (nameTexts[static_cast<size_t>(label)]) {
    nameTexts[static_cast<size_t>(label)]->text = RivalName(index);
  }
}

void GamePanel::SetName(const std::string& name) {
  if (!nameTexts.empty() && nameTexts[0]) {
    nameTexts[0]->text = name;
  }
}

void GamePanel::SetNamePos(int id, const sw::Vec3& pos) {
  if (id < 0 || id >= static_cast<int>(_nameRect.size()) || !_nameRect[static_cast<size_t>(id)]) {
    return;
  }
  PlaceName(static_cast<size_t>(id), pos);
}

void GamePanel::PlaceName(size_t id, const sw::Vec3& pos) {
  // Only where the label goes: every label is placed in LateUpdate, after the characters have
  // given theirs, laid out together; a label it hides keeps its place until shown again.
  LabelBox& box = _nameBoxes[id];
  if (_conversions == nullptr) {
    _conversions = &scene().System<PosChangeCache>();
  }
  const sw::Camera* camera = PosChange::ScenceCamera(*_conversions);
  const sw::Vec3 screen = camera != nullptr ? camera->WorldToScreenPoint(pos) : sw::Vec3(0.0f);
  box.shown = screen.z > 0.0f;
  box.centre = PosChange::ScreenToUguiInRect(screen, PosChange::UISize(*_conversions));
}

void GamePanel::ShowSight() {
  if (sightRect) {
    sightRect->gameObject().SetActive(true);
  }
}

void GamePanel::CloseSight() {
  if (sightRect) {
    sightRect->gameObject().SetActive(false);
  }
}
