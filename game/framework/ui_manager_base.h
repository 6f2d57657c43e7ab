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
// its class ("StartPanel"). The static calls work on the panels of the scene they name, else on
// the running scene's (sw::Scene::Running).
class UIManagerBase : public ManagerBase<UIManager> {
 public:
  // Collects the panels before any other component asks for one.
  static constexpr int kExecutionOrder = -500;

  void Awake() override;
  // Wakes each hidden panel once, before play, and hides it again: a panel's first showing then
  // makes nothing (its listeners, its layout records).
  void Start() override;

  template <class T>
  static T* GetPanel() {
    return FindPanel<T>(panelMap());
  }
  template <class T>
  static T* GetPanel(const sw::Scene& scene) {
    return FindPanel<T>(panelMap(scene));
  }
  template <class T>
  static void OpenPanel() {
    if (T* panel = GetPanel<T>()) {
      panel->Open();
    }
  }
  template <class T>
  static void OpenPanel(const sw::Scene& scene) {
    if (T* panel = GetPanel<T>(scene)) {
      panel->Open();
    }
  }
  template <class T>
  static void ClosePanel() {
    if (T* panel = GetPanel<T>()) {
      panel->Close();
    }
  }

  // The panels by object name of the running scene, or of `scene`; empty when there is none.
  static const std::map<std::string, sw::Ref<PanelBase>>& panelMap();
  static const std::map<std::string, sw::Ref<PanelBase>>& panelMap(const sw::Scene& scene);

 private:
  template <class T>
  static T* FindPanel(const std::map<std::string, sw::Ref<PanelBase>>& panels) {
    const std::string name = sw::ComponentRegistry::ClassName(typeid(T));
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

  void GetPanelToDict();
};

class UIManager : public UIManagerBase {};
