#include "engine/core/scene.h"

#include "engine/core/on_demand_rendering.h"
#include "engine/core/time.h"

#include <algorithm>
#include <cassert>
#include <unordered_map>

namespace sw {
namespace {

// Comparisons of game time allow for the rounding of many small frame times.
constexpr double kTimeEpsilon = 1e-6;

// The scenes alive on this thread, and the innermost one running a frame or its objects'
// callbacks. Both only mirror scenes that exist: a scene is in them exactly as long as it lives
// (or runs), so nothing of one run is left in them for the next.
thread_local std::vector<Scene*> tLiveScenes;
thread_local Scene* tRunning = nullptr;

int ExecutionOrder(const Component& c) {
  return ComponentRegistry::Of(c).executionOrder;
}

}  // namespace

class Scene::RunningScope {
 public:
  explicit RunningScope(Scene& scene) : _previous(tRunning) { tRunning = &scene; }
  ~RunningScope() { tRunning = _previous; }
  RunningScope(const RunningScope&) = delete;
  RunningScope& operator=(const RunningScope&) = delete;

 private:
  Scene* _previous;
};

Scene::Scene() {
  tLiveScenes.push_back(this);
  // Room for the delayed calls a match has running at once, so that starting one allocates
  // nothing.
  _routines.reserve(kRoutineRoom);
  _destroyQueue.reserve(kDestroyRoom);
  _delayedDestroys.reserve(kDestroyRoom);
}

Scene::~Scene() {
  const RunningScope running(*this);
  // Objects go first, while the systems they unregister from still exist; last made, first gone.
  while (!_roots.empty()) {
    DestroyNow(*_roots.back());
  }
  _templates.clear();
  for (std::vector<SceneSystem*>& hook : _hooks) {
    hook.clear();
  }
  while (!_systems.empty()) {
    // A system going may still look for the others: none finds one already gone.
    _found = {};
    _systems.pop_back();
  }
  std::erase(tLiveScenes, this);
}

Scene* Scene::Running() {
  if (tRunning != nullptr) {
    return tRunning;
  }
  return tLiveScenes.size() == 1 ? tLiveScenes.front() : nullptr;
}

const ComponentType& Scene::TypeOf(const Component& component) {
  const std::type_info* type = &typeid(component);
  auto it = _types.find(type);
  if (it == _types.end()) {
    it = _types.emplace(type, &ComponentRegistry::Of(component)).first;
  }
  return *it->second;
}

GameObject* Scene::CreateGameObject(std::string name, GameObject* parent) {
  return Attach(std::make_unique<GameObject>(*this, std::move(name)), parent);
}

GameObject* Scene::Attach(std::unique_ptr<GameObject> tree, GameObject* parent) {
  assert(tree != nullptr && tree->parent() == nullptr && !tree->_inScene);
  if (parent != nullptr) {
    return parent->AddChild(std::move(tree));
  }
  GameObject* raw = tree.get();
  raw->_inScene = true;
  _roots.push_back(std::move(tree));
  raw->UpdateActiveInHierarchy();
  raw->_transform.MarkChanged();
  MarkOrderDirty();
  if (raw->activeInHierarchy()) {
    raw->PropagateActivation(true);
  }
  return raw;
}

std::unique_ptr<GameObject> Scene::CopyTree(const GameObject& original,
                                            std::vector<std::pair<Object*, Object*>>& copies) {
  auto copy = std::make_unique<GameObject>(*this, original.name);
  copy->tag = original.tag;
  copy->layer = original.layer;
  copy->_activeSelf = original._activeSelf;
  copy->_transform.SetLocalPose(original._transform.localPosition(),
                                original._transform.localRotation(),
                                original._transform.localScale());
  copies.emplace_back(const_cast<GameObject*>(&original), copy.get());
  for (const auto& component : original._components) {
    const ComponentType& type = ComponentRegistry::Of(*component);
    assert(type.clone && "Instantiate needs a copyable component type");
    std::unique_ptr<Component> c = type.clone(*component);
    c->BindTo(*copy);
    copies.emplace_back(component.get(), c.get());
    copy->_components.push_back(std::move(c));
  }
  for (const auto& child : original._children) {
    std::unique_ptr<GameObject> childCopy = CopyTree(*child, copies);
    childCopy->_transform._parent = &copy->_transform;
    copy->_transform._children.push_back(&childCopy->_transform);
    copy->_children.push_back(std::move(childCopy));
  }
  return copy;
}

void Scene::AttachAll(std::vector<std::unique_ptr<GameObject>>& trees) {
  std::vector<Component*> starting;
  // Room for the objects that come to the root in play (a shot arrow, a gate), so that they
  // allocate nothing.
  _roots.reserve(_roots.size() + trees.size() + kSpareRoots);
  for (auto& tree : trees) {
    assert(tree != nullptr && tree->parent() == nullptr && !tree->_inScene);
    GameObject* raw = tree.get();
    raw->_inScene = true;
    _roots.push_back(std::move(tree));
    raw->UpdateActiveInHierarchy();
    raw->_transform.MarkChanged();
    raw->CollectActive(starting);
  }
  trees.clear();
  MarkOrderDirty();
  AwakeAndEnable(starting);
}

std::unique_ptr<GameObject> Scene::CopyWithReferences(const GameObject& original) {
  std::vector<std::pair<Object*, Object*>> copies;
  std::unique_ptr<GameObject> copy = CopyTree(original, copies);

  // References that point inside the copied subtree now point at the copies.
  std::unordered_map<Object*, Object*> map(copies.begin(), copies.end());
  const ObjectRemap remap = [&map](Object* o) {
    auto it = map.find(o);
    return it == map.end() ? o : it->second;
  };
  for (const auto& [from, to] : copies) {
    if (auto* component = dynamic_cast<Component*>(to)) {
      for (const FieldInfo& field : ComponentRegistry::Of(*component).fields) {
        field.access->Remap(*component, remap);
      }
    }
  }
  return copy;
}

GameObject* Scene::Instantiate(const GameObject& original, GameObject* parent) {
  return Attach(CopyWithReferences(original), parent);
}

std::unique_ptr<GameObject> Scene::PlacedCopy(const GameObject& original, const Vec3& position,
                                              const Quat& rotation, GameObject* parent) {
  std::unique_ptr<GameObject> copy = CopyWithReferences(original);
  if (parent != nullptr) {
    copy->_transform.SetLocalPose(parent->_transform.InverseTransformPoint(position),
                                  glm::inverse(parent->_transform.rotation()) * rotation,
                                  copy->_transform.localScale());
  } else {
    copy->_transform.SetPositionAndRotation(position, rotation);
  }
  return copy;
}

GameObject* Scene::Instantiate(const GameObject& original, const Vec3& position,
                               const Quat& rotation, GameObject* parent) {
  // Placed before it is attached, so that its Awake sees its pose.
  return Attach(PlacedCopy(original, position, rotation, parent), parent);
}

GameObject* Scene::InstantiateInactive(const GameObject& original, const Vec3& position,
                                       const Quat& rotation, GameObject* parent) {
  std::unique_ptr<GameObject> copy = PlacedCopy(original, position, rotation, parent);
  copy->_activeSelf = false;
  return Attach(std::move(copy), parent);
}

void Scene::Destroy(Object* object, float delay) {
  if (object == nullptr) {
    return;
  }
  if (delay > 0.0f) {
    _delayedDestroys.push_back({Ref<Object>(object), Time::timeAsDouble() + delay});
    return;
  }
  if (auto* go = dynamic_cast<GameObject*>(object)) {
    if (go->_markedForDestroy) {
      return;
    }
    go->_markedForDestroy = true;
  }
  _destroyQueue.push_back(Ref<Object>(object));
}

GameObject* Scene::Find(std::string_view name) const {
  if (name.find('/') != std::string_view::npos) {
    const size_t slash = name.find('/');
    const std::string_view first = name.substr(0, slash);
    for (const auto& root : _roots) {
      if (root->_activeSelf && root->name == first) {
        GameObject* found = root->Find(name.substr(slash + 1));
        if (found != nullptr && found->activeInHierarchy()) {
          return found;
        }
      }
    }
    return nullptr;
  }
  GameObject* found = nullptr;
  const auto visit = [&](auto&& self, GameObject& o) -> bool {
    if (!o._activeSelf) {
      return true;
    }
    if (o.name == name) {
      found = &o;
      return false;
    }
    for (auto& child : o._children) {
      if (!self(self, *child)) {
        return false;
      }
    }
    return true;
  };
  for (const auto& root : _roots) {
    if (!visit(visit, *root)) {
      break;
    }
  }
  return found;
}

GameObject* Scene::CreateTemplate(std::string name) {
  _templates.push_back(std::make_unique<GameObject>(*this, std::move(name)));
  return _templates.back().get();
}

void Scene::DestroyTemplate(GameObject* templateRoot) {
  auto it = std::find_if(_templates.begin(), _templates.end(),
                         [&](const auto& t) { return t.get() == templateRoot; });
  if (it != _templates.end()) {
    _templates.erase(it);
  }
}

bool Scene::IsTemplate(const GameObject& object) const {
  const GameObject* top = &object;
  while (top->parent() != nullptr) {
    top = top->parent();
  }
  return std::any_of(_templates.begin(), _templates.end(),
                     [&](const auto& t) { return t.get() == top; });
}

std::unique_ptr<GameObject> Scene::Detach(GameObject& object) {
  GameObject* parent = object.parent();
  std::vector<std::unique_ptr<GameObject>>& siblings =
      parent != nullptr ? parent->_children : (object._inScene ? _roots : _templates);
  auto it = std::find_if(siblings.begin(), siblings.end(),
                         [&](const auto& s) { return s.get() == &object; });
  assert(it != siblings.end());
  std::unique_ptr<GameObject> owned = std::move(*it);
  siblings.erase(it);
  if (parent != nullptr) {
    auto& links = parent->_transform._children;
    links.erase(std::remove(links.begin(), links.end(), &object._transform), links.end());
  }
  object._transform._parent = nullptr;
  object._inScene = false;
  object.UpdateActiveInHierarchy();
  MarkOrderDirty();
  return owned;
}

std::vector<Component*>& Scene::AcquireScratch() {
  if (_scratchDepth == _scratch.size()) {
    _scratch.emplace_back();
  }
  std::vector<Component*>& list = _scratch[_scratchDepth++];
  list.clear();
  return list;
}

void Scene::ReleaseScratch() {
  assert(_scratchDepth > 0);
  _scratchDepth--;
}

void Scene::AwakeAndEnable(std::vector<Component*>& components) {
  const RunningScope running(*this);
  const auto earlier = [](Component* a, Component* b) {
    return ExecutionOrder(*a) < ExecutionOrder(*b);
  };
  // Usually everything has the default order: skip the sort and its buffer.
  if (!std::is_sorted(components.begin(), components.end(), earlier)) {
    std::stable_sort(components.begin(), components.end(), earlier);
  }
  for (Component* c : components) {
    // An earlier Awake may have deactivated or destroyed what follows.
    GameObject& owner = *c->_gameObject;
    if (!owner.activeInHierarchy()) {
      continue;
    }
    if (!c->_awoken) {
      c->_awoken = true;
      c->Awake();
    }
    if (c->_enabled && !c->_enableCalled && owner.activeInHierarchy()) {
      c->_enableCalled = true;
      c->OnEnable();
      if (!c->_started) {
        _pendingStart.push_back(c);
      }
    }
  }
}

void Scene::DisableAll(const std::vector<Component*>& components) {
  const RunningScope running(*this);
  for (Component* c : components) {
    StopRoutines(*c);
    if (c->_enableCalled) {
      c->_enableCalled = false;
      c->OnDisable();
    }
  }
}

bool Scene::HasPerFrameHooks(const GameObject& tree) {
  return !tree.VisitComponents(true, [this](Component& c) {
    const ComponentType& type = TypeOf(c);
    return !(type.hasFixedUpdate || type.hasUpdate || type.hasLateUpdate);
  });
}

void Scene::RebuildOrder() {
  _fixedUpdateOrder.clear();
  _updateOrder.clear();
  _lateUpdateOrder.clear();
  // One walk of the hierarchy; then execution order first, hierarchy order within it.
  std::vector<OrderEntry>& entries = _orderEntries;
  entries.clear();
  for (const auto& root : _roots) {
    root->VisitComponents(true, [&](Component& c) {
      const ComponentType& type = TypeOf(c);
      if (type.hasFixedUpdate || type.hasUpdate || type.hasLateUpdate) {
        entries.push_back({type.executionOrder, entries.size(), &c, &type});
      }
      return true;
    });
  }
  std::sort(entries.begin(), entries.end(), [](const OrderEntry& a, const OrderEntry& b) {
    return a.order != b.order ? a.order < b.order : a.sequence < b.sequence;
  });
  for (const OrderEntry& e : entries) {
    if (e.type->hasFixedUpdate) {
      _fixedUpdateOrder.push_back(e.component);
    }
    if (e.type->hasUpdate) {
      _updateOrder.push_back(e.component);
    }
    if (e.type->hasLateUpdate) {
      _lateUpdateOrder.push_back(e.component);
    }
  }
  _orderDirty = false;
}

template <class F>
void Scene::ForEachRunnable(const std::vector<Component*>& list, F&& call) {
  if (_orderDirty) {
    RebuildOrder();
  }
  // New components join at the next walk; nothing is freed before the end of the frame.
  const size_t count = list.size();
  for (size_t i = 0; i < count; ++i) {
    Component* c = list[i];
    if (c->_started && c->_enabled && c->_gameObject->activeInHierarchy()) {
      call(*c);
    }
  }
}

void Scene::RunFixedSteps() {
  _stepsLastFrame = 0;
  const float step = Time::_fixedDeltaTime;
  if (step <= 0.0f) {
    return;
  }
  // Systems are walked by index in every pass: one may be made during the pass (a contact
  // reaction starts the scene's first tween), and the list then grows under the walk.
  while (Time::_fixedTime + step <= Time::_time + kTimeEpsilon) {
    Time::_fixedTime += step;
    Time::_inFixedStep = true;
    ForEachRunnable(_fixedUpdateOrder, [](Component& c) { c.FixedUpdate(); });
    const std::vector<SceneSystem*>& stepping = _hooks[kFixedStepHook];
    for (size_t i = 0; i < stepping.size(); ++i) {
      stepping[i]->FixedStep(step);
    }
    Time::_inFixedStep = false;
    _stepsLastFrame++;
  }
}

void Scene::RunStarts() {
  // Starts may make objects whose Starts wait for the next frame.
  _startingNow.swap(_pendingStart);
  _pendingStart.clear();
  // The two lists trade their room each frame: both keep the larger, so that a frame that
  // switches many things on for the first time (a reward's coins) finds it.
  _pendingStart.reserve(_startingNow.capacity());
  for (Component* c : _startingNow) {
    if (c->_started) {
      continue;
    }
    if (c->isActiveAndEnabled()) {
      c->_started = true;
      c->Start();
    }
    // A component disabled before its Start gets it when next enabled.
  }
  _startingNow.clear();
}

void Scene::StartRoutine(Component& owner, Routine routine) {
  if (!routine || routine()) {
    return;
  }
  _routines.push_back({Ref<Component>(&owner), std::move(routine), Time::frameCount()});
}

void Scene::StopRoutines(const Component& owner) {
  for (RoutineEntry& r : _routines) {
    if (r.owner.Get() == &owner) {
      r.routine = nullptr;
    }
  }
}

void Scene::Invoke(Component& owner, std::function<void()> call, float delay) {
  _timedCalls.push_back({Ref<Component>(&owner), Time::timeAsDouble() + delay, std::move(call)});
}

void Scene::RunRoutines() {
  const int64_t frame = Time::frameCount();
  // Routines started during this walk are appended and wait for the next frame.
  const size_t routineCount = _routines.size();
  for (size_t i = 0; i < routineCount; ++i) {
    if (!_routines[i].routine || !_routines[i].owner || _routines[i].startFrame >= frame) {
      continue;
    }
    Routine current = std::move(_routines[i].routine);
    const bool finished = current();
    // The routine may have been stopped meanwhile (its owner deactivated itself).
    if (!finished && _routines[i].owner && _routines[i].owner->_gameObject->activeInHierarchy()) {
      _routines[i].routine = std::move(current);
    }
  }
  std::erase_if(_routines, [](const RoutineEntry& r) { return !r.routine || !r.owner; });

  const double now = Time::timeAsDouble() + kTimeEpsilon;
  const size_t callCount = _timedCalls.size();
  for (size_t i = 0; i < callCount; ++i) {
    if (_timedCalls[i].call && _timedCalls[i].owner && _timedCalls[i].due <= now) {
      std::function<void()> call = std::move(_timedCalls[i].call);
      _timedCalls[i].call = nullptr;
      call();
    }
  }
  std::erase_if(_timedCalls, [](const TimedCall& t) { return !t.call || !t.owner; });

  for (DelayedDestroy& d : _delayedDestroys) {
    if (d.target && d.due <= now) {
      Destroy(d.target.Get());
      d.target = Ref<Object>();
    }
  }
  std::erase_if(_delayedDestroys, [](const DelayedDestroy& d) { return !d.target; });
}

void Scene::DestroyNow(Component& component) {
  const RunningScope running(*this);
  StopRoutines(component);
  if (component._enableCalled) {
    component._enableCalled = false;
    component.OnDisable();
  }
  if (component._awoken) {
    component.OnDestroy();
  }
  std::erase(_pendingStart, &component);
  auto& list = component._gameObject->_components;
  auto it =
      std::find_if(list.begin(), list.end(), [&](const auto& c) { return c.get() == &component; });
  if (it != list.end()) {
    std::unique_ptr<Component> owned = std::move(*it);
    list.erase(it);
    MarkOrderDirty();
  }
}

void Scene::DestroyNow(GameObject& object) {
  const RunningScope running(*this);
  object._markedForDestroy = true;
  std::vector<Component*>& all = AcquireScratch();
  object.VisitComponents(true, [&](Component& c) {
    all.push_back(&c);
    return true;
  });
  DisableAll(all);
  for (Component* c : all) {
    // OnDisable may have moved an object out of the dying subtree (a pool taking its pieces
    // back): it lives on, and its components are not torn down.
    if (!c->_gameObject->transform().IsChildOf(object.transform())) {
      continue;
    }
    if (c->_awoken) {
      c->_awoken = false;
      c->OnDestroy();
    }
    std::erase(_pendingStart, c);
  }
  ReleaseScratch();
  // OnDestroy may itself have detached or re-parented things; detach what is still ours.
  std::unique_ptr<GameObject> owned = Detach(object);
}

void Scene::FlushDestroyed() {
  // OnDestroy may mark more objects; keep going until the queue stays empty.
  for (size_t i = 0; i < _destroyQueue.size(); ++i) {
    Object* target = _destroyQueue[i].Get();
    if (target == nullptr) {
      continue;
    }
    if (auto* go = dynamic_cast<GameObject*>(target)) {
      DestroyNow(*go);
    } else if (auto* c = dynamic_cast<Component*>(target)) {
      DestroyNow(*c);
    }
  }
  _destroyQueue.clear();
}

void Scene::RunFrame(float unscaledDelta) {
  const RunningScope running(*this);
  // 1. Advance time.
  const float clipped = std::clamp(unscaledDelta, 0.0f, Time::kMaximumDeltaTime);
  Time::_frameCount++;
  Time::_unscaledTime += clipped;
  Time::_deltaTime = clipped * Time::_timeScale;
  Time::_time += Time::_deltaTime;

  // 2. Physics steps.
  RunFixedSteps();

  // 3. Pending Starts.
  RunStarts();

  // 4. Update.
  ForEachRunnable(_updateOrder, [](Component& c) { c.Update(); });

  // 5. Routines and timed calls.
  RunRoutines();

  // 6. Tweens.
  for (size_t i = 0; i < _hooks[kTweensHook].size(); ++i) {
    _hooks[kTweensHook][i]->UpdateTweens(Time::_deltaTime);
  }

  // 7. LateUpdate.
  ForEachRunnable(_lateUpdateOrder, [](Component& c) { c.LateUpdate(); });

  // 8. Animation and particles.
  for (size_t i = 0; i < _hooks[kAnimateHook].size(); ++i) {
    _hooks[kAnimateHook][i]->Animate(Time::_deltaTime);
  }

  // 9. Render the 3D scene, then the UI, on the frames that draw.
  _renderedThisFrame = _renderEnabled && OnDemandRendering::BeginRenderStep();
  if (_renderedThisFrame) {
    for (size_t i = 0; i < _hooks[kRenderHook].size(); ++i) {
      _hooks[kRenderHook][i]->Render();
    }
    for (size_t i = 0; i < _hooks[kRenderUIHook].size(); ++i) {
      _hooks[kRenderUIHook][i]->RenderUI();
    }
  }

  // 10. Destroy what was marked.
  FlushDestroyed();
  for (size_t i = 0; i < _hooks[kEndFrameHook].size(); ++i) {
    _hooks[kEndFrameHook][i]->EndFrame();
  }
}

}  // namespace sw
