/*
 * Converts points between the scene, the screen and the UI canvas with what the running scene
 * keeps in its PosChangeCache. Calls that are not given a camera, a size or a cache fetch it from
 * the running scene and pass it to the overload that takes one. The UI size and the scene camera
 * are looked up at first use, while the UI camera is only stored: SetUGUICamera must run before a
 * conversion that needs it, and again after ResetCache. Without a running scene the size is zero
 * and the cameras are null.
 */
#include "game/ui/pos_change.h"

#include "engine/core/scene.h"
#include "engine/core/screen.h"
#include "engine/ui/rect_transform_utility.h"
#include "game/framework/game_manager.h"

namespace {

PosChangeCache* RunningCache() {
  sw::Scene* scene = sw::Scene::Running();
  return scene != nullptr ? &scene->System<PosChangeCache>() : nullptr;
}

}  // namespace

PosChangeCache* PosChange::Cache() {
  return RunningCache();
}

sw::Vec2 PosChange::UISize() {
  PosChangeCache* cache = RunningCache();
  return cache != nullptr ? UISize(*cache) : sw::Vec2(0.0f);
}

sw::Vec2 PosChange::UISize(PosChangeCache& cache) {
  // A width of zero means not measured yet, so a missing or still empty root is tried again at the
  // next call. Once measured, the size is kept even if the root changes, until ResetCache.
  if (cache.uisize.x == 0.0f) {
    sw::GameObject* ui = cache.scene().Find("UI");
    sw::RectTransform* rect = ui != nullptr ? ui->GetComponent<sw::RectTransform>() : nullptr;
    if (rect != nullptr) {
      cache.uisize = rect->size();
    }
  }
  return cache.uisize;
}

sw::Camera* PosChange::ScenceCamera() {
  PosChangeCache* cache = RunningCache();
  return cache != nullptr ? ScenceCamera(*cache) : nullptr;
}

sw::Camera* PosChange::ScenceCamera(PosChangeCache& cache) {
  // Null is not kept as an answer: a call made before the manager has its main camera looks again
  // next time.
  if (!cache.scenceCamera) {
    GameManager* manager = GameManager::instance(cache.scene());
    cache.scenceCamera = manager != nullptr ? manager->mainCamera.Get() : nullptr;
  }
  return cache.scenceCamera.Get();
}

sw::Camera* PosChange::UGUICamera() {
  const sw::Scene* scene = sw::Scene::Running();
  const PosChangeCache* cache = scene != nullptr ? scene->FindSystem<PosChangeCache>() : nullptr;
  return cache != nullptr ? cache->uGUICamera.Get() : nullptr;
}

void PosChange::SetUGUICamera(sw::Camera* camera) {
  // Without a running scene the camera is dropped, not held for a later one.
  if (PosChangeCache* cache = RunningCache()) {
    cache->uGUICamera = camera;
  }
}

void PosChange::ResetCache() {
  if (PosChangeCache* cache = RunningCache()) {
    cache->uisize = sw::Vec2(0.0f);
    cache->scenceCamera = nullptr;
    cache->uGUICamera = nullptr;
  }
}

sw::Vec2 PosChange::WorldToUguiInRect(const sw::Vec3& position) {
  sw::Camera* camera = ScenceCamera();
  // Without a camera the point becomes pixel (0, 0), which ends up at the bottom-left corner of
  // the UI root and not at its centre.
  const sw::Vec3 screen = camera != nullptr ? camera->WorldToScreenPoint(position) : sw::Vec3(0);
  return ScreenToUguiInRect(screen);
}

sw::Vec2 PosChange::ScreenToUguiInRect(const sw::Vec3& screenpos) {
  return ScreenToUguiInRect(screenpos, UISize());
}

sw::Vec2 PosChange::ScreenToUguiInRect(const sw::Vec3& screenpos, const sw::Vec2& ui) {
  const int w = sw::Screen::width();
  const int h = sw::Screen::height();
  // Halved in whole pixels: an odd width puts the centre half a pixel to the left.
  const float hw = static_cast<float>(w / 2);
  const float hh = static_cast<float>(h / 2);
  // The distance from the centre as a share of the screen, scaled to the UI root: on a screen 1080
  // pixels wide with a root 720 wide, x = 810 gives (810 - 540) / 1080 * 720 = 180. Nothing is
  // clamped, so points off the screen land beyond the root's edges.
  return {(screenpos.x - hw) / static_cast<float>(w) * ui.x,
          (screenpos.y - hh) / static_cast<float>(h) * ui.y};
}

sw::Vec3 PosChange::UguiToScreen(const sw::Vec3& position) {
  sw::Camera* camera = UGUICamera();
  if (camera == nullptr) {
    // Without a UI camera the canvas is an overlay: its world positions already are pixels.
    return position;
  }
  return camera->WorldToScreenPoint(position);
}

sw::Vec2 PosChange::WorldToScreenPoint(const sw::Vec3& worldPoint) {
  return WorldToScreenPoint(ScenceCamera(), worldPoint);
}

sw::Vec2 PosChange::WorldToScreenPoint(sw::Camera* cam, const sw::Vec3& worldPoint) {
  return sw::RectTransformUtility::WorldToScreenPoint(cam, worldPoint);
}

bool PosChange::ScreenPointToWorldPointInRectangle(sw::RectTransform& rect,
                                                   const sw::Vec2& screenPoint,
                                                   sw::Vec3& worldPoint) {
  // Defaults to the UI camera, where WorldToScreenPoint above defaults to the scene camera.
  return ScreenPointToWorldPointInRectangle(rect, screenPoint, UGUICamera(), worldPoint);
}

bool PosChange::ScreenPointToWorldPointInRectangle(sw::RectTransform& rect,
                                                   const sw::Vec2& screenPoint, sw::Camera* cam,
                                                   sw::Vec3& worldPoint) {
  return sw::RectTransformUtility::ScreenPointToWorldPointInRectangle(rect, screenPoint, cam,
                                                                      worldPoint);
}

bool PosChange::ScreenPointToLocalPointInRectangle(sw::RectTransform& rect,
                                                   const sw::Vec2& screenPoint,
                                                   sw::Vec2& localPoint) {
  return ScreenPointToLocalPointInRectangle(rect, screenPoint, UGUICamera(), localPoint);
}

bool PosChange::ScreenPointToLocalPointInRectangle(sw::RectTransform& rect,
                                                   const sw::Vec2& screenPoint, sw::Camera* cam,
                                                   sw::Vec2& localPoint) {
  return sw::RectTransformUtility::ScreenPointToLocalPointInRectangle(rect, screenPoint, cam,
                                                                      localPoint);
}
