#pragma once

#include "engine/core/object.h"
#include "engine/core/scene_system.h"
#include "engine/math/math.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_mesh.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace sw {

class Button;
class Camera;
class Canvas;
class GameObject;
class RectTransform;
class Graphic;
class InputField;
class UIBatch;

// The scene's UI: lays out every canvas, hands the pointer's presses to buttons and input
// fields, and draws the canvases over the 3D scene in the RenderUI step.
//
// Order: world-space canvases first (depth-tested against the scene), then camera canvases,
// then overlays; within a mode by sortingOrder, then in the order they were enabled; within a
// canvas in hierarchy order. The pointer hits the topmost raycast graphic in that same order.
// A canvas inside another canvas is drawn as part of the outer one.
//
// Input is handled once a frame, in the first canvas's Update, from the frame's sw::Input.
class UISystem : public SceneSystem {
 public:
  explicit UISystem(Scene& scene);
  ~UISystem() override;

  void Register(Canvas& canvas);
  void Unregister(Canvas& canvas);

  // Lays out every canvas, then handles the frame's press and release (once a frame).
  void ProcessInput();
  // Root rectangles from the screen, then every rectangle in step with its fields.
  void UpdateLayout();
  // The topmost raycast graphic under a screen point, or null.
  Graphic* Raycast(const Vec2& screen);

  bool IsHeldDown(const Button& button) const;

  // Lays out and fills the frame's mesh (RenderUI does it; tests call it to see what is drawn).
  void BuildMesh();
  const UIMesh& mesh() const { return _mesh; }
  // Draw calls of the last drawn frame.
  int drawCalls() const { return _drawCalls; }

  void RenderUI() override;
  void ReleaseGpuObjects(bool contextAlive) override;

 private:
  struct Run {
    Canvas* canvas = nullptr;
    size_t firstQuad = 0;
    size_t quadCount = 0;
  };
  // The live root canvases in drawing order, into _drawOrder: sorted again only when what the
  // order is made of changed since the last sort (the scene's objects, or a canvas's enabled
  // flag, mode, sorting order or camera).
  void SortCanvases();
  bool SortedFromTheSame() const;
  struct SortedFrom {
    const Canvas* canvas = nullptr;
    const Camera* camera = nullptr;
    RenderMode mode = RenderMode::ScreenSpaceOverlay;
    int sortingOrder = 0;
    bool enabled = false;
    bool operator==(const SortedFrom&) const = default;
  };
  static SortedFrom SortKey(const Ref<Canvas>& canvas);

  // The layout pass of the canvases in _drawOrder, as a walk of each one's active subtree from
  // the top down makes it: every rectangle, in turn, with the first rectangle of its parent
  // object and that rectangle's size. The walk is kept as a list of steps and made again when
  // the canvases or the scene's objects change (Scene::structureVersion); a frame in between
  // runs the list.
  struct LayoutStep {
    RectTransform* rect = nullptr;
    uint32_t parentSlot = 0;  // the slot of the parent's rectangle and its size
    uint32_t ownSlot = 0;     // kNoSlot, or the slot of this rectangle (its object's first)
  };
  struct LayoutSlot {
    const RectTransform* rect = nullptr;
    Vec2 size{0.0f};
  };
  struct CanvasSteps {
    Canvas* canvas = nullptr;
    size_t first = 0;
    size_t count = 0;
    uint32_t topSlot = 0;  // the slot of the rectangle the canvas's object sits in
  };
  static constexpr uint32_t kNoSlot = UINT32_MAX;
  void RecordSteps();
  void RecordSteps(GameObject& object, uint32_t parentSlot);
  uint32_t NewSlot();

  std::vector<Ref<Canvas>> _canvases;
  std::vector<Canvas*> _drawOrder;
  std::vector<SortedFrom> _sortedFrom;
  uint64_t _sortedVersion = 0;
  bool _sorted = false;
  std::vector<LayoutStep> _steps;
  std::vector<LayoutSlot> _slots;
  std::vector<CanvasSteps> _stepsOf;
  uint64_t _stepsVersion = 0;
  bool _stepsKnown = false;
  std::vector<Run> _runs;
  UIMesh _mesh;
  std::unique_ptr<UIBatch> _batch;
  Ref<Button> _pressed;
  bool _pressedOver = false;
  Ref<InputField> _focused;
  int64_t _inputFrame = -1;
  int _drawCalls = 0;
};

}  // namespace sw
