#pragma once

#include "engine/core/action.h"

// A parameterless callback bound to a target object and one of its operations:
// `StateEvent(this, &TowerCtrl::ToEndGameState)`. It is skipped, never called, once its target is
// destroyed; two made from the same target and operation are equal.
using StateEvent = sw::Action;
// The hook lists of a state run their callbacks in order of registration.
using StateEventList = sw::ActionList;
