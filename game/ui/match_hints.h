#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/math/math.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

#include <array>
#include <cstdint>
#include <vector>

class CameraPos;
class DragCtrl;
class MoveCtrl;
class PlayerWoodCtrl;
class TowerManager;

// Teaching by doing: the first matches on a fresh data folder show a short hint as each moment
// comes (how to move, which trees are yours, where the wood goes, what a gate does, what a bigger
// stack does, that a rival can take your tower over, how to shoot in the finale). A hint goes at
// the next step, one shows at a time, and each shows once: the settings keep which have been
// shown, so a restart never shows them again. Each hint that shows is traced as `hint` with its
// fixed id.
class MatchHints : public sw::Component {
 public:
  enum class Hint : int { Move, Trees, Tower, Gate, Knock, Takeover, Aim, Count };
  static constexpr int kHintCount = static_cast<int>(Hint::Count);

  // A hint stays at least this long, so that it can be read before its step is done.
  static constexpr double kLeast = 1.5;
  // A hint about a passing moment (a gate, a rival, a takeover) goes after this long.
  static constexpr double kMost = 4.5;
  // How near a gate or a smaller rival comes before its hint shows.
  static constexpr float kGateNear = 7.0f;
  static constexpr float kRivalNear = 4.5f;
  // A stack worth knocking a rival down with.
  static constexpr int kKnockStack = 5;

  static const char* Id(Hint hint);
  static const char* Words(Hint hint);

  void Start() override;
  void LateUpdate() override;

  static bool Seen(Hint hint);

  // Editor-set.
  sw::Ref<sw::RectTransform> card;  // the hint's plate
  sw::Ref<sw::Text> text;
  sw::Ref<sw::RectTransform> hand;  // the moving hand of the "drag to move" hint

 private:
  void FindLevel();
  bool Due(Hint hint) const;
  // The same, with the bits of the hints seen (as kept in the settings) at hand.
  bool Due(Hint hint, int seen) const;
  bool Done(Hint hint) const;
  void Show(Hint hint);
  void Hide();
  void MoveHand();

  sw::Ref<sw::GameObject> _level;
  sw::Ref<MoveCtrl> _player;
  sw::Ref<PlayerWoodCtrl> _playerWood;
  sw::Ref<DragCtrl> _drag;
  std::vector<sw::Ref<PlayerWoodCtrl>>
      _rivalWood;  // found once a level, so that play allocates nothing
  sw::Ref<CameraPos> _finale;
  sw::Ref<TowerManager> _towers;  // the level's, found with it
  Hint _showing = Hint::Count;
  double _shownAt = 0.0;
  double _matchStart = -1.0;
  // Whether the match is played or ending, as LateUpdate found it for the checks it makes.
  bool _playing = false;
  bool _ending = false;
  sw::Vec2 _handHome{0.0f};
};
