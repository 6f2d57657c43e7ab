#include "game/ui/game_panel.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/data/component_fields.h"
#include "engine/prefs/prefs.h"
#include "game/framework/game_state_manager.h"
#include "game/framework/tag_ids.h"
#include "game/ui/pos_change.h"

namespace {

const bool kRegistered = [] {
  sw::Fields<GamePanel>("GamePanel")
      .Field("nameTexts", &GamePanel::nameTexts)
      .Field("sightRect", &GamePanel::sightRect)
      .Field("levelNumText", &GamePanel::levelNumText)
      .Field("coinNumText", &GamePanel::coinNumText);
  return true;
}();

}  // namespace

GamePanel::GamePanel()
    : _nameList{"Linnea",  "Kristen", "Natalie", "Reese", "Ahern",     "Bartholomew",
                "Cameron", "Claude",  "Douglas", "Fidel", "Hamiltion", "Jason"} {}

void GamePanel::Awake() {
  GameStateManager::GetState<CreateLevelState>()->AddEnterAction(
      StateEvent(this, &GamePanel::LoadGameData));
  _nameLen = static_cast<int>(_nameList.size());
  _nameRect.clear();
  for (const sw::Ref<sw::Text>& label : nameTexts) {
    _nameRect.emplace_back(label ? label->gameObject().GetComponent<sw::RectTransform>() : nullptr);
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

void GamePanel::SetName(int index, const sw::Vec3& pos) {
  const size_t label = static_cast<size_t>(index + 1);
  if (index < 0 || index >= static_cast<int>(_nowName.size()) || label >= nameTexts.size()) {
    sw::Log::Error("no rival name label " + std::to_string(index));
    return;
  }
  if (nameTexts[label]) {
    nameTexts[label]->text = RivalName(index);
  }
  SetNamePos(index + 1, pos);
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
  _nameRect[static_cast<size_t>(id)]->SetAnchoredPosition(PosChange::WorldToUguiInRect(pos));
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
