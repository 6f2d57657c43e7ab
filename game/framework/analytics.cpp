#include "game/framework/analytics.h"

#include "engine/core/log.h"

namespace {

bool gStarted = false;

}  // namespace

void Analytics::Start() {
  if (gStarted) {
    return;
  }
  gStarted = true;
  sw::Log::Info("analytics: started (local only, nothing is sent)");
}

bool Analytics::started() {
  return gStarted;
}
