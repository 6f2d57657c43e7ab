#pragma once

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"

#include <cstdint>
#include <vector>

class TowerCtrl;

// What the towers need of a character that carries wood to them: who it is, whether a tower may
// serve it, and its climb once its tower is full. The characters implement it, so that the
// economy knows nothing more of them (characters include economy, never the other way round).
class TowerCarrier : public sw::Component {
 public:
  // The character's id: 1 the player, 2 to 4 the rivals.
  virtual int32_t CarrierId() const = 0;
  // Whether `tower` may serve this carrier (the player: any tower).
  virtual bool ServedAt(const TowerCtrl& /*tower*/) const { return true; }
  // Climbs a full tower by its three climb points: the foot, the top, the standing point.
  virtual void ClimbTower(const std::vector<sw::Ref<sw::GameObject>>& trans) = 0;
};
