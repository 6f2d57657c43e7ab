#pragma once

#include "engine/core/component_registry.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/scene_system.h"
#include "game/framework/manager_base.h"
#include "game/framework/panel_base.h"

#include <map>
#include <string>

class UIManager;

// The panels under a scene's UI canvas, by object name: the scene's own, gone with it.
class PanelRegistry : public sw::SceneSystem {
 public:
  using SceneSystem::SceneSystem;

  std::map<std::string, sw::Ref<PanelBase>> panels;
};

// Collects every panel under the UI canvas, hidden ones too, into a map keyed by the panel's
// object name, and opens and closes panels by class: each panel's object is named exactly like
// its class ("StartPanel"). The static calls work on the running scene's panels
// (sw::Scene::Running).
class UIManagerBase : public ManagerBase<UIManager> {
 public:
  // Collects the panels before any other component asks for one.
  static constexpr int kExecutionOrder = -500;

  void Awake() override;

  template <class T>
  static T* GetPanel() {
    const std::string name = sw::ComponentRegistry::ClassName(typeid(T));
    const auto& panels = panelMap();
    auto it = panels.find(name);
    if (it == panels.end() || !it->second) {
      sw::Log::Error("no panel named '" + name + "' is registered under the UI canvas");
      return nullptr;
    }
    T* panel = dynamic_cast<T*>(it->second.Get());
    if (panel == nullptr) {
      sw::Log::Error("the panel '" + name + "' is not a " + name);
    }
    return panel;
  }
  template <class T>
  static void OpenPanel() {
    if (T* panel = GetPanel<T>()) {
      panel->Open();
    }
  }
  template <class T>
  static void ClosePanel() {
    if (T* panel = GetPanel<T>()) {
      panel->Close();
    }
  }

  // The running scene's panels by object name; empty without a running scene.
  static const std::map<std::string, sw::Ref<PanelBase>>& panelMap();

 private:
  void GetPanelToDict();
};

class UIManager : public UIManagerBase {};
