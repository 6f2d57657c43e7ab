#pragma once

#include "engine/core/object.h"
#include "engine/core/scene_system.h"
#include "engine/math/math.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace sw {
class Collider;
class GameObject;
}  // namespace sw
class CameraPos;
class EnemyMove;
class GameManager;
class LevelManager;
class MultCtrl;
class PlayerMove;
class PlayerWoodCtrl;
class TowerCtrl;
class TreeCtrl;

// What a person sees of the match on the screen, as plain values: which screen is up and where
// its button is, the level in play (the player's own trees, the loose wood it may pick up, the
// gates, the towers and their fill, the characters) and the finale's sight and targets. The game
// fills it before each frame from the lists it keeps (MatchBoard below); the built-in player
// reads nothing else, and its tests fill one by hand.
struct MatchView {
  // Names one thing on the screen for as long as it exists; 0 names nothing.
  using Key = uint64_t;

  // The screen up now, one for each phase of the game.
  enum class Screen { None, Waiting, Start, Match, Finale, Success, Fail };

  struct Character {
    sw::Vec3 position{0.0f};
    int carried = 0;  // pieces on its stack
  };
  struct Player : Character {
    int32_t id = 0;
    bool playing = false;  // the match has started for it and it may move
  };
  struct Tree {
    Key key = 0;
    sw::Vec3 position{0.0f};
    bool standing = false;  // shown, with wood left to cut
    bool operator==(const Tree&) const = default;
  };
  struct Wood {
    Key key = 0;
    sw::Vec3 position{0.0f};
    bool operator==(const Wood&) const = default;
  };
  struct Gate {
    Key key = 0;
    sw::Vec3 position{0.0f};
    bool shown = false;
  };
  struct Tower {
    Key key = 0;
    sw::Vec3 position{0.0f};
    bool full = false;
    int32_t lastDeliverer = 0;  // the id of the character that last handed it wood; 0: nobody
    int blocks = 0;
    int playerBlocks = 0;  // blocks in the player's colour
    bool operator==(const Tower&) const = default;
  };
  struct Target {
    Key key = 0;
    sw::Vec3 position{0.0f};
    bool shown = false;   // there to be hit
    bool inView = false;  // in front of the sight's camera
  };
  struct Finale {
    bool aiming = false;       // the sight is up and a press aims
    bool arrowFlying = false;  // an arrow is on its way: no aiming until it lands
    bool hasCamera = false;
    sw::Vec3 eye{0.0f};
    sw::Quat eyeRotation{1.0f, 0.0f, 0.0f, 0.0f};
    float fieldOfView = 60.0f;  // vertical, degrees
    // How the view follows a drag: degrees it turns per pixel, and the share of its gap to the
    // finger the drag closes in this frame.
    float turnPerPixel = 0.0f;
    float dragShare = 0.0f;
    std::vector<Target> targets;
    // Whether the centre of the view lies on a target now; asked only when the hand wants to
    // know, as it is a look into the world. Good only until the next frame runs.
    std::function<bool()> sightOnTarget;
  };

  // The clock as the last frame left it: game time, real time and the last frame's game length.
  double time = 0.0;
  double realTime = 0.0;
  float frameTime = 0.0f;
  int screenWidth = 0;
  int screenHeight = 0;

  Screen screen = Screen::None;
  // The screen's button to tap (the start screen's start button, a result screen's first
  // button), while it is shown and takes taps.
  std::optional<sw::Vec2> button;

  // The level in play; a new key when a new level is built, 0 while none is.
  Key level = 0;
  std::optional<Player> player;
  std::vector<Character> rivals;
  // The play camera's heading, degrees about y: the joystick turns with it.
  float heading = 0.0f;
  // The joystick: how far from where the finger came down it reads a full push, pixels.
  float stickReach = 0.0f;
  // How far in front of a tower it takes wood from whoever stands there.
  float towerReach = 0.0f;
  std::vector<Tree> trees;
  std::vector<Wood> wood;
  // Every gate the match has made, shown or not, in the order made.
  std::vector<Gate> gates;
  std::vector<Tower> towers;
  Finale finale;

  // What the eye rests on while the hand steers: the tree, the piece and the tower it heads for.
  struct Focus {
    MatchView::Key tree = 0;
    MatchView::Key wood = 0;
    MatchView::Key tower = 0;
  };
  // Set by a glance, whose trees, wood and towers hold only the entries its focus names (each as
  // a full look holds it): looks around, filling the three lists in full as a full look would.
  // Asked only when the hand plans; good only until the next frame runs. Empty in a full look.
  std::function<void()> lookAround;

  static Key KeyOf(const sw::Object& object) {
    const sw::Object::Handle h = object.GetHandle();
    return (static_cast<uint64_t>(h.generation) << 32) | h.index;
  }
};

// The lists the match view is filled from: each part of the match that a person can see adds
// itself when it wakes, and drops out when it is destroyed. One per scene, gone with it.
class MatchBoard : public sw::SceneSystem {
 public:
  // Components of one kind, in the order they woke; those destroyed are dropped as they are met.
  template <class T>
  class List {
   public:
    void Add(T& component) { _items.emplace_back(&component); }
    // Room for this many, so that those that wake in play allocate nothing.
    void Reserve(size_t count) { _items.reserve(count); }
    // Calls `visit` on each live one (`visit` adds none).
    template <class F>
    void Each(F&& visit) {
      size_t kept = 0;
      for (size_t i = 0; i < _items.size(); ++i) {
        if (T* item = _items[i].Get()) {
          if (kept != i) {
            _items[kept] = _items[i];
          }
          kept++;
          visit(*item);
        }
      }
      _items.erase(_items.begin() + static_cast<std::ptrdiff_t>(kept), _items.end());
    }

   private:
    std::vector<sw::Ref<T>> _items;
  };

  explicit MatchBoard(sw::Scene& scene) : SceneSystem(scene) {}

  List<LevelManager> levels;
  List<GameManager> matches;
  List<PlayerMove> players;
  List<EnemyMove> rivals;
  List<TreeCtrl> trees;
  List<TowerCtrl> towers;
  List<MultCtrl> gates;
  List<CameraPos> finales;
  // The colliders of the finale's targets group, found once when the group is first looked at.
  sw::Ref<sw::GameObject> targetGroup;
  std::vector<sw::Ref<sw::Collider>> targetColliders;
  // Each character's stack controller, found once: searching a character's objects (its carried
  // pieces among them) every frame would cost more than the rest of a look at the match.
  struct Carrier {
    sw::Ref<sw::GameObject> character;
    sw::Ref<PlayerWoodCtrl> stack;
  };
  std::vector<Carrier> carriers;
  // The play camera's heading and the local turn it was worked out from: worked out again only
  // when the turn changes by a bit.
  bool headingKnown = false;
  sw::Quat headingTurn{1.0f, 0.0f, 0.0f, 0.0f};
  float heading = 0.0f;
};
