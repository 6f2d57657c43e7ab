#pragma once

#include "engine/core/scene_system.h"

// The analytics service the match controller starts. This build keeps it local: it records
// that it started, once a run (in the running scene, sw::Scene::Running), and sends nothing
// anywhere.
class Analytics {
 public:
  static void Start();
};

// Whether the scene's run has started its analytics.
class AnalyticsSession : public sw::SceneSystem {
 public:
  using SceneSystem::SceneSystem;

  bool started = false;
};
