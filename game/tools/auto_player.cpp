#include "game/tools/auto_player.h"

#include "engine/input/input.h"
#include "game/tools/match_view_fill.h"

#include <algorithm>
#include <cmath>

namespace {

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

template <class T>
const T* Named(const std::vector<T>& items, MatchView::Key key) {
  if (key == 0) {
    return nullptr;
  }
  for (const T& item : items) {
    if (item.key == key) {
      return &item;
    }
  }
  return nullptr;
}

}  // namespace

AutoPlayer::AutoPlayer(uint64_t seed, Skill skill)
    : _rng(seed ^ 0x5eed0fa070b1a7e5ull), _profile(ProfileOf(skill)) {
  _knownGates.reserve(8);
  // A frame gives a few pointer events at most (a lift and a press, a move).
  _events.reserve(8);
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
    p.aimRate = 3.7f;
    p.aimErrorPixels = 40.0f;
    p.letGoRate = 3.7f;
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
  _out->push_back({PointerEvent::Kind::Down, at});
}

void AutoPlayer::MoveFinger(const sw::Vec2& to) {
  if (_held && to != _finger) {
    _finger = to;
    _out->push_back({PointerEvent::Kind::Move, to});
  }
}

void AutoPlayer::Lift() {
  if (_held) {
    _held = false;
    _out->push_back({PointerEvent::Kind::Up, _finger});
  }
}

void AutoPlayer::StartTap(const sw::Vec2& button) {
  Press(button);
  _tapping = true;
  _tapUntil = _view->realTime + Uniform(0.05f, 0.12f);
}

bool AutoPlayer::TapStep() {
  if (!_tapping) {
    return false;
  }
  if (_view->realTime >= _tapUntil) {
    _tapping = false;
    Lift();
    Pause(0.2, 0.5);
  }
  return true;
}

void AutoPlayer::Pause(double minSeconds, double maxSeconds) {
  Lift();
  _waitUntil =
      _view->realTime + Uniform(static_cast<float>(minSeconds), static_cast<float>(maxSeconds));
}

bool AutoPlayer::Waiting() const {
  return _view->realTime < _waitUntil;
}

// Every frame -------------------------------------------------------------------------------------

void AutoPlayer::Feed(sw::Scene& scene) {
  // Between two plans the eye follows only what the hand heads for; it looks around as it plans.
  GlanceAtMatch(scene, _seen, {_tree, _wood, _tower});
  _events.clear();
  Play(_seen, _events);
  for (const PointerEvent& e : _events) {
    switch (e.kind) {
      case PointerEvent::Kind::Down:
        sw::Input::PointerDown(e.at);
        break;
      case PointerEvent::Kind::Move:
        sw::Input::PointerMove(e.at);
        break;
      case PointerEvent::Kind::Up:
        sw::Input::PointerUp(e.at);
        break;
    }
  }
}

void AutoPlayer::Play(const MatchView& view, std::vector<PointerEvent>& out) {
  _view = &view;
  _out = &out;
  if (TapStep()) {
    return;
  }
  using Screen = MatchView::Screen;
  if (view.screen != _screen) {
    const bool matchWon = view.screen == Screen::Finale && _held;
    // A new phase: a person takes in the new screen before acting. The finger on the joystick
    // as the tower fills stays down, as people keep it, through the climb and into the finale.
    _screen = view.screen;
    _goal = Goal::None;
    _target = 0;
    _fingerFromMatch = matchWon;
    if (!matchWon) {
      Pause(0.3, 0.8);
    }
  }
  if (view.screen == Screen::None || Waiting()) {
    return;
  }
  switch (view.screen) {
    case Screen::Start:
      if (view.button) {
        StartTap(*view.button);
      }
      break;
    case Screen::Match:
      PlayMatch();
      break;
    case Screen::Finale:
      if (view.finale.aiming) {
        if (_fingerFromMatch) {
          // Aiming does not follow the finger that steered: it is lifted, and pressed again.
          _fingerFromMatch = false;
          Pause(_profile.aimReactMin, _profile.aimReactMax);
          return;
        }
        PlayFinale();
      } else if (!_fingerFromMatch) {
        Lift();
      }
      break;
    case Screen::Success:
    case Screen::Fail:
      Lift();
      if (view.button) {
        StartTap(*view.button);
      }
      break;
    case Screen::None:
    case Screen::Waiting:
      break;
  }
}

MatchView::Key AutoPlayer::goalKey() const {
  switch (_goal) {
    case Goal::Tree:
      return _tree;
    case Goal::Wood:
      return _wood;
    case Goal::Gate:
      return _gate;
    case Goal::Tower:
      return _tower;
    case Goal::None:
      break;
  }
  return 0;
}

// The match ---------------------------------------------------------------------------------------

void AutoPlayer::SeeLevel() {
  _level = _view->level;
  _knownGates.clear();
  for (const MatchView::Gate& gate : _view->gates) {
    _knownGates.push_back(gate.key);
  }
  _tower = 0;
  _goal = Goal::None;
  _deliverAt = 0;
}

bool AutoPlayer::KnowsGate(MatchView::Key key) const {
  return std::find(_knownGates.begin(), _knownGates.end(), key) != _knownGates.end();
}

const MatchView::Tree* AutoPlayer::TreeNamed(MatchView::Key key) const {
  return Named(_view->trees, key);
}

const MatchView::Wood* AutoPlayer::WoodNamed(MatchView::Key key) const {
  return Named(_view->wood, key);
}

const MatchView::Gate* AutoPlayer::GateNamed(MatchView::Key key) const {
  return KnowsGate(key) ? Named(_view->gates, key) : nullptr;
}

const MatchView::Tower* AutoPlayer::TowerNamed(MatchView::Key key) const {
  return Named(_view->towers, key);
}

const MatchView::Target* AutoPlayer::TargetNamed(MatchView::Key key) const {
  return Named(_view->finale.targets, key);
}

int AutoPlayer::Needed(const MatchView::Tower& tower) const {
  // Our blocks count only while we were the last to deliver: a rival's delivery takes them over.
  const int32_t me = _view->player ? _view->player->id : 0;
  return 1 + tower.blocks - (tower.lastDeliverer == me ? tower.playerBlocks : 0);
}

const MatchView::Tower* AutoPlayer::ChooseTower(const sw::Vec3& at) const {
  // The one we are filling, even when a rival has just taken it over: our blocks still count
  // there. Else ours if we have one; else the nearest tower nobody has delivered to.
  if (const MatchView::Tower* filling = TowerNamed(_tower); filling != nullptr && !filling->full) {
    return filling;
  }
  const MatchView::Tower* best = nullptr;
  float bestScore = 1e9f;
  for (const MatchView::Tower& tower : _view->towers) {
    if (tower.full) {
      continue;
    }
    float score = Flat(tower.position - at);
    if (_view->player && tower.lastDeliverer == _view->player->id) {
      score -= 100.0f;
    } else if (tower.lastDeliverer != 0) {
      score += 50.0f;
    }
    if (score < bestScore) {
      bestScore = score;
      best = &tower;
    }
  }
  return best;
}

const MatchView::Wood* AutoPlayer::NearestLooseWood(const sw::Vec3& at, float within) const {
  const MatchView::Wood* best = nullptr;
  float bestDistance = within;
  for (const MatchView::Wood& piece : _view->wood) {
    const float d = Flat(piece.position - at);
    if (d < bestDistance && d > kWoodReach) {
      bestDistance = d;
      best = &piece;
    }
  }
  return best;
}

bool AutoPlayer::GoalAlive() const {
  switch (_goal) {
    case Goal::Tree: {
      const MatchView::Tree* tree = TreeNamed(_tree);
      return tree != nullptr && tree->standing;
    }
    case Goal::Wood:
      return WoodNamed(_wood) != nullptr;
    case Goal::Gate: {
      const MatchView::Gate* gate = GateNamed(_gate);
      return gate != nullptr && gate->shown;
    }
    case Goal::Tower: {
      const MatchView::Tower* tower = TowerNamed(_tower);
      return tower != nullptr && !tower->full;
    }
    case Goal::None:
      return false;
  }
  return false;
}

bool AutoPlayer::NearOtherTower(const sw::Vec3& point, const MatchView::Tower* mine) const {
  for (const MatchView::Tower& tower : _view->towers) {
    if (&tower != mine && Flat(tower.position - point) < _view->towerReach + 0.5f) {
      return true;
    }
  }
  return false;
}

sw::Vec3 AutoPlayer::TowerApproach(const MatchView::Tower& tower, const sw::Vec3& at,
                                   bool& waypoint) const {
  // Every tower takes wood from whoever stands within its reach, so a careless path hands wood
  // to the neighbours: walk up the tower's own lane and stand right in front of it.
  const sw::Vec3 t = tower.position;
  const float side = at.z > t.z ? 1.0f : -1.0f;
  waypoint =
      _profile.usesLanes && std::abs(at.x - t.x) > 0.8f && std::abs(at.z - t.z) < kTowerLane - 0.5f;
  return sw::Vec3(t.x, at.y, t.z + side * (waypoint ? kTowerLane : kTowerStand));
}

sw::Vec3 AutoPlayer::GoalPoint() const {
  switch (_goal) {
    case Goal::Tree:
      return TreeNamed(_tree)->position;
    case Goal::Wood:
      return WoodNamed(_wood)->position;
    case Goal::Gate:
      return GateNamed(_gate)->position;
    case Goal::Tower:
      return TowerNamed(_tower)->position;
    case Goal::None:
      break;
  }
  return sw::Vec3(0.0f);
}

void AutoPlayer::Decide(const sw::Vec3& at, int carried) {
  const double now = _view->time;
  const auto deliverAt = [this] {
    // How much it gathers before a run to the tower: some players go early, some late.
    return static_cast<int>(
        Uniform(static_cast<float>(_profile.deliverMin), static_cast<float>(_profile.deliverMax)));
  };
  if (_deliverAt == 0) {
    _deliverAt = deliverAt();
  }
  const MatchView::Tower* tower = ChooseTower(at);
  const int needed = tower != nullptr ? Needed(*tower) : 1000;
  const bool carrying = carried > 0;
  const bool enough = carried >= std::min(needed, _deliverAt);

  // Keep going to the tower while there is wood to hand over.
  if (_goal == Goal::Tower && GoalAlive() && carrying) {
    return;
  }
  // A gate on the way doubles or triples what we carry.
  if (enough && _profile.plansGates && _goal != Goal::Gate) {
    for (const MatchView::Gate& gate : _view->gates) {
      if (KnowsGate(gate.key) && gate.shown && Flat(gate.position - at) < kGateDetour &&
          !NearOtherTower(gate.position, tower) &&
          (tower == nullptr ||
           Flat(gate.position - tower->position) < Flat(at - tower->position) + 1.0f)) {
        _goal = Goal::Gate;
        _gate = gate.key;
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
    _tower = tower->key;
    _goalSince = now;
    _deliverAt = deliverAt();
    return;
  }
  // Loose wood of ours, or grey, close by: a few steps to pick it up.
  const MatchView::Wood* wood = NearestLooseWood(at, _profile.looseWoodReach);
  if (wood != nullptr && !(_goal == Goal::Tree && GoalAlive() && Chance(0.5f))) {
    _goal = Goal::Wood;
    _wood = wood->key;
    _goalSince = now;
    return;
  }
  if (_goal == Goal::Tree && GoalAlive() && now - _goalSince < kGoalPatience) {
    return;
  }
  // The nearest own tree still standing.
  const MatchView::Tree* tree = nullptr;
  float bestTree = 1e9f;
  for (const MatchView::Tree& t : _view->trees) {
    if (t.standing && !(t.key == _tree && now - _goalSince >= kGoalPatience)) {
      const float d = Flat(t.position - at);
      if (d < bestTree) {
        bestTree = d;
        tree = &t;
      }
    }
  }
  if (tree != nullptr) {
    if (_tree != tree->key || _goal != Goal::Tree) {
      _goalSince = now;
    }
    _goal = Goal::Tree;
    _tree = tree->key;
    return;
  }
  // No tree left: whatever we carry goes to the tower.
  if (carrying && tower != nullptr) {
    _goal = Goal::Tower;
    _tower = tower->key;
    _goalSince = now;
    return;
  }
  _goal = Goal::None;
}

sw::Vec2 AutoPlayer::DragFor(const sw::Vec3& dir) const {
  // The joystick's offset (x, y) walks the character along R(h) (x, 0, y), h being the camera's
  // heading: turn the wanted direction back by h.
  const float h = glm::radians(_view->heading);
  const float c = std::cos(h);
  const float s = std::sin(h);
  return sw::Vec2(dir.x * c - dir.z * s, dir.x * s + dir.z * c);
}

void AutoPlayer::PlayMatch() {
  const MatchView& view = *_view;
  if (view.level != 0 && view.level != _level) {
    SeeLevel();
  }
  if (!view.player || !view.player->playing) {
    Lift();
    return;
  }
  const double now = view.time;
  const sw::Vec3 at = view.player->position;
  const int carried = view.player->carried;
  const bool alive = GoalAlive();
  if (now >= _nextThink || (!alive && _profile.reactsAtOnce)) {
    _nextThink = now + Between(_profile.thinkMin, _profile.thinkMax);
    if (view.lookAround) {
      view.lookAround();
    }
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
    const sw::Vec3 goal =
        _goal == Goal::Tower ? TowerApproach(*TowerNamed(_tower), at, waypoint) : GoalPoint();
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
  for (const MatchView::Character& rival : view.rivals) {
    const sw::Vec3 p = rival.position;
    const float d = Flat(p - at);
    const float berth = _profile.rivalBerth;
    if (d < berth && rival.carried > carried && carried > 0) {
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
    const float y = Uniform(0.15f, 0.4f) * static_cast<float>(view.screenHeight);
    const float x = Uniform(0.3f, 0.7f) * static_cast<float>(view.screenWidth);
    Press(sw::Vec2(x, y));
    return;
  }
  // The joystick never sees an offset past its reach: kept just inside it, its anchor never
  // trails the finger.
  const float reach = view.stickReach - 0.1f;
  MoveFinger(_anchor + DragFor(dir) * (reach * _push));
}

// The finale --------------------------------------------------------------------------------------

void AutoPlayer::PlayFinale() {
  const MatchView::Finale& finale = _view->finale;
  if (finale.arrowFlying || !finale.hasCamera) {
    return;
  }
  const MatchView::Target* target = TargetNamed(_target);
  if (target == nullptr || !target->shown) {
    // Pick one of the targets in view; with none in view (the view swung away), any of them, to
    // drag the view back to.
    int count = 0;
    target = nullptr;
    for (const bool inViewOnly : {true, false}) {
      for (const MatchView::Target& t : finale.targets) {
        if (!inViewOnly || t.inView) {
          count++;
          // Reservoir choice: each target equally likely.
          if (Uniform(0.0f, 1.0f) * static_cast<float>(count) < 1.0f) {
            target = &t;
          }
        }
      }
      if (target != nullptr) {
        break;
      }
    }
    if (target == nullptr) {
      return;
    }
    _target = target->key;
    // Where on it the eye settles, and how far off the hand lets go.
    _aimError.y = Uniform(-1.0f, 1.0f);
    _aimError.x = Uniform(-1.0f, 1.0f);
    _aimError *= _profile.aimErrorPixels;
    _aimSince = _view->realTime;
  }

  // Where the target is seen from the sight, in degrees: right of it and above it.
  const sw::Vec3 local = glm::inverse(finale.eyeRotation) * (target->position - finale.eye);
  const float degreesPerPixel = finale.fieldOfView / static_cast<float>(_view->screenHeight);
  const sw::Vec2 error = sw::Vec2(glm::degrees(sw::math::Atan2(local.x, local.z)),
                                  glm::degrees(sw::math::Atan2(
                                      local.y, std::sqrt(local.x * local.x + local.z * local.z)))) +
                         _aimError * degreesPerPixel;

  if (!_held) {
    const float y = Uniform(0.3f, 0.5f) * static_cast<float>(_view->screenHeight);
    const float x = Uniform(0.35f, 0.65f) * static_cast<float>(_view->screenWidth);
    Press(sw::Vec2(x, y));
    _aimRef = _finger;
    _aimSince = _view->realTime;
    return;
  }
  const double aiming = _view->realTime - _aimSince;
  const float frame = std::max(_view->frameTime, 0.0f);
  const float share = finale.dragShare;
  // Turn this frame's share of the way (for the good player a fifth of it in a sixtieth of a
  // second): the drag reference closes `share` of the offset d in a frame and the view turns by
  // that part (right, and up).
  const float step = 1.0f - std::exp(-_profile.aimRate * frame);
  const sw::Vec2 offset = error * step / (share * finale.turnPerPixel);
  MoveFinger(_aimRef + offset);
  _aimRef += share * offset;

  const bool onTarget = finale.sightOnTarget && finale.sightOnTarget();
  // Lets go once the sight sits still on something, or out of impatience.
  const float off = glm::length(error) / degreesPerPixel;  // pixels on the screen
  if ((off < 6.0f && onTarget) || aiming > 4.0 ||
      (aiming > 0.5 && off < 25.0f + _profile.aimErrorPixels &&
       Chance(1.0f - std::exp(-_profile.letGoRate * frame)))) {
    Lift();
    _target = 0;
    Pause(0.35, 0.7);
  }
}
