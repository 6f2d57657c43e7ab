#pragma once

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/data/template_ref.h"
#include "engine/physics/collider.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class PlayerWoodCtrl;
class Timer;
class WoodCtrl;

// A tower takes wood from one carrier at a time. Every 0.05 s it looks for a character standing
// in its delivery zone, a pad on the ground in front of it (and a little around it) painted in the
// owner's colour; while it serves one, each tick flies the top piece of that
// carrier's stack into the next block, which grows into view and fades from white to the
// carrier's colour. A carrier of another colour takes the tower over and overwrites the blocks
// from the bottom. When the owner delivers again after every block has been filled for it, the
// tower is full: the match ends, the ladder grows in the winner's colour, the tower bursts, the
// finale rig moves to it and the winner climbs.
//
// Children, in order: the base (child 0), the ladder (child 1), the blocks in filling order
// (children 2 and on, at least one). The zone is a unit box under the base, so that it takes the
// base's colour; its x and z extent on the ground is where delivery happens. The zones of
// neighbouring towers never overlap, so a carrier is only ever in one tower's zone and its stack
// is never split between two towers.
class TowerCtrl : public sw::Component {
 public:
  static constexpr float kCheckInterval = 0.05f;
  // Without a zone object the zone is this rectangle, in the tower's own frame: 4 wide, from
  // 4 in front of the tower's centre to 1.9 behind it. Towers stand 4.4 apart.
  static constexpr float kZoneHalfWidth = 2.0f;
  static constexpr float kZoneFront = 4.0f;
  static constexpr float kZoneBack = 1.9f;
  // The flag's pole, from the top it stands on to its tip.
  static constexpr float kFlagHeight = 1.4f;
  static constexpr float kFlyTime = 0.1f;
  static constexpr float kFadeTime = 1.0f;
  static constexpr float kGrowTime = 0.2f;
  static constexpr float kLadderTime = 0.1f;
  static constexpr float kPunchTime = 0.4f;

  void Awake() override;
  void OnDestroy() override;

  // The carrier check, run by the tower's interval timer.
  void RayForCircle();

  // Editor-set.
  int32_t startColor = 0;
  sw::TemplateRef explosion;
  std::vector<sw::Ref<sw::GameObject>> startPos;
  // The delivery zone's pad: a unit box scaled to the zone, under the base.
  sw::Ref<sw::GameObject> zone;
  // The flag, under the base so that it takes the owner's colour: it rides on the top of the
  // highest block shown, so that it marks how far the tower has grown.
  sw::Ref<sw::GameObject> flag;

  // Free for a rival to pick: no carrier has delivered here yet.
  bool isEmpty = false;

  // Read by the tower manager, the tests and the trace.
  int BlockCount() const { return static_cast<int>(_blocksTrans.size()); }
  int32_t BlockState(int index) const { return _blocksState[static_cast<size_t>(index)]; }
  sw::Transform& BlockTransform(int index) const {
    return _blocksTrans[static_cast<size_t>(index)]->transform();
  }
  sw::MeshRenderer* BlockRenderer(int index) const {
    return _blocksRender[static_cast<size_t>(index)].Get();
  }
  sw::Transform& LadderTransform() const { return _ladderTrans->transform(); }
  const std::vector<sw::Ref<sw::MeshRenderer>>& BottomRenderers() const { return _bottomsRender; }
  int32_t NowBlockIndex() const { return _nowBlockIndex; }
  int32_t LastPlayerId() const { return _lastPlayerId; }
  PlayerWoodCtrl* NowPlayer() const;
  bool IsEnd() const { return isEnd; }
  // Blocks that hold the current owner's colour: the owner's progress towards a full tower.
  int OwnerFill() const;
  // The top of the tower as it stands (world space): the flag's tip, or the highest block shown.
  sw::Vec3 TopPoint() const;
  // The point (world space) stands in this tower's delivery zone; height does not count.
  bool InZone(const sw::Vec3& point) const;
  // This tower's index under its tower manager (-1 when it has none): the trace names it so.
  int TowerIndex() const;

 private:
  void MoveWood();
  void BlockReached(WoodCtrl& wood, int block);
  // The height of the block's top in the tower's frame, at its full size.
  float BlockTop(int block) const;
  void Completion(WoodCtrl& wood);
  sw::Ref<sw::GameObject> _burst;  // made with the level from `explosion`, switched off
  // A delivery repaints the base and marks the tower as taken.
  void ChangBottomColor(const std::shared_ptr<sw::Material>& material);
  void PaintBottom(const std::shared_ptr<sw::Material>& material);
  void ToEndGameState();
  void EndGame();

  std::vector<sw::Ref<sw::GameObject>> _blocksTrans;
  sw::Ref<sw::GameObject> _ladderTrans;
  std::vector<sw::Ref<sw::MeshRenderer>> _bottomsRender;
  std::vector<sw::Ref<sw::MeshRenderer>> _blocksRender;
  std::vector<int32_t> _blocksState;
  sw::Ref<PlayerWoodCtrl> _nowPlayer;
  sw::Ref<Timer> timer;
  int32_t _nowBlockIndex = 0;
  int32_t _maxBlockIndex = 0;
  int32_t _lastPlayerId = 0;
  int _topBlock = -1;  // the highest block shown, -1 while none is
  bool isPlayerEnter = false;
  bool isPlayerStay = false;
  bool isEnd = false;

  // Reused by every check, so that steady play does not allocate.
  std::vector<sw::Collider*> _hits;
  int _carrierMask = 0;  // the characters' layer, resolved by name when the tower wakes

  // Pieces in the air. One leaves per tick, at most every 0.05 s, and each flies 0.1 s, so a
  // handful of slots never wraps onto a piece still flying.
  struct Flight {
    sw::Ref<WoodCtrl> wood;
    int block = 0;
  };
  static constexpr int kFlightSlots = 8;
  std::array<Flight, kFlightSlots> _flights{};
  int _nextFlight = 0;
};
