#pragma once

#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/screen.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace sw::test {

// A fresh scene with a UI root named "UI" on a 540 x 960 screen, stepped by hand; the pointer
// and the keyboard are fed one frame at a time.
class UISceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Time::Reset();
    Input::Reset();
    Screen::SetSize(540, 960);
    scene = std::make_unique<Scene>();
    scene->SetRenderEnabled(false);
  }
  void TearDown() override {
    scene.reset();
    Input::Reset();
    Screen::SetSize(540, 960);
  }

  Canvas* MakeCanvas(RenderMode mode = RenderMode::ScreenSpaceOverlay) {
    GameObject* root = scene->CreateGameObject("UI");
    root->AddComponent<RectTransform>();
    Canvas* canvas = root->AddComponent<Canvas>();
    canvas->renderMode = mode;
    canvas->UpdateRootRect();
    return canvas;
  }
  // A child element with its rectangle, anchored and sized.
  RectTransform* MakeElement(GameObject* parent, const std::string& name, Vec2 anchorMin,
                             Vec2 anchorMax, Vec2 pivot, Vec2 anchoredPosition, Vec2 sizeDelta) {
    GameObject* object = scene->CreateGameObject(name, parent);
    RectTransform* rect = object->AddComponent<RectTransform>();
    rect->anchorMin = anchorMin;
    rect->anchorMax = anchorMax;
    rect->pivot = pivot;
    rect->anchoredPosition = anchoredPosition;
    rect->sizeDelta = sizeDelta;
    rect->UpdateLayout();
    return rect;
  }
  RectTransform* MakeCentered(GameObject* parent, const std::string& name, Vec2 position,
                              Vec2 size) {
    return MakeElement(parent, name, Vec2(0.5f), Vec2(0.5f), Vec2(0.5f), position, size);
  }

  // One frame, with the input that `feed` gives it.
  void Frame(const std::function<void()>& feed = {}) {
    Input::BeginFrame();
    if (feed) {
      feed();
    }
    scene->RunFrame(1.0f / 60.0f);
  }
  void Press(Vec2 pixels) {
    Frame([&] { Input::PointerDown(pixels); });
  }
  void Release(Vec2 pixels) {
    Frame([&] { Input::PointerUp(pixels); });
  }
  void Click(Vec2 pixels) {
    Press(pixels);
    Release(pixels);
  }
  void Type(const std::string& utf8) {
    Frame([&] { Input::Text(utf8); });
  }
  void Key(const std::string& name) {
    Frame([&] { Input::KeyDown(name); });
  }

  std::unique_ptr<Scene> scene;
};

}  // namespace sw::test
