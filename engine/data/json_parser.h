#pragma once

// The field registry and codecs live beneath the component modules, in engine/fields; this
// header keeps the older include path working.
#include "engine/fields/json_parser.h"
