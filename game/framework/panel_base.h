#pragma once

#include "engine/core/component.h"

// The base of every screen: a panel is shown by activating its scene object and hidden by
// deactivating it.
class PanelBase : public sw::Component {
 public:
  virtual void Open();
  virtual void Close();
};
