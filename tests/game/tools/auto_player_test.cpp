#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/math/math.h"
#include "game/framework/match_view.h"
#include "game/tools/auto_player.h"

namespace {

using Goal = AutoPlayer::Goal;
using Kind = AutoPlayer::PointerEvent::Kind;
using Skill = AutoPlayer::Skill;
using Screen = MatchView::Screen;

constexpr float kFrame = 1.0f / 60.0f;

// A match in play as the screen shows it: the player at the origin, nothing else yet.
MatchView MatchInPlay() {
  MatchView v;
  v.screen = Screen::Match;
  v.screenWidth = 540;
  v.screenHeight = 960;
  v.frameTime = kFrame;
  v.level = 1;
  v.stickReach = 30.0f;
  v.towerReach = 4.0f;
  MatchView::Player me;
  me.id = 1;
  me.playing = true;
  v.player = me;
  return v;
}

MatchView::Tree Tree(MatchView::Key key, float x, float z, bool standing = true) {
  return {key, sw::Vec3(x, 0.0f, z), standing};
}

MatchView::Tower Tower(MatchView::Key key, float x, float z) {
  MatchView::Tower t;
  t.key = key;
  t.position = sw::Vec3(x, 0.0f, z);
  t.blocks = 5;
  return t;
}

// Plays frames of 1/60 s on `view`, its clocks advancing; returns every pointer event sent.
class Driver {
 public:
  explicit Driver(Skill skill = Skill::Good, uint64_t seed = 7) : player(seed, skill) {}

  std::vector<AutoPlayer::PointerEvent> Play(MatchView& view, float seconds) {
    std::vector<AutoPlayer::PointerEvent> events;
    for (int i = 0; i < static_cast<int>(std::lround(seconds / kFrame)); ++i) {
      view.time += kFrame;
      view.realTime += kFrame;
      player.Play(view, events);
    }
    return events;
  }

  AutoPlayer player;
};

// The direction (x, y) the finger last pushed the stick, from where it came down.
sw::Vec2 LastPush(const std::vector<AutoPlayer::PointerEvent>& events) {
  sw::Vec2 down(0.0f);
  sw::Vec2 push(0.0f);
  for (const auto& e : events) {
    if (e.kind == Kind::Down) {
      down = e.at;
      push = sw::Vec2(0.0f);
    } else if (e.kind == Kind::Move) {
      push = e.at - down;
    }
  }
  return push;
}

// The first push of the stick after the finger came down: the steering's first answer.
sw::Vec2 FirstPush(const std::vector<AutoPlayer::PointerEvent>& events) {
  sw::Vec2 down(0.0f);
  for (const auto& e : events) {
    if (e.kind == Kind::Down) {
      down = e.at;
    } else if (e.kind == Kind::Move) {
      return e.at - down;
    }
  }
  return sw::Vec2(0.0f);
}

float DegreesBetween(const sw::Vec2& a, const sw::Vec2& b) {
  const float c = glm::dot(a, b) / (glm::length(a) * glm::length(b));
  return glm::degrees(std::acos(std::clamp(c, -1.0f, 1.0f)));
}

TEST(AutoPlayerTest, GoesForTheNearestOwnTreeStillStanding) {
  struct Case {
    const char* what;
    std::vector<MatchView::Tree> trees;
    MatchView::Key expected;
  };
  const Case cases[] = {
      {"the nearest", {Tree(1, 8, 0), Tree(2, 0, 4), Tree(3, -6, -6)}, 2},
      {"a cut-down tree is passed over", {Tree(1, 8, 0), Tree(2, 0, 4, false)}, 1},
      {"none standing: nowhere to go", {Tree(1, 8, 0, false)}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const Skill skill : {Skill::Good, Skill::Novice}) {
      Driver d(skill);
      MatchView v = MatchInPlay();
      v.trees = c.trees;
      d.Play(v, 1.5f);
      EXPECT_EQ(d.player.goal(), c.expected != 0 ? Goal::Tree : Goal::None);
      EXPECT_EQ(d.player.goalKey(), c.expected);
    }
  }
}

TEST(AutoPlayerTest, SteersThroughTheStickTurnedWithTheCamera) {
  // The stick's (x, y) walks the character along the camera's heading turned (x, 0, y): a tree
  // straight ahead (+z) under a camera turned 90 degrees is reached by pushing towards -x.
  struct Case {
    float heading;
    sw::Vec3 tree;
    sw::Vec2 push;
  };
  const Case cases[] = {
      {0.0f, {0, 0, 10}, {0, 1}},  {0.0f, {10, 0, 0}, {1, 0}},    {90.0f, {0, 0, 10}, {-1, 0}},
      {90.0f, {10, 0, 0}, {0, 1}}, {180.0f, {0, 0, 10}, {0, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "heading " << c.heading << ", tree " << c.tree.x << "," << c.tree.z);
    Driver d;
    MatchView v = MatchInPlay();
    v.heading = c.heading;
    v.trees = {{1, c.tree, true}};
    const auto events = d.Play(v, 1.5f);
    const sw::Vec2 push = FirstPush(events);
    ASSERT_GT(glm::length(push), 1.0f);
    // Within the good player's wobble, and never past the stick's reach.
    EXPECT_LT(DegreesBetween(push, c.push), 15.0f);
    EXPECT_LT(glm::length(push), v.stickReach);
  }
}

TEST(AutoPlayerTest, StandsStillByItsTreeAndInFrontOfItsTower) {
  struct Case {
    const char* what;
    int carried;
    sw::Vec3 standAt;
  };
  // The tree stands 10 ahead, the tower 12 behind; the tower takes wood from 2.6 in front of it.
  const Case cases[] = {
      {"by the tree, within cutting reach", 0, {0.5f, 0.0f, 9.0f}},
      {"in front of the tower", 20, {0.0f, 0.0f, -9.4f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Driver d;
    MatchView v = MatchInPlay();
    v.player->carried = c.carried;
    v.trees = {Tree(1, 0, 10)};
    v.towers = {Tower(50, 0, -12)};
    auto events = d.Play(v, 1.5f);
    ASSERT_GT(glm::length(LastPush(events)), 1.0f);
    v.player->position = c.standAt;
    const auto standing = d.Play(v, 0.5f);
    // The finger stays down, back on its anchor: the character stands.
    ASSERT_FALSE(standing.empty());
    EXPECT_EQ(standing.back().kind, Kind::Move);
    events.insert(events.end(), standing.begin(), standing.end());
    EXPECT_LT(glm::length(LastPush(events)), 1e-3f);
  }
}

TEST(AutoPlayerTest, GoesToTheTowerWhenItCarriesEnough) {
  struct Case {
    const char* what;
    int carried;
    int blocks, playerBlocks, lastDeliverer;
    bool treesLeft;
    Goal expected;
  };
  const Case cases[] = {
      {"empty-handed it cuts", 0, 5, 0, 0, true, Goal::Tree},
      {"a full stack goes to the tower", 16, 5, 0, 0, true, Goal::Tower},
      // Four of five blocks are ours: two more pieces (one for the last block, one to end it).
      {"what the tower still needs", 2, 5, 4, 1, true, Goal::Tower},
      {"too little for the tower", 1, 5, 4, 1, true, Goal::Tree},
      // A rival's delivery takes our blocks over: all of them are needed again.
      {"our blocks taken over", 2, 5, 4, 3, true, Goal::Tree},
      {"no tree left: whatever it carries", 1, 5, 0, 0, false, Goal::Tower},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const Skill skill : {Skill::Good, Skill::Novice}) {
      Driver d(skill);
      MatchView v = MatchInPlay();
      v.player->carried = c.carried;
      MatchView::Tower t = Tower(50, 0, -12);
      t.blocks = c.blocks;
      t.playerBlocks = c.playerBlocks;
      t.lastDeliverer = c.lastDeliverer;
      v.towers = {t};
      if (c.treesLeft) {
        v.trees = {Tree(1, 6, 6)};
      }
      d.Play(v, 1.5f);
      EXPECT_EQ(d.player.goal(), c.expected);
      if (c.expected == Goal::Tower) {
        EXPECT_EQ(d.player.goalKey(), 50u);
      }
    }
  }
}

TEST(AutoPlayerTest, ChoosesTheTowerItFillsOverANearerOne) {
  struct Case {
    const char* what;
    int32_t nearLast, farLast;
    bool nearFull;
    MatchView::Key expected;
  };
  const Case cases[] = {
      {"nobody's yet: the nearest", 0, 0, false, 51},
      {"ours, though farther", 0, 1, false, 52},
      {"a rival's is passed over", 3, 0, false, 52},
      {"a full one is passed over", 0, 0, true, 52},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Driver d;
    MatchView v = MatchInPlay();
    v.player->carried = 20;
    MatchView::Tower nearTower = Tower(51, 0, -8);
    nearTower.lastDeliverer = c.nearLast;
    nearTower.full = c.nearFull;
    MatchView::Tower farTower = Tower(52, 30, -8);
    farTower.lastDeliverer = c.farLast;
    v.towers = {nearTower, farTower};
    d.Play(v, 1.5f);
    EXPECT_EQ(d.player.goal(), Goal::Tower);
    EXPECT_EQ(d.player.tower(), c.expected);
  }
}

TEST(AutoPlayerTest, TakesAGateOnTheWayToTheTower) {
  struct Case {
    const char* what;
    Skill skill;
    sw::Vec3 gate;
    bool shown;
    bool madeLater;  // the gate came after the player first saw the level
    Goal expected;
  };
  // The tower stands 12 ahead (-z); the player carries a full stack.
  const Case cases[] = {
      {"on the way", Skill::Good, {1, 0, -4}, true, false, Goal::Gate},
      {"hidden", Skill::Good, {1, 0, -4}, false, false, Goal::Tower},
      {"too far off", Skill::Good, {9, 0, -4}, true, false, Goal::Tower},
      {"behind it, away from the tower", Skill::Good, {0, 0, 5}, true, false, Goal::Tower},
      {"beside another tower", Skill::Good, {-5, 0, -3}, true, false, Goal::Tower},
      {"not looked out for", Skill::Good, {1, 0, -4}, true, true, Goal::Tower},
      {"the novice never plans one", Skill::Novice, {1, 0, -4}, true, false, Goal::Tower},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Driver d(c.skill);
    MatchView v = MatchInPlay();
    v.towers = {Tower(50, 0, -12), Tower(51, -7, -2)};
    v.towers[1].lastDeliverer = 3;  // a rival's: the player's is the one ahead
    v.trees = {Tree(1, 6, 6)};
    const MatchView::Gate gate{70, c.gate, c.shown};
    if (!c.madeLater) {
      v.gates = {gate};
    }
    d.Play(v, 1.0f);
    ASSERT_EQ(d.player.goal(), Goal::Tree);
    // Its stack fills up by the tree.
    v.gates = {gate};
    v.player->carried = 20;
    d.Play(v, 1.0f);
    EXPECT_EQ(d.player.goal(), c.expected);
    EXPECT_EQ(d.player.goalKey(), c.expected == Goal::Gate ? 70u : 50u);
  }
}

TEST(AutoPlayerTest, StepsToLooseWoodWithinItsReach) {
  struct Case {
    const char* what;
    Skill skill;
    float distance;
    bool takes;
  };
  const Case cases[] = {
      {"a few steps off", Skill::Good, 4.0f, true},
      {"the stack pulls it in by itself", Skill::Good, 1.0f, false},
      {"too far", Skill::Good, 7.0f, false},
      {"the novice looks less far", Skill::Novice, 4.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Driver d(c.skill);
    MatchView v = MatchInPlay();
    v.wood = {{90, sw::Vec3(c.distance, 0, 0)}, {91, sw::Vec3(0, 0, 30)}};
    d.Play(v, 1.5f);
    EXPECT_EQ(d.player.goal(), c.takes ? Goal::Wood : Goal::None);
    EXPECT_EQ(d.player.goalKey(), c.takes ? 90u : 0u);
  }
}

TEST(AutoPlayerTest, ReplacesAGoalThatIsGone) {
  Driver d;
  MatchView v = MatchInPlay();
  v.trees = {Tree(1, 0, 5), Tree(2, 0, 9)};
  d.Play(v, 1.5f);
  ASSERT_EQ(d.player.goalKey(), 1u);
  v.trees[0].standing = false;
  d.Play(v, kFrame);
  EXPECT_EQ(d.player.goalKey(), 2u);
  // A new level: its plan starts afresh.
  v.level = 2;
  v.trees = {Tree(3, 0, 4)};
  d.Play(v, 0.5f);
  EXPECT_EQ(d.player.goalKey(), 3u);
}

TEST(AutoPlayerTest, TapsTheScreensButtonAndLetsGo) {
  for (const Screen screen : {Screen::Start, Screen::Success, Screen::Fail}) {
    SCOPED_TRACE(static_cast<int>(screen));
    Driver d;
    MatchView v;
    v.screen = screen;
    v.screenWidth = 540;
    v.screenHeight = 960;
    // No button yet (the screen still opening): nothing is pressed.
    EXPECT_TRUE(d.Play(v, 1.5f).empty());
    v.button = sw::Vec2(270.0f, 300.0f);
    const auto events = d.Play(v, 0.2f);
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[0], (AutoPlayer::PointerEvent{Kind::Down, {270.0f, 300.0f}}));
    EXPECT_EQ(events[1], (AutoPlayer::PointerEvent{Kind::Up, {270.0f, 300.0f}}));
  }
}

// The finale as the sight sees it: the eye at the origin looking along +z, a target `right`
// degrees to the right of the centre and `up` degrees above it, and one behind the eye.
MatchView Finale(float right, float up) {
  MatchView v;
  v.screen = Screen::Finale;
  v.screenWidth = 540;
  v.screenHeight = 960;
  v.frameTime = kFrame;
  v.finale.aiming = true;
  v.finale.hasCamera = true;
  v.finale.fieldOfView = 60.0f;
  v.finale.turnPerPixel = 0.1f;
  v.finale.dragShare = 0.5f;
  const float r = glm::radians(right);
  const float u = glm::radians(up);
  const sw::Vec3 at =
      20.0f * sw::Vec3(std::sin(r) * std::cos(u), std::sin(u), std::cos(r) * std::cos(u));
  v.finale.targets = {{5, at, true, true}, {6, sw::Vec3(0, 0, -20), true, false}};
  return v;
}

TEST(AutoPlayerTest, AimsByDraggingTowardsTheTarget) {
  struct Case {
    float right, up;
  };
  for (const Case c : {Case{10, 0}, Case{-10, 0}, Case{0, 8}, Case{-6, -5}}) {
    SCOPED_TRACE(testing::Message() << c.right << " right, " << c.up << " up");
    Driver d;
    MatchView v = Finale(c.right, c.up);
    v.finale.sightOnTarget = [] { return false; };
    const auto events = d.Play(v, 1.2f);
    // Only the target in view is chosen.
    EXPECT_EQ(d.player.target(), 5u);
    const sw::Vec2 push = LastPush(events);
    ASSERT_GT(glm::length(push), 1.0f);
    // Right turns the view right, up turns it up: the drag points where the target is.
    EXPECT_LT(DegreesBetween(push, sw::Vec2(c.right, c.up)), 20.0f);
  }
}

// The finale's sight under the player's hand: the drag reference closes half its gap to the
// finger each frame and the view turns by the part closed, 0.1 degrees a pixel (right, and up).
class AimModel {
 public:
  AimModel(float right, float up, float frame = kFrame) : _right(right), _up(up), _frame(frame) {}

  // Plays until the finger lets go or `seconds` pass; true if it let go.
  bool PlayUntilRelease(Driver& d, float seconds) {
    for (int i = 0; i < static_cast<int>(seconds / _frame); ++i) {
      MatchView v = Finale(_right - _yaw, _up - _pitch);
      v.frameTime = _frame;
      v.time = v.realTime = _clock += _frame;
      v.finale.sightOnTarget = [this] { return Off() < 1.5f; };
      std::vector<AutoPlayer::PointerEvent> events;
      d.player.Play(v, events);
      for (const auto& e : events) {
        if (e.kind == Kind::Down) {
          _ref = _finger = e.at;
        } else if (e.kind == Kind::Move) {
          _finger = e.at;
        } else {
          return true;
        }
      }
      const sw::Vec2 closed = 0.5f * (_finger - _ref);
      _ref += closed;
      _yaw += closed.x * 0.1f;
      _pitch += closed.y * 0.1f;
    }
    return false;
  }
  // Degrees between the centre of the view and the target.
  float Off() const { return glm::length(sw::Vec2(_right - _yaw, _up - _pitch)); }
  // Seconds played so far.
  double Seconds() const { return _clock; }

 private:
  float _right, _up;
  float _frame;
  float _yaw = 0.0f, _pitch = 0.0f;
  sw::Vec2 _ref{0.0f}, _finger{0.0f};
  double _clock = 0.0;
};

TEST(AutoPlayerTest, TurnsTheSightOntoTheTargetAndLetsGo) {
  struct Case {
    Skill skill;
    float right, up;
    float within;  // degrees off the target at the release, at most
  };
  const Case cases[] = {
      {Skill::Good, 12, 3, 2.5f},   {Skill::Good, -9, -4, 2.5f},   {Skill::Good, 2, 8, 2.5f},
      {Skill::Novice, 12, 3, 8.0f}, {Skill::Novice, -9, -4, 8.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << static_cast<int>(c.skill) << ": " << c.right << " right, " << c.up << " up");
    for (const uint64_t seed : {1u, 2u, 3u}) {
      Driver d(c.skill, seed);
      AimModel sight(c.right, c.up);
      ASSERT_TRUE(sight.PlayUntilRelease(d, 6.0f));
      EXPECT_LT(sight.Off(), c.within);
      EXPECT_EQ(d.player.target(), 0u);
    }
  }
}

// The hand aims in seconds, not in frames: at 15 frames a second it takes about as long to let go
// as at 60, and lets go as near the target.
TEST(AutoPlayerTest, AimsAsLongAtAnyFrameRate) {
  for (const Skill skill : {Skill::Good, Skill::Novice}) {
    SCOPED_TRACE(static_cast<int>(skill));
    double seconds[2] = {0.0, 0.0};
    float off[2] = {0.0f, 0.0f};
    const float frames[2] = {1.0f / 60.0f, 1.0f / 15.0f};
    for (int f = 0; f < 2; ++f) {
      for (const uint64_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        Driver d(skill, seed);
        AimModel sight(12, 3, frames[f]);
        ASSERT_TRUE(sight.PlayUntilRelease(d, 6.0f));
        seconds[f] += sight.Seconds() / 8.0;
        off[f] += sight.Off() / 8.0f;
      }
    }
    EXPECT_NEAR(seconds[1], seconds[0], 0.3 * seconds[0]);
    EXPECT_NEAR(off[1], off[0], 2.0f);
  }
}

TEST(AutoPlayerTest, WaitsWhileAnArrowFlies) {
  Driver d;
  MatchView v = Finale(5.0f, 0.0f);
  v.finale.arrowFlying = true;
  EXPECT_TRUE(d.Play(v, 2.0f).empty());
  EXPECT_EQ(d.player.target(), 0u);
  v.finale.arrowFlying = false;
  v.finale.sightOnTarget = [] { return false; };
  EXPECT_FALSE(d.Play(v, 0.5f).empty());
  EXPECT_EQ(d.player.target(), 5u);
}

TEST(AutoPlayerTest, TheFingerFromTheMatchIsLiftedBeforeAiming) {
  Driver d;
  MatchView v = MatchInPlay();
  v.trees = {Tree(1, 0, 20)};
  auto events = d.Play(v, 1.5f);
  ASSERT_EQ(events.front().kind, Kind::Down);
  ASSERT_NE(events.back().kind, Kind::Up);
  // The tower fills: the finger stays down through the climb...
  MatchView finale = Finale(5.0f, 0.0f);
  finale.time = v.time;
  finale.realTime = v.realTime;
  finale.finale.aiming = false;
  events = d.Play(finale, 1.0f);
  EXPECT_TRUE(events.empty());
  // ...and once aiming starts it is lifted, and pressed again a moment later.
  finale.finale.aiming = true;
  finale.finale.sightOnTarget = [] { return false; };
  events = d.Play(finale, 1.0f);
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events[0].kind, Kind::Up);
  EXPECT_EQ(events[1].kind, Kind::Down);
}

TEST(AutoPlayerTest, TheSameSeedPlaysTheSameAndAnotherSeedDiffers) {
  const auto run = [](uint64_t seed, Skill skill) {
    Driver d(skill, seed);
    MatchView v = MatchInPlay();
    v.trees = {Tree(1, 5, 9), Tree(2, -8, 3)};
    return d.Play(v, 3.0f);
  };
  for (const Skill skill : {Skill::Good, Skill::Novice}) {
    EXPECT_EQ(run(3, skill), run(3, skill));
    EXPECT_NE(run(3, skill), run(4, skill));
  }
  EXPECT_NE(run(3, Skill::Good), run(3, Skill::Novice));
}

}  // namespace
