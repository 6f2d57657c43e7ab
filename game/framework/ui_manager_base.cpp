/*
 * Gathers the panels below the UI canvas into the scene's PanelRegistry and answers lookups from
 * it. Awake fills the map and Start walks it to wake hidden panels. Both panelMap overloads return
 * a reference to that map or to a shared empty one, so callers need no null check.
 */
#include "game/framework/ui_manager_base.h"

#include "engine/core/game_object.h"
#include "engine/data/component_fields.h"
#include "engine/ui/canvas.h"
#include "game/ui/pos_change.h"

namespace {

const bool kRegistered = [] {
  sw::Fields<UIManager>("UIManager", UIManagerBase::kExecutionOrder);
  return true;
}();

// The map is static because callers pass the reference on, so it must outlive the call.
const std::map<std::string, sw::Ref<PanelBase>>& NoPanels() {
  static const std::map<std::string, sw::Ref<PanelBase>> kNone;
  return kNone;
}

}  // namespace

void UIManagerBase::Awake() {
  GetPanelToDict();
  // The canvas camera (empty for an overlay canvas) serves the coordinate conversions.
  const sw::Canvas* canvas = gameObject().GetComponent<sw::Canvas>();
  PosChange::SetUGUICamera(canvas != nullptr ? canvas->worldCamera.Get() : nullptr);
}

void UIManagerBase::Start() {
  for (const auto& [name, ref] : panelMap(scene())) {
    PanelBase* panel = ref.Get();
    if (panel == nullptr) {
      continue;
    }
    sw::GameObject& object = panel->gameObject();
    const sw::GameObject* parent = object.parent();
    // A panel already active is passed over, since the two calls below would leave it hidden.
    if (object.activeSelf() || (parent != nullptr && !parent->activeInHierarchy())) {
      continue;
    }
    object.SetActive(true);
    object.SetActive(false);
  }
}

const std::map<std::string, sw::Ref<PanelBase>>& UIManagerBase::panelMap() {
  const sw::Scene* scene = sw::Scene::Running();
  return scene != nullptr ? panelMap(*scene) : NoPanels();
}

const std::map<std::string, sw::Ref<PanelBase>>& UIManagerBase::panelMap(const sw::Scene& scene) {
  const PanelRegistry* registry = scene.FindSystem<PanelRegistry>();
  return registry != nullptr ? registry->panels : NoPanels();
}

void UIManagerBase::GetPanelToDict() {
  auto& panelMap = scene().System<PanelRegistry>().panels;
  // Without this, a second run would meet its own earlier names and report them as duplicates.
  panelMap.clear();
  for (PanelBase* panel : gameObject().GetComponentsInChildren<PanelBase>(true)) {
    const std::string& name = panel->gameObject().name;
    if (panelMap.count(name) != 0) {
      // Panels are looked up by name: a second one would be unreachable.
      sw::Log::Error("two panels under the UI canvas are named '" + name +
                     "'; the panels from the second on are not registered");
      // Ends the whole walk: with panels A, B, A, C the map keeps A and B, and C is left out too.
      return;
    }
    panelMap.emplace(name, sw::Ref<PanelBase>(panel));
  }
}
