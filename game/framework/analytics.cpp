/*
 * Marks the running scene's analytics as started and logs it; without a running scene, or on a
 * repeat, nothing happens.
 */
#include "game/framework/analytics.h"

#include "engine/core/log.h"
#include "engine/core/scene.h"

void Analytics::Start() {
  sw::Scene* scene = sw::Scene::Running();
  if (scene == nullptr || scene->System<AnalyticsSession>().started) {
    return;
  }
  scene->System<AnalyticsSession>().started = true;
  sw::Log::Info("analytics: started (local only, nothing is sent)");
}
