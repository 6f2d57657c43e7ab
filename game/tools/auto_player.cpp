#include "game/tools/auto_player.h"

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/screen.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/ui/button.h"
#include "engine/ui/rect_transform.h"
#include "game/characters/drag_ctrl.h"
#include "game/characters/enemy_move.h"
#include "game/characters/move_ctrl.h"
#include "game/economy/camera_pos.h"
#include "game/economy/player_wood_ctrl.h"
#include "game/economy/tower_ctrl.h"
#include "game/economy/tower_manager.h"
#include "game/economy/tree_ctrl.h"
#include "game/economy/wood_ctrl.h"
#include "game/economy/wood_pool.h"
#include "game/framework/game_manager.h"
#include "game/framework/game_state_manager.h"
#include "game/framework/level_manager.h"
#include "game/framework/mult_ctrl.h"
#include "game/framework/ui_manager_base.h"
#include "game/ui/start_panel.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The joystick's reach, kept just inside its radius so that its anchor never trails the finger.
constexpr float kReach = DragCtrl::Radius - 0.1f;
// Where a tree is close enough to be cut by itself (the character cuts within 1.5 of its
// collider), where a tower takes wood (4 of its centre), where the stack pulls wood in (3).
constexpr float kTreeStand = 1.6f;
constexpr float kTowerStand = 2.6f;
// How far in front of a tower its lane is joined, out of reach of the neighbouring towers.
constexpr float kTowerLane = 7.0f;
constexpr float kWoodReach = 1.5f;
// A gate this near, with wood to multiply, is worth the detour.
constexpr float kGateDetour = 7.0f;
// A goal not reached in this long is dropped (something stands in the way).
constexpr double kGoalPatience = 6.0;

float Flat(const sw::Vec3& v) {
  return std::sqrt(v.x * v.x + v.z * v.z);
}

sw::Vec3 FlatDir(const sw::Vec3& from, const sw::Vec3& to) {
  sw::Vec3 d(to.x - from.x, 0.0f, to.z - from.z);
  const float n = Flat(d);
  return n > 1e-4f ? d / n : sw::Vec3(0.0f);
}

// The screen pixel of a UI element's centre.
sw::Vec2 ScreenCentre(sw::GameObject& object) {
  if (auto* rect = object.GetComponent<sw::RectTransform>()) {
    std::array<sw::Vec3, 4> corners;
    rect->GetWorldCorners(corners);
    const sw::Vec3 c = (corners[0] + corners[2]) * 0.5f;
    return sw::Vec2(c.x, c.y);
  }
  const sw::Vec3 p = object.transform().position();
  return sw::Vec2(p.x, p.y);
}

bool Shown(const sw::GameObject* object) {
  return object != nullptr && object->activeInHierarchy();
}

}  // namespace

AutoPlayer::AutoPlayer(uint64_t seed, Skill skill)
    : _rng(seed ^ 0x5eed0fa070b1a7e5ull), _profile(ProfileOf(skill)) {
  _trees.reserve(32);
  _towers.reserve(8);
  _rivals.reserve(8);
  _gates.reserve(8);
}

AutoPlayer::Skill AutoPlayer::SkillNamed(const std::string& name) {
  return name == "novice" ? Skill::Novice : Skill::Good;
}

AutoPlayer::Profile AutoPlayer::ProfileOf(Skill skill) {
  Profile p;
  if (skill == Skill::Novice) {
    p.thinkMin = 0.3f;
    p.thinkMax = 0.5f;
    p.reactsAtOnce = false;
    p.wobbleDegrees = 32.0f;
    p.wobbleMin = 0.2f;
    p.wobbleMax = 0.6f;
    p.pushMin = 0.5f;
    p.pushMax = 0.95f;
    p.hesitateChance = 0.12f;
    p.hesitateMin = 0.8f;
    p.hesitateMax = 2.2f;
    p.deliverMin = 8;
    p.deliverMax = 16;
    p.plansGates = false;
    p.usesLanes = false;
    p.rivalBerth = 0.0f;
    p.looseWoodReach = 3.5f;
    p.aimStep = 0.06f;
    p.aimErrorPixels = 40.0f;
    p.letGoChance = 0.06f;
    p.aimReactMin = 0.3f;
    p.aimReactMax = 0.5f;
  }
  return p;
}

float AutoPlayer::Uniform(float lo, float hi) {
  return std::uniform_real_distribution<float>(lo, hi)(_rng);
}

float AutoPlayer::Between(float lo, float hi) {
  // A fixed number draws nothing, so that a profile without the spread plays the same run.
  return lo < hi ? Uniform(lo, hi) : lo;
}

bool AutoPlayer::Chance(float p) {
  return Uniform(0.0f, 1.0f) < p;
}

// The finger -------------------------------------------------------------------------------------

void AutoPlayer::Press(const sw::Vec2& at) {
  _held = true;
  _anchor = at;
  _finger = at;
  sw::Input::PointerDown(at);
}

void AutoPlayer::MoveFinger(const sw::Vec2& to) {
  if (_held && to != _finger) {
    _finger = to;
    sw::Input::PointerMove(to);
  }
}

void AutoPlayer::Lift() {
  if (_held) {
    _held = false;
    sw::Input::PointerUp(_finger);
  }
}

void AutoPlayer::StartTap(sw::Button& button) {
  Press(ScreenCentre(button.gameObject()));
  _tapFrames = static_cast<int>(Uniform(3.0f, 8.0f));
}

bool AutoPlayer::TapStep() {
  if (_tapFrames <= 0) {
    return false;
  }
  if (--_tapFrames == 0) {
    Lift();
    Pause(0.2, 0.5);
  }
  return true;
}

void AutoPlayer::Pause(double minSeconds, double maxSeconds) {
  Lift();
  _waitUntil = sw::Time::unscaledTime() +
               Uniform(static_cast<float>(minSeconds), static_cast<float>(maxSeconds));
}

bool AutoPlayer::Waiting() const {
  return sw::Time::unscaledTime() < _waitUntil;
}

// Every frame -------------------------------------------------------------------------------------

void AutoPlayer::Feed(sw::Scene& scene) {
  _scene = &scene;
  if (TapStep()) {
    return;
  }
  IState* state = GameStateManager::gameState().CurrentState();
  if (state != _state) {
    const bool matchWon = state != nullptr && state->Name() == "EndGameState" && _held;
    // A new phase: a person takes in the new screen before acting. The finger on the joystick
    // as the tower fills stays down, as people keep it, through the climb and into the finale.
    _state = state;
    _goal = Goal::None;
    _target = sw::Ref<sw::Collider>();
    _fingerFromMatch = matchWon;
    if (!matchWon) {
      Pause(0.3, 0.8);
    }
  }
  if (state == nullptr || Waiting()) {
    return;
  }
  const std::string& name = state->Name();
  if (name == "CreateLevelState") {
    OnStartScreen();
  } else if (name == "StartGameState") {
    PlayMatch(scene);
  } else if (name == "EndGameState") {
    if (!_cameraPos) {
      _cameraPos = sw::Ref<CameraPos>(scene.FindObjectOfType<CameraPos>());
    }
    if (_cameraPos && _cameraPos->IsAiming()) {
      if (_fingerFromMatch) {
        // Aiming does not follow the finger that steered: it is lifted, and pressed again.
        _fingerFromMatch = false;
        Pause(_profile.aimReactMin, _profile.aimReactMax);
        return;
      }
      PlayFinale(scene, *_cameraPos);
    } else if (!_fingerFromMatch) {
      Lift();
    }
  } else if (name == "SuccessState") {
    OnResultScreen("SuccessPanel");
  } else if (name == "FailState") {
    OnResultScreen("FailPanel");
  }
}

void AutoPlayer::OnStartScreen() {
  auto it = UIManagerBase::panelMap().find("StartPanel");
  if (it == UIManagerBase::panelMap().end() || !it->second || !Shown(&it->second->gameObject())) {
    return;
  }
  auto* panel = dynamic_cast<StartPanel*>(it->second.Get());
  if (panel != nullptr && panel->startBtn && Shown(&panel->startBtn->gameObject()) &&
      panel->startBtn->interactable) {
    StartTap(*panel->startBtn);
  }
}

void AutoPlayer::OnResultScreen(const char* panelName) {
  Lift();
  auto it = UIManagerBase::panelMap().find(panelName);
  if (it == UIManagerBase::panelMap().end() || !it->second || !Shown(&it->second->gameObject())) {
    return;
  }
  // The screen's big button: the first one on it.
  auto* button = it->second->gameObject().GetComponentInChildren<sw::Button>();
  if (button != nullptr && button->interactable) {
    StartTap(*button);
  }
}

// The match ---------------------------------------------------------------------------------------

void AutoPlayer::FindLevel(sw::Scene& scene) {
  if (!_levelManager) {
    _levelManager = sw::Ref<LevelManager>(scene.FindObjectOfType<LevelManager>());
  }
  sw::GameObject* level = nullptr;
  if (_levelManager && _levelManager->levelParent) {
    sw::GameObject& parent = *_levelManager->levelParent;
    for (int i = parent.childCount() - 1; i >= 0 && level == nullptr; --i) {
      if (!parent.GetChild(i)->IsDestroyed()) {
        level = parent.GetChild(i);
      }
    }
  }
  if (level == nullptr || _level.Get() == level) {
    return;
  }
  _level = sw::Ref<sw::GameObject>(level);
  _trees.clear();
  _towers.clear();
  _rivals.clear();
  _gates.clear();
  _drag = sw::Ref<DragCtrl>();
  _me = sw::Ref<MoveCtrl>();
  _myWood = sw::Ref<PlayerWoodCtrl>();
  _tower = sw::Ref<TowerCtrl>();
  _goal = Goal::None;
  _deliverAt = 0;
  level->VisitComponents(true, [&](sw::Component& c) {
    if (auto* move = dynamic_cast<MoveCtrl*>(&c)) {
      if (dynamic_cast<EnemyMove*>(move) != nullptr) {
        _rivals.emplace_back(move);
      } else {
        _me = sw::Ref<MoveCtrl>(move);
        _drag = sw::Ref<DragCtrl>(move->gameObject().GetComponent<DragCtrl>());
        _myWood = sw::Ref<PlayerWoodCtrl>(
            move->gameObject().GetComponentInChildren<PlayerWoodCtrl>(true));
      }
    } else if (auto* tree = dynamic_cast<TreeCtrl*>(&c)) {
      _trees.emplace_back(tree);
    } else if (auto* tower = dynamic_cast<TowerCtrl*>(&c)) {
      _towers.emplace_back(tower);
    }
    return true;
  });
  // Keep only our own trees: the screen shows them in our colour.
  if (_me) {
    const int32_t id = _me->id;
    _trees.erase(std::remove_if(_trees.begin(), _trees.end(),
                                [id](const sw::Ref<TreeCtrl>& t) { return !t || t->id != id; }),
                 _trees.end());
  }
  for (MultCtrl* gate : scene.FindObjectsOfType<MultCtrl>(true)) {
    _gates.emplace_back(gate);
  }
  if (auto* manager = scene.FindObjectOfType<GameManager>()) {
    _camera = manager->mainCamera;
  }
}

int AutoPlayer::WoodOf(const sw::GameObject& character) const {
  const auto* wood = character.GetComponentInChildren<PlayerWoodCtrl>(true);
  return wood != nullptr ? wood->WoodNum() : 0;
}

int AutoPlayer::Needed(const TowerCtrl& tower) {
  int needed = 1;
  for (int i = 0; i < tower.BlockCount(); ++i) {
    if (tower.LastPlayerId() != 1 || tower.BlockState(i) != 1) {
      needed++;
    }
  }
  return needed;
}

TowerCtrl* AutoPlayer::ChooseTower(const sw::Vec3& at) const {
  // The one we are filling, even when a rival has just taken it over: our blocks still count
  // there. Else ours if we have one; else the nearest tower nobody has delivered to.
  if (_tower && !_tower->IsEnd()) {
    return _tower.Get();
  }
  TowerCtrl* best = nullptr;
  float bestScore = 1e9f;
  for (const auto& ref : _towers) {
    TowerCtrl* tower = ref.Get();
    if (tower == nullptr || tower->IsEnd()) {
      continue;
    }
    float score = Flat(tower->transform().position() - at);
    if (_me && tower->LastPlayerId() == _me->id) {
      score -= 100.0f;
    } else if (tower->LastPlayerId() != 0) {
      score += 50.0f;
    }
    if (score < bestScore) {
      bestScore = score;
      best = tower;
    }
  }
  return best;
}

bool AutoPlayer::Pickable(const WoodCtrl& wood) const {
  // Lying free on the ground where the stack's pull takes it: our colour or grey.
  const sw::GameObject& object = wood.gameObject();
  return object.activeInHierarchy() && object.layer == WoodCtrl::kPickLayer &&
         (wood.id == 0 || (_me && wood.id == _me->id)) && wood.collider() != nullptr &&
         wood.collider()->enabled() && object.GetComponentInParent<PlayerWoodCtrl>() == nullptr;
}

WoodCtrl* AutoPlayer::NearestLooseWood(const sw::Vec3& at, float within) const {
  WoodCtrl* best = nullptr;
  float bestDistance = within;
  // Every piece comes from the pool, which keeps the list of those it made; no pool reached yet,
  // no piece.
  const WoodPool* pool = WoodPool::Reached();
  if (_scene == nullptr || pool == nullptr) {
    return nullptr;
  }
  for (const auto& ref : pool->Pieces()) {
    WoodCtrl* piece = ref.Get();
    if (piece != nullptr && Pickable(*piece)) {
      const float d = Flat(piece->transform().position() - at);
      if (d < bestDistance && d > kWoodReach) {
        bestDistance = d;
        best = piece;
      }
    }
  }
  return best;
}

bool AutoPlayer::GoalAlive() const {
  switch (_goal) {
    case Goal::Tree:
      return _tree && _tree->isActiveAndEnabled() && _tree->IsStanding();
    case Goal::Wood:
      return _wood && Pickable(*_wood);
    case Goal::Gate:
      return _gate && _gate->gameObject().activeInHierarchy();
    case Goal::Tower:
      return _tower && !_tower->IsEnd();
    case Goal::Avoid:
    case Goal::None:
      return false;
  }
  return false;
}

bool AutoPlayer::NearOtherTower(const sw::Vec3& point, const TowerCtrl* mine) const {
  for (const auto& tower : _towers) {
    if (tower && tower.Get() != mine &&
        Flat(tower->transform().position() - point) < TowerCtrl::kZoneFront + 0.5f) {
      return true;
    }
  }
  return false;
}

sw::Vec3 AutoPlayer::TowerApproach(const sw::Vec3& at, bool& waypoint) const {
  // Every tower takes wood from whoever stands within its reach, so a careless path hands wood
  // to the neighbours: walk up the tower's own lane and stand right in front of it.
  const sw::Vec3 t = _tower->transform().position();
  const float side = at.z > t.z ? 1.0f : -1.0f;
  waypoint =
      _profile.usesLanes && std::abs(at.x - t.x) > 0.8f && std::abs(at.z - t.z) < kTowerLane - 0.5f;
  return sw::Vec3(t.x, at.y, t.z + side * (waypoint ? kTowerLane : kTowerStand));
}

sw::Vec3 AutoPlayer::GoalPoint() const {
  switch (_goal) {
    case Goal::Tree:
      return _tree->transform().position();
    case Goal::Wood:
      return _wood->transform().position();
    case Goal::Gate:
      return _gate->transform().position();
    case Goal::Tower:
      return _tower->transform().position();
    case Goal::Avoid:
    case Goal::None:
      break;
  }
  return sw::Vec3(0.0f);
}

void AutoPlayer::Decide(const sw::Vec3& at, int carried) {
  const double now = sw::Time::timeAsDouble();
  const auto deliverAt = [this] {
    // How much it gathers before a run to the tower: some players go early, some late.
    return static_cast<int>(
        Uniform(static_cast<float>(_profile.deliverMin), static_cast<float>(_profile.deliverMax)));
  };
  if (_deliverAt == 0) {
    _deliverAt = deliverAt();
  }
  TowerCtrl* tower = ChooseTower(at);
  const int needed = tower != nullptr ? Needed(*tower) : 1000;
  const bool carrying = carried > 0;
  const bool enough = carried >= std::min(needed, _deliverAt);

  // Keep going to the tower while there is wood to hand over.
  if (_goal == Goal::Tower && GoalAlive() && carrying) {
    return;
  }
  // A gate on the way doubles or triples what we carry.
  if (enough && _profile.plansGates && _goal != Goal::Gate) {
    for (const auto& gate : _gates) {
      if (gate && gate->gameObject().activeInHierarchy() &&
          Flat(gate->transform().position() - at) < kGateDetour &&
          !NearOtherTower(gate->transform().position(), tower) &&
          (tower == nullptr || Flat(gate->transform().position() - tower->transform().position()) <
                                   Flat(at - tower->transform().position()) + 1.0f)) {
        _goal = Goal::Gate;
        _gate = gate;
        _goalSince = now;
        return;
      }
    }
  }
  if (_goal == Goal::Gate && GoalAlive() && now - _goalSince < kGoalPatience) {
    return;
  }
  if (enough && tower != nullptr) {
    _goal = Goal::Tower;
    _tower = sw::Ref<TowerCtrl>(tower);
    _goalSince = now;
    _deliverAt = deliverAt();
    return;
  }
  // Loose wood of ours, or grey, close by: a few steps to pick it up.
  WoodCtrl* wood = NearestLooseWood(at, _profile.looseWoodReach);
  if (wood != nullptr && !(_goal == Goal::Tree && GoalAlive() && Chance(0.5f))) {
    _goal = Goal::Wood;
    _wood = sw::Ref<WoodCtrl>(wood);
    _goalSince = now;
    return;
  }
  if (_goal == Goal::Tree && GoalAlive() && now - _goalSince < kGoalPatience) {
    return;
  }
  // The nearest own tree still standing.
  TreeCtrl* tree = nullptr;
  float bestTree = 1e9f;
  for (const auto& ref : _trees) {
    if (ref && ref->isActiveAndEnabled() && ref->IsStanding() &&
        !(ref == _tree && now - _goalSince >= kGoalPatience)) {
      const float d = Flat(ref->transform().position() - at);
      if (d < bestTree) {
        bestTree = d;
        tree = ref.Get();
      }
    }
  }
  if (tree != nullptr) {
    if (_tree.Get() != tree || _goal != Goal::Tree) {
      _goalSince = now;
    }
    _goal = Goal::Tree;
    _tree = sw::Ref<TreeCtrl>(tree);
    return;
  }
  // No tree left: whatever we carry goes to the tower.
  if (carrying && tower != nullptr) {
    _goal = Goal::Tower;
    _tower = sw::Ref<TowerCtrl>(tower);
    _goalSince = now;
    return;
  }
  _goal = Goal::None;
}

sw::Vec2 AutoPlayer::DragFor(const sw::Vec3& dir) const {
  // The joystick's offset (x, y) walks the character along R(h) (x, 0, y), h being the camera's
  // heading: turn the wanted direction back by h.
  const float h = _camera ? glm::radians(_camera->transform().localEulerAngles().y) : 0.0f;
  const float c = std::cos(h);
  const float s = std::sin(h);
  return sw::Vec2(dir.x * c - dir.z * s, dir.x * s + dir.z * c);
}

void AutoPlayer::PlayMatch(sw::Scene& scene) {
  FindLevel(scene);
  if (!_me || !_me->playing()) {
    Lift();
    return;
  }
  const double now = sw::Time::timeAsDouble();
  const sw::Vec3 at = _me->transform().position();
  const int carried = _myWood ? _myWood->WoodNum() : 0;
  const bool alive = GoalAlive();
  if (now >= _nextThink || (!alive && _profile.reactsAtOnce)) {
    _nextThink = now + Between(_profile.thinkMin, _profile.thinkMax);
    Decide(at, carried);
  }
  if (now >= _nextWobble) {
    // A hand is never quite steady.
    _nextWobble = now + Uniform(_profile.wobbleMin, _profile.wobbleMax);
    _wobble = Uniform(-_profile.wobbleDegrees, _profile.wobbleDegrees);
    _push = Between(_profile.pushMin, _profile.pushMax);
    if (Chance(_profile.hesitateChance)) {
      _standUntil = now + Uniform(_profile.hesitateMin, _profile.hesitateMax);
    }
  }

  sw::Vec3 dir(0.0f);
  bool stand = now < _standUntil;
  if (!GoalAlive()) {
    if (!_profile.reactsAtOnce) {
      // Not reacted yet to a goal that is gone: it walks on the way it went.
      dir = _lastDir;
    }
  } else {
    bool waypoint = false;
    const sw::Vec3 goal = _goal == Goal::Tower ? TowerApproach(at, waypoint) : GoalPoint();
    const float distance = Flat(goal - at);
    float stop = 0.0f;
    switch (_goal) {
      case Goal::Tree:
        stop = kTreeStand;
        break;
      case Goal::Tower:
        stop = waypoint ? 0.0f : 0.4f;
        break;
      case Goal::Wood:
        stop = kWoodReach * 0.5f;
        break;
      default:
        stop = 0.0f;
        break;
    }
    if (distance > stop) {
      dir = FlatDir(at, goal);
    } else if (_goal == Goal::Gate) {
      // Through it: keep going the same way a little longer.
      _goal = Goal::None;
    } else {
      stand = true;
    }
  }
  // Stay clear of rivals that carry more than us.
  for (const auto& rival : _rivals) {
    if (!rival) {
      continue;
    }
    const sw::Vec3 p = rival->transform().position();
    const float d = Flat(p - at);
    const float berth = _profile.rivalBerth;
    if (d < berth && WoodOf(rival->gameObject()) > carried && carried > 0) {
      dir += FlatDir(p, at) * (berth - d) * 2.0f;
      stand = false;
    }
  }
  if (stand || Flat(dir) < 1e-3f) {
    _lastDir = sw::Vec3(0.0f);
    if (_held) {
      MoveFinger(_anchor);
    }
    return;
  }
  dir = FlatDir(sw::Vec3(0.0f), dir);
  _lastDir = dir;
  const float w = glm::radians(_wobble);
  dir = sw::Vec3(dir.x * std::cos(w) + dir.z * std::sin(w), 0.0f,
                 -dir.x * std::sin(w) + dir.z * std::cos(w));
  if (!_held) {
    // Somewhere in the lower half of the screen, where a thumb rests.
    // NOTE: one draw after the other, never two among one call's arguments, which the desktop's
    // compiler takes last to first and the phone's first to last: a replay must draw alike on
    // every processor. The height is drawn first, as the desktop always did.
    const float y = Uniform(0.15f, 0.4f) * static_cast<float>(sw::Screen::height());
    const float x = Uniform(0.3f, 0.7f) * static_cast<float>(sw::Screen::width());
    Press(sw::Vec2(x, y));
    return;
  }
  MoveFinger(_anchor + DragFor(dir) * (kReach * _push));
}

// The finale --------------------------------------------------------------------------------------

void AutoPlayer::PlayFinale(sw::Scene& scene, CameraPos& cameraPos) {
  if (cameraPos.IsArrowFlying()) {
    return;
  }
  sw::Camera* camera = cameraPos.gameObject().GetComponent<sw::Camera>();
  if (camera == nullptr) {
    return;
  }
  if (!_target || !_target->isActiveAndEnabled()) {
    // The targets: what stands on the target layer. Pick one of those in view; with none in
    // view (the view swung away), any of them, to drag the view back to.
    int count = 0;
    sw::Collider* chosen = nullptr;
    for (const bool inViewOnly : {true, false}) {
      for (const auto& root : scene.roots()) {
        root->VisitComponents(false, [&](sw::Component& c) {
          auto* collider = dynamic_cast<sw::Collider*>(&c);
          if (collider != nullptr && collider->gameObject().layer == 10 &&
              (!inViewOnly ||
               camera->WorldToScreenPoint(collider->transform().position()).z > 0.0f)) {
            count++;
            // Reservoir choice: each target equally likely.
            if (Uniform(0.0f, 1.0f) * static_cast<float>(count) < 1.0f) {
              chosen = collider;
            }
          }
          return true;
        });
      }
      if (chosen != nullptr) {
        break;
      }
    }
    if (chosen == nullptr) {
      return;
    }
    _target = sw::Ref<sw::Collider>(chosen);
    // Where on it the eye settles, and how far off the hand lets go.
    _aimError.y = Uniform(-1.0f, 1.0f);
    _aimError.x = Uniform(-1.0f, 1.0f);
    _aimError *= _profile.aimErrorPixels;
    _aimFrames = 0;
  }

  // Where the target is seen from the sight, in degrees: right of it and above it.
  const sw::Transform& eye = camera->transform();
  const sw::Vec3 local =
      glm::inverse(eye.rotation()) * (_target->transform().position() - eye.position());
  const float degreesPerPixel = camera->fieldOfView / static_cast<float>(sw::Screen::height());
  const sw::Vec2 error = sw::Vec2(glm::degrees(sw::math::Atan2(local.x, local.z)),
                                  glm::degrees(sw::math::Atan2(
                                      local.y, std::sqrt(local.x * local.x + local.z * local.z)))) +
                         _aimError * degreesPerPixel;

  if (!_held) {
    const float y = Uniform(0.3f, 0.5f) * static_cast<float>(sw::Screen::height());
    const float x = Uniform(0.35f, 0.65f) * static_cast<float>(sw::Screen::width());
    Press(sw::Vec2(x, y));
    _aimRef = _finger;
    _aimFrames = 0;
    return;
  }
  _aimFrames++;
  const float share = CameraPos::EaseShare(std::max(sw::Time::deltaTime(), 1.0f / 240.0f));
  // Turn a share of the way each frame (a fifth for the good player): the drag reference closes
  // `share` of the offset d in a frame and the view turns by that part at kDegreesPerPixel
  // (right, and up).
  const sw::Vec2 offset = error * _profile.aimStep / (share * CameraPos::kDegreesPerPixel);
  MoveFinger(_aimRef + offset);
  _aimRef += share * offset;

  sw::RaycastHit hit;
  const bool onTarget =
      sw::Physics::Raycast(camera->ViewportPointToRay(sw::Vec2(0.5f, 0.5f)), CameraPos::kShotRange,
                           CameraPos::kShotLayerMask, hit) &&
      hit.collider != nullptr && hit.collider->gameObject().layer == 10;
  // Lets go once the sight sits still on something, or out of impatience.
  const float off = glm::length(error) / degreesPerPixel;  // pixels on the screen
  if ((off < 6.0f && onTarget) || _aimFrames > 240 ||
      (_aimFrames > 30 && off < 25.0f + _profile.aimErrorPixels && Chance(_profile.letGoChance))) {
    Lift();
    _target = sw::Ref<sw::Collider>();
    Pause(0.35, 0.7);
  }
  (void)_shotsSeen;
}
