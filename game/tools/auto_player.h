#pragma once

#include "engine/math/math.h"
#include "game/framework/match_view.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace sw {
class Scene;
}

// The built-in player of --autoplay. It plays as a person does: it looks at the screen (where its
// character, its trees, loose wood, the gates and the towers stand, which screen is open) and
// answers with the pointer alone. It taps the start button and the result screens' buttons, drags
// the joystick towards its trees, stands by them while they are cut and its stack pulls the wood
// in, runs through a gate when one is near, carries the wood to a tower and stands there while it
// is taken, and in the finale drags the sight onto a target and lets go. It never calls the game's
// code: every move reaches the game through Input, exactly like a finger or an --input script.
// What it sees is a MatchView, which the game fills before each frame (GlanceAtMatch: between
// two plans it follows only the tree, the piece and the tower it heads for, and looks at the
// whole match when it plans); what it answers is a list of pointer events, which Feed hands to
// Input.
//
// It comes in two skills. The good player plays well but not perfectly: its reactions take a
// moment, its steering wavers a little, it sometimes lets go of an arrow before the sight is on
// the target, and it does not always pick the best moment to deliver. The novice plays as someone
// meeting the game for the first time: it takes 0.3 to 0.5 s to react to anything, its steering
// wobbles and its thumb does not always push the stick all the way, it stops now and then to look
// around, it never plans a detour through a gate, it aims slowly and lets go off the target more
// often. Both keep the finger down from the walk into the tower through the climb, as people
// do, and lift it to press again once aiming starts.
//
// All of it is drawn from its own generator, seeded by the run's seed, so a run with the same seed
// is the same run.
class AutoPlayer {
 public:
  enum class Skill { Good, Novice };

  explicit AutoPlayer(uint64_t seed, Skill skill = Skill::Good);
  // "good" or "novice", as the command line names them; anything else is the good player.
  static Skill SkillNamed(const std::string& name);

  enum class Goal { None, Tree, Wood, Gate, Tower };

  struct PointerEvent {
    enum class Kind { Down, Move, Up };
    Kind kind = Kind::Down;
    sw::Vec2 at{0.0f};
    bool operator==(const PointerEvent&) const = default;
  };

  // Looks at the scene as the last frame left it and feeds this frame's pointer input.
  void Feed(sw::Scene& scene);
  // Looks at `view` and appends this frame's pointer events to `out`.
  void Play(const MatchView& view, std::vector<PointerEvent>& out);

  // What it is after now, and the thing it heads for (0 when the goal names none).
  Goal goal() const { return _goal; }
  MatchView::Key goalKey() const;
  // The tower it fills, once it has chosen one.
  MatchView::Key tower() const { return _tower; }
  // The finale's target it aims at, 0 while it has none.
  MatchView::Key target() const { return _target; }

 private:
  // How a skill plays: every difference between the good player and the novice is a number here.
  struct Profile {
    // Seconds between two looks at the plan; a goal that is gone is replaced at once only when
    // `reactsAtOnce`.
    float thinkMin = 0.2f;
    float thinkMax = 0.2f;
    bool reactsAtOnce = true;
    // Steering error: up to this many degrees, changed every wobbleMin..wobbleMax seconds.
    float wobbleDegrees = 14.0f;
    float wobbleMin = 0.3f;
    float wobbleMax = 0.9f;
    // How far the thumb pushes the stick, as a share of its reach.
    float pushMin = 1.0f;
    float pushMax = 1.0f;
    // A hesitation: its chance at each wobble change and its length, seconds.
    float hesitateChance = 0.03f;
    float hesitateMin = 0.15f;
    float hesitateMax = 0.5f;
    // The stack size that sends it to its tower.
    int deliverMin = 6;
    int deliverMax = 12;
    // Plans: a detour through a gate, the tower's own lane, a berth around bigger stacks, a few
    // steps to loose wood within this distance.
    bool plansGates = true;
    bool usesLanes = true;
    float rivalBerth = 2.2f;
    float looseWoodReach = 6.0f;
    // The finale: how fast the sight closes on the target (the gap shrinks as exp(-aimRate *
    // seconds)), how far off the hand lets go (pixels), and how often it lets go while near (a
    // chance of 1 - exp(-letGoRate * seconds) in a stretch of that many seconds).
    float aimRate = 13.4f;
    float aimErrorPixels = 12.0f;
    float letGoRate = 2.45f;
    // How long it takes to see that the finale wants a new press, the finger still down from
    // the walk into the tower, seconds.
    float aimReactMin = 0.15f;
    float aimReactMax = 0.4f;
  };
  static Profile ProfileOf(Skill skill);

  // The finger. The joystick never sees an offset past its reach, so its anchor stays where the
  // finger first came down and a direction maps to one finger position.
  void Press(const sw::Vec2& at);
  void MoveFinger(const sw::Vec2& to);
  void Lift();
  // A tap on a button: down now, up 0.05 to 0.12 s later. Returns true while a tap is under way.
  bool TapStep();
  void StartTap(const sw::Vec2& button);
  // Lifts the finger and waits a person's reaction time before the next action.
  void Pause(double minSeconds, double maxSeconds);
  bool Waiting() const;

  void PlayMatch();
  void PlayFinale();

  // Takes in a level it has not seen: the gates it knows, and a fresh plan.
  void SeeLevel();
  // Chooses where to go next; keeps a goal until it is reached or gone.
  void Decide(const sw::Vec3& at, int carried);
  bool GoalAlive() const;
  // The nearest loose piece we may pick up within `within`, beyond the stack's own pull.
  const MatchView::Wood* NearestLooseWood(const sw::Vec3& at, float within) const;
  sw::Vec3 GoalPoint() const;
  // The joystick offset that walks the character along the world direction `dir` (x, z): the
  // joystick turns with the camera's heading.
  sw::Vec2 DragFor(const sw::Vec3& dir) const;
  const MatchView::Tower* ChooseTower(const sw::Vec3& at) const;
  // Where to walk to hand wood to the chosen tower: its lane first (`waypoint`), then its front.
  sw::Vec3 TowerApproach(const MatchView::Tower& tower, const sw::Vec3& at, bool& waypoint) const;
  bool NearOtherTower(const sw::Vec3& point, const MatchView::Tower* mine) const;
  // Pieces this tower still needs from us before it is full: blocks not ours, and the last one.
  int Needed(const MatchView::Tower& tower) const;

  const MatchView::Tree* TreeNamed(MatchView::Key key) const;
  const MatchView::Wood* WoodNamed(MatchView::Key key) const;
  const MatchView::Gate* GateNamed(MatchView::Key key) const;
  const MatchView::Tower* TowerNamed(MatchView::Key key) const;
  const MatchView::Target* TargetNamed(MatchView::Key key) const;
  bool KnowsGate(MatchView::Key key) const;

  float Uniform(float lo, float hi);
  float Between(float lo, float hi);
  bool Chance(float p);

  std::mt19937_64 _rng;
  Profile _profile;
  // What it looks at in this frame, and where its events go.
  const MatchView* _view = nullptr;
  std::vector<PointerEvent>* _out = nullptr;
  // The view and the events of Feed, kept from frame to frame.
  MatchView _seen;
  std::vector<PointerEvent> _events;

  // The finger.
  bool _held = false;
  sw::Vec2 _anchor{0.0f};
  sw::Vec2 _finger{0.0f};
  bool _tapping = false;
  double _tapUntil = 0.0;  // when the tap under way lifts
  double _waitUntil = 0.0;
  // Last screen seen: a change of screen resets the plans.
  MatchView::Screen _screen = MatchView::Screen::None;
  // The finger that steered into the full tower is still down (it stays down through the climb).
  bool _fingerFromMatch = false;

  // The level in play, and the gates that were there when it first looked at it: it does not
  // look out for gates that come later.
  MatchView::Key _level = 0;
  std::vector<MatchView::Key> _knownGates;

  // The plan.
  Goal _goal = Goal::None;
  MatchView::Key _tree = 0;
  MatchView::Key _wood = 0;
  MatchView::Key _gate = 0;
  MatchView::Key _tower = 0;  // the tower being filled
  double _goalSince = 0.0;
  double _nextThink = 0.0;
  int _deliverAt = 0;    // stack size that sends it to the tower
  float _wobble = 0.0f;  // steering error, degrees
  double _nextWobble = 0.0;
  double _standUntil = 0.0;  // a short hesitation
  float _push = 1.0f;        // the share of the stick's reach the thumb pushes now
  sw::Vec3 _lastDir{0.0f};   // the way it walked last, kept while it has not reacted yet

  // The finale.
  MatchView::Key _target = 0;
  sw::Vec2 _aimRef{0.0f};  // the sight's drag reference, as the finale keeps it
  sw::Vec2 _aimError{0.0f};
  double _aimSince = 0.0;  // when the hand began to aim at the target
};
