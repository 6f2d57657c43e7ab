/*
 * Sizes and places the root of a UI tree from the screen or a camera, and gives the matrix it is
 * drawn with. scaleFactor() yields pixels per UI unit, which UpdateRootRect turns into the root's
 * size and pose. eventCamera() decides both that pose and viewProjection(), so the two agree.
 * Awake ensures there is a RectTransform before the first layout, while enabling and disabling tie
 * the canvas to the scene's UISystem, whose input step Update runs.
 */
#include "engine/ui/canvas.h"

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/screen.h"
#include "engine/fields/component_fields.h"
#include "engine/render/camera.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace sw {
namespace {

const bool kRegistered = [] {
  EnumNames<RenderMode>::Register({{"ScreenSpaceOverlay", RenderMode::ScreenSpaceOverlay},
                                   {"ScreenSpaceCamera", RenderMode::ScreenSpaceCamera},
                                   {"WorldSpace", RenderMode::WorldSpace}});
  EnumNames<ScreenMatchMode>::Register({{"MatchWidthOrHeight", ScreenMatchMode::MatchWidthOrHeight},
                                        {"Expand", ScreenMatchMode::Expand},
                                        {"Shrink", ScreenMatchMode::Shrink}});
  Fields<Canvas>("Canvas")
      .Field("renderMode", &Canvas::renderMode)
      .Field("worldCamera", &Canvas::worldCamera)
      .Field("planeDistance", &Canvas::planeDistance, {.min = 0.001})
      .Field("sortingOrder", &Canvas::sortingOrder)
      .Field("scaleWithScreenSize", &Canvas::scaleWithScreenSize)
      .Field("referenceResolution", &Canvas::referenceResolution, {.min = 1})
      .Field("screenMatchMode", &Canvas::screenMatchMode)
      .Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight, {.min = 0, .max = 1})
      .Field("constantScaleFactor", &Canvas::constantScaleFactor, {.min = 0.001});
  return true;
}();

}  // namespace

float Canvas::scaleFactor() const {
  const float w = static_cast<float>(Screen::width());
  const float h = static_cast<float>(Screen::height());
  if (!scaleWithScreenSize) {
    // A factor of 0 or less is replaced by 1, as UpdateRootRect divides by the result.
    return constantScaleFactor > 0.0f ? constantScaleFactor : 1.0f;
  }
  if (w <= 0.0f || h <= 0.0f || referenceResolution.x <= 0.0f || referenceResolution.y <= 0.0f) {
    return 1.0f;
  }
  const float byWidth = w / referenceResolution.x;
  const float byHeight = h / referenceResolution.y;
  switch (screenMatchMode) {
    case ScreenMatchMode::Expand:
      return std::min(byWidth, byHeight);
    case ScreenMatchMode::Shrink:
      return std::max(byWidth, byHeight);
    case ScreenMatchMode::MatchWidthOrHeight:
      break;
  }
  // Blending logarithms lets a doubling and a halving cancel out: ratios 2 and 0.5 give 1 and -1,
  // which at match 0.5 blend to 0, a factor of 1, where a plain average would give 1.25.
  const float logW = std::log2(byWidth);
  const float logH = std::log2(byHeight);
  return std::exp2(logW + (logH - logW) * matchWidthOrHeight);
}

bool Canvas::screenSpace() const {
  return renderMode != RenderMode::WorldSpace;
}

Camera* Canvas::eventCamera() const {
  switch (renderMode) {
    case RenderMode::ScreenSpaceOverlay:
      return nullptr;
    case RenderMode::ScreenSpaceCamera:
      return worldCamera.Get();
    case RenderMode::WorldSpace:
      return worldCamera ? worldCamera.Get() : Camera::main(scene());
  }
  return nullptr;
}

Mat4 Canvas::viewProjection() const {
  if (const Camera* camera = eventCamera()) {
    return camera->projectionMatrix() * camera->viewMatrix();
  }
  const float w = static_cast<float>(Screen::width());
  const float h = static_cast<float>(Screen::height());
  // Without a camera one world unit is one pixel, counted from the bottom-left corner; the deep z
  // range keeps elements moved or turned in depth from being clipped.
  return glm::ortho(0.0f, w, 0.0f, h, -100000.0f, 100000.0f);
}

RectTransform* Canvas::rectTransform() const {
  return gameObject().GetComponent<RectTransform>();
}

void Canvas::UpdateRootRect() {
  RectTransform* root = rectTransform();
  if (root == nullptr || !screenSpace()) {
    return;
  }
  const float scale = scaleFactor();
  const float w = static_cast<float>(Screen::width());
  const float h = static_cast<float>(Screen::height());
  root->anchorMin = Vec2(0.0f);
  root->anchorMax = Vec2(0.0f);
  root->pivot = Vec2(0.5f);
  root->sizeDelta = Vec2(w, h) / scale;

  // The pose is set only when it changes, so that a still canvas leaves its tree unmarked.
  Vec3 position(w * 0.5f, h * 0.5f, 0.0f);
  Quat rotation(1.0f, 0.0f, 0.0f, 0.0f);
  Vec3 localScale(scale);
  if (const Camera* camera = eventCamera()) {
    const Transform& view = camera->transform();
    // Height of the camera's view at the plane: at distance 100 with a 60 degree field of view, 2
    // * 100 * tan(30 degrees), about 115.5.
    const float worldHeight =
        2.0f * planeDistance * math::Tan(camera->verticalFieldOfView() * 0.5f * math::kDeg2Rad);
    position = view.position() + view.forward() * planeDistance;
    rotation = view.rotation();
    // World units per pixel times pixels per UI unit: on a screen 960 high with scale 0.5 the root
    // is 1920 units high, each 115.5 * 0.5 / 960, which makes 115.5 again and fills the view.
    localScale = Vec3(h > 0.0f ? worldHeight * scale / h : 1.0f);
  }
  Transform& t = transform();
  if (t.position() != position || t.rotation() != rotation) {
    t.SetPositionAndRotation(position, rotation);
  }
  if (t.localScale() != localScale) {
    t.SetLocalScale(localScale);
  }
  root->ApplyLayout();
}

void Canvas::Awake() {
  if (rectTransform() == nullptr) {
    gameObject().AddComponent<RectTransform>();
  }
  // Has to follow the check above, since without a RectTransform UpdateRootRect returns at once
  // and sets nothing.
  UpdateRootRect();
}

void Canvas::OnEnable() {
  scene().System<UISystem>().Register(*this);
}

void Canvas::OnDisable() {
  // FindSystem can return null, and then there is nothing to unregister from.
  if (UISystem* system = scene().FindSystem<UISystem>()) {
    system->Unregister(*this);
  }
}

void Canvas::Update() {
  scene().System<UISystem>().ProcessInput();
}

}  // namespace sw
