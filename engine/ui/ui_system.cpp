/*
 * Sorts a scene's canvases, lays out their rectangles, routes the left mouse button to buttons and
 * input fields, and turns the graphics into one quad mesh that UIBatch draws. Layout, hit testing
 * and mesh building all walk _drawOrder, so it has to be current first: ProcessInput and BuildMesh
 * call UpdateLayout, which sorts before anything else, while Raycast uses the order as it finds
 * it. The sort and the walk of the object tree are cached against the scene's structure version,
 * but the rectangles are computed anew on each UpdateLayout.
 */
#include "engine/ui/ui_system.h"

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/font_cache.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rect_transform_utility.h"
#include "engine/ui/ui_batch.h"

#include <SDL.h>

namespace sw {
namespace {

int ModeRank(const Canvas& canvas) {
  if (canvas.renderMode == RenderMode::WorldSpace) {
    return 0;
  }
  // A screen-space canvas is ranked by its event camera and not by its mode, so one without a
  // camera sorts among the overlays.
  return canvas.eventCamera() != nullptr ? 1 : 2;
}

bool IsNested(const Canvas& canvas) {
  const GameObject* parent = canvas.gameObject().parent();
  return parent != nullptr && parent->GetComponentInParent<Canvas>() != nullptr;
}

// The text resolution of world-space canvases, in pixels per UI unit.
constexpr float kWorldPixelsPerUnit = 1.0f;

}  // namespace

UISystem::UISystem(Scene& scene) : SceneSystem(scene) {}

// Defaulted here and not in the header, where UIBatch is only declared: unique_ptr needs the
// complete type to delete it.
UISystem::~UISystem() = default;

void UISystem::Register(Canvas& canvas) {
  for (const Ref<Canvas>& c : _canvases) {
    if (c.Get() == &canvas) {
      return;
    }
  }
  _canvases.emplace_back(&canvas);
  // Room to draw every registered canvas at once: one shown later (a gate's label) then makes
  // the frame's lists no longer.
  _drawOrder.reserve(_canvases.size());
  _sortedFrom.reserve(_canvases.size());
  _stepsOf.reserve(_canvases.size());
}

void UISystem::Unregister(Canvas& canvas) {
  std::erase_if(_canvases, [&](const Ref<Canvas>& c) { return !c || c.Get() == &canvas; });
}

UISystem::SortedFrom UISystem::SortKey(const Ref<Canvas>& ref) {
  const Canvas* canvas = ref.Get();
  if (canvas == nullptr) {
    return {};
  }
  return {canvas, canvas->worldCamera.Get(), canvas->renderMode, canvas->sortingOrder,
          canvas->enabled()};
}

bool UISystem::SortedFromTheSame() const {
  // The sizes are compared before the loop, which indexes both lists by the same i. _sorted covers
  // the first call, when a structure version of 0 would match the initial _sortedVersion.
  if (!_sorted || _sortedVersion != scene().structureVersion() ||
      _sortedFrom.size() != _canvases.size()) {
    return false;
  }
  for (size_t i = 0; i < _canvases.size(); ++i) {
    if (!(SortKey(_canvases[i]) == _sortedFrom[i])) {
      return false;
    }
  }
  return true;
}

void UISystem::SortCanvases() {
  // Whether a canvas is drawn and where also depends on the objects above it (active, nested),
  // which change only with the scene's structure.
  if (SortedFromTheSame()) {
    return;
  }
  // Keys are taken of all registered canvases, drawn or not, so that enabling a disabled one later
  // shows up as a change.
  _sortedFrom.clear();
  for (const Ref<Canvas>& ref : _canvases) {
    _sortedFrom.push_back(SortKey(ref));
  }
  _sortedVersion = scene().structureVersion();
  _sorted = true;
  _drawOrder.clear();
  for (const Ref<Canvas>& ref : _canvases) {
    Canvas* canvas = ref.Get();
    if (canvas == nullptr || !canvas->isActiveAndEnabled() || IsNested(*canvas)) {
      continue;
    }
    // Insertion keeps canvases of equal rank in the order they were enabled.
    auto at = _drawOrder.end();
    // Steps back from the end past the canvases that belong after this one. With overlays of order
    // 0 and 5 in place, another overlay of order 0 passes the 5 and stops behind the first 0; a
    // world-space canvas of order 9 passes both, as rank 0 comes before rank 2.
    while (at != _drawOrder.begin()) {
      const Canvas* before = *(at - 1);
      const int rb = ModeRank(*before);
      const int rc = ModeRank(*canvas);
      if (rb < rc || (rb == rc && before->sortingOrder <= canvas->sortingOrder)) {
        break;
      }
      --at;
    }
    _drawOrder.insert(at, canvas);
  }
}

uint32_t UISystem::NewSlot() {
  _slots.emplace_back();
  return static_cast<uint32_t>(_slots.size() - 1);
}

// Parents are recorded before their children, so a run of the list fills a slot before a step
// reads it. For a first canvas object with one child, each with a rectangle, slot 0 is the empty
// one and slot 1 the canvas's surroundings; the canvas's step reads slot 1 and fills 2, and the
// child's reads 2 and fills 3.
void UISystem::RecordSteps(GameObject& object, uint32_t parentSlot) {
  if (!object.activeSelf()) {
    return;
  }
  uint32_t own = kNoSlot;
  for (const auto& c : object.components()) {
    if (auto* rect = ComponentAs<RectTransform>(*c)) {
      LayoutStep step{rect, parentSlot, kNoSlot};
      // Only the object's first rectangle gets a slot; further ones are laid out in the same
      // parent, but the children do not sit in them.
      if (own == kNoSlot) {
        own = NewSlot();
        step.ownSlot = own;
      }
      _steps.push_back(step);
    }
  }
  // Below an object without a rectangle, elements are laid out in nothing (slot 0).
  const uint32_t childSlot = own != kNoSlot ? own : 0;
  for (int i = 0; i < object.childCount(); ++i) {
    RecordSteps(*object.GetChild(i), childSlot);
  }
}

void UISystem::RecordSteps() {
  _steps.clear();
  _slots.clear();
  _stepsOf.clear();
  NewSlot();  // slot 0: no rectangle, of size zero
  for (Canvas* canvas : _drawOrder) {
    CanvasSteps of;
    of.canvas = canvas;
    of.first = _steps.size();
    of.topSlot = NewSlot();
    RecordSteps(canvas->gameObject(), of.topSlot);
    of.count = _steps.size() - of.first;
    _stepsOf.push_back(of);
  }
  _stepsVersion = scene().structureVersion();
  _stepsKnown = true;
}

void UISystem::UpdateLayout() {
  SortCanvases();
  // The order is compared as well as the version: when sortingOrder swaps two canvases, the
  // scene's structure stays the same but the steps are still grouped by the old order.
  bool same = _stepsKnown && _stepsVersion == scene().structureVersion() &&
              _stepsOf.size() == _drawOrder.size();
  for (size_t i = 0; same && i < _drawOrder.size(); ++i) {
    same = _stepsOf[i].canvas == _drawOrder[i];
  }
  if (!same) {
    RecordSteps();
  }
  for (const CanvasSteps& of : _stepsOf) {
    Canvas* canvas = of.canvas;
    canvas->UpdateRootRect();
    const GameObject* holder = canvas->gameObject().parent();
    const RectTransform* parent =
        holder != nullptr ? holder->GetComponent<RectTransform>() : nullptr;
    _slots[of.topSlot] = {parent, parent != nullptr ? parent->size() : Vec2(0.0f)};
    for (size_t i = of.first; i < of.first + of.count; ++i) {
      const LayoutStep& step = _steps[i];
      const LayoutSlot in = _slots[step.parentSlot];
      step.rect->ApplyLayoutIn(in.rect, in.size);
      if (step.ownSlot != kNoSlot) {
        _slots[step.ownSlot] = {step.rect, step.rect->SizeIn(in.size)};
      }
    }
  }
}

Graphic* UISystem::Raycast(const Vec2& screen) {
  Graphic* top = nullptr;
  for (Canvas* canvas : _drawOrder) {
    const Camera* camera = canvas->eventCamera();
    if (canvas->renderMode == RenderMode::WorldSpace && camera == nullptr) {
      continue;
    }
    canvas->gameObject().VisitComponents(false, [&](Component& c) {
      auto* graphic = dynamic_cast<Graphic*>(&c);
      if (graphic == nullptr || !graphic->enabled() || !graphic->raycastTarget) {
        return true;
      }
      RectTransform* rect = graphic->rectTransform();
      if (rect != nullptr &&
          RectTransformUtility::RectangleContainsScreenPoint(*rect, screen, camera)) {
        // Later graphics are drawn on top, so the last match wins and the walk cannot stop at the
        // first.
        top = graphic;
      }
      return true;
    });
  }
  return top;
}

void UISystem::ProcessInput() {
  if (_inputFrame == Time::frameCount()) {
    return;
  }
  _inputFrame = Time::frameCount();
  UpdateLayout();

  const Vec2 pointer = Input::mousePosition();
  const auto buttonUnder = [&](Graphic* hit) {
    return hit != nullptr ? hit->gameObject().GetComponentInParent<Button>() : nullptr;
  };
  if (Input::GetMouseButtonDown(0)) {
    Graphic* hit = Raycast(pointer);
    Button* button = buttonUnder(hit);
    _pressed = button != nullptr && button->interactable && button->isActiveAndEnabled() ? button
                                                                                         : nullptr;
    // A press anywhere but on the focused field ends its editing.
    InputField* field =
        hit != nullptr ? hit->gameObject().GetComponentInParent<InputField>() : nullptr;
    InputField* focused = _focused.Get();
    if (focused != nullptr && focused != field) {
      focused->DeactivateInputField();
    }
    _focused = nullptr;
    if (field != nullptr && field->interactable && field->isActiveAndEnabled()) {
      field->ActivateInputField();
      _focused = field;
    }
  }
  // Runs in the frame of the press too, so a press and release within one frame still click. A
  // button destroyed while held reads as null here, which drops the press.
  if (Button* pressed = _pressed.Get()) {
    _pressedOver = buttonUnder(Raycast(pointer)) == pressed;
    // The second test catches a mouse button that is up with no release seen this frame: the press
    // ends but makes no click.
    if (Input::GetMouseButtonUp(0) || !Input::GetMouseButton(0)) {
      const bool click = _pressedOver && Input::GetMouseButtonUp(0);
      // Cleared before Press, so that code it calls already finds IsHeldDown false.
      _pressed = nullptr;
      _pressedOver = false;
      if (click) {
        pressed->Press();
      }
    }
  } else {
    _pressedOver = false;
  }
}

bool UISystem::IsHeldDown(const Button& button) const {
  return _pressedOver && _pressed.Get() == &button;
}

void UISystem::BuildMesh() {
  UpdateLayout();
  // Text may fill the glyph cache, which then starts over: build again, once.
  for (int attempt = 0; attempt < 2; ++attempt) {
    // Quads written before a reset carry atlas coordinates from the old cache, so a changed count
    // means the mesh is filled again from nothing.
    const int resets = FontCache::Instance().resets();
    _mesh.Clear();
    _runs.clear();
    for (Canvas* canvas : _drawOrder) {
      UIDrawContext context;
      context.pixelsPerUnit = canvas->screenSpace() ? canvas->scaleFactor() : kWorldPixelsPerUnit;
      context.pixelSnap = canvas->eventCamera() == nullptr;
      Run run;
      run.canvas = canvas;
      run.firstQuad = _mesh.quadCount();
      canvas->gameObject().VisitComponents(false, [&](Component& c) {
        auto* graphic = dynamic_cast<Graphic*>(&c);
        if (graphic != nullptr && graphic->enabled()) {
          graphic->Populate(_mesh, context);
        }
        return true;
      });
      run.quadCount = _mesh.quadCount() - run.firstQuad;
      _runs.push_back(run);
    }
    if (FontCache::Instance().resets() == resets) {
      break;
    }
  }
}

void UISystem::RenderUI() {
  _drawCalls = 0;
  if (SDL_GL_GetCurrentContext() == nullptr) {
    return;
  }
  BuildMesh();
  if (_mesh.quadCount() == 0) {
    return;
  }
  if (_batch == nullptr) {
    _batch = std::make_unique<UIBatch>();
  }
  if (!_batch->Begin(_mesh.vertices())) {
    return;
  }
  for (const Run& run : _runs) {
    if (run.quadCount == 0) {
      continue;
    }
    const bool world = run.canvas->renderMode == RenderMode::WorldSpace;
    // Without a camera there is no view to place it in: its quads stay in the mesh undrawn, and
    // Raycast passes over the same canvases.
    if (world && run.canvas->eventCamera() == nullptr) {
      continue;
    }
    _batch->Draw(run.canvas->viewProjection(), run.firstQuad, run.quadCount, world);
    _drawCalls++;
  }
  _batch->End();
}

void UISystem::ReleaseGpuObjects(bool contextAlive) {
  if (_batch == nullptr) {
    return;
  }
  // Release or Forget comes before the reset, while it is still known whether the context can take
  // GL calls; the next RenderUI makes a new batch.
  if (contextAlive) {
    _batch->Release();
  } else {
    _batch->Forget();
  }
  _batch.reset();
}

}  // namespace sw
