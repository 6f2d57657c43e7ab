/*
 * Builds a complete screen in code and returns pointers to the parts a test reads or drives. Build
 * works from the root down, since each element is created under an existing parent; Element makes
 * the rectangle and Label puts a Text on one. Positions are in canvas units with y pointing up,
 * measured from the element's anchor in its parent. The struct frees nothing, so its pointers are
 * good only while the scene keeps the objects.
 */
#pragma once

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

#include <string>

namespace sw::test {

// A start screen made of every kind of element: a rounded panel with a title and a prompt, the
// name field, a big start button, a level label at the top and a row of the generated pictures.
struct UIFixture {
  // All eight pointers are null in a default-made fixture and are set by Build.
  Canvas* canvas = nullptr;
  Image* panel = nullptr;
  Text* title = nullptr;
  Text* prompt = nullptr;
  InputField* field = nullptr;
  Button* button = nullptr;
  Text* buttonLabel = nullptr;
  Text* level = nullptr;

  static constexpr Color kBackdrop{0.42f, 0.74f, 0.93f, 1.0f};
  static constexpr Color kButton{0.30f, 0.80f, 0.36f, 1.0f};
  static constexpr Color kInk{0.24f, 0.17f, 0.11f, 1.0f};

  // Both anchors get the same point, so the element doesn't stretch with its parent and sizeDelta
  // is its full size. Layout runs last, once every field is set; a caller that changes the
  // rectangle afterwards, as Build does for the backdrop and the level label, has to count on a
  // later layout.
  static RectTransform* Element(Scene& scene, GameObject* parent, const std::string& name,
                                Vec2 anchor, Vec2 position, Vec2 size) {
    GameObject* object = scene.CreateGameObject(name, parent);
    RectTransform* rect = object->AddComponent<RectTransform>();
    rect->anchorMin = anchor;
    rect->anchorMax = anchor;
    rect->anchoredPosition = position;
    rect->sizeDelta = size;
    rect->UpdateLayout();
    return rect;
  }
  // The label is anchored to its parent's centre; one that belongs elsewhere has its anchors moved
  // by the caller.
  static Text* Label(Scene& scene, GameObject* parent, const std::string& name,
                     const std::string& text, Vec2 position, Vec2 size, float fontSize, bool bold,
                     Color color) {
    Text* label = Element(scene, parent, name, {0.5f, 0.5f}, position, size)
                      ->gameObject()
                      .AddComponent<Text>();
    label->text = text;
    label->fontSize = fontSize;
    label->bold = bold;
    label->color = color;
    return label;
  }

  // Creates its own root named "UI", as MakeCanvas does, so a test should use one or the other if
  // it finds objects by path.
  static UIFixture Build(Scene& scene) {
    UIFixture f;
    GameObject* root = scene.CreateGameObject("UI");
    root->AddComponent<RectTransform>();
    f.canvas = root->AddComponent<Canvas>();

    RectTransform* backdrop = Element(scene, root, "Backdrop", {0.5f, 0.5f}, {0, 0}, {0, 0});
    // Anchors on opposite corners with a zero sizeDelta make the backdrop exactly as large as the
    // canvas, whatever the screen's shape.
    backdrop->anchorMin = {0, 0};
    backdrop->anchorMax = {1, 1};
    backdrop->gameObject().AddComponent<Image>()->color = kBackdrop;

    f.level = Label(scene, root, "Level", "Level 3", {0, 0}, {600, 110}, 64, true, {1, 1, 1, 1});
    RectTransform* levelRect = f.level->rectTransform();
    // Hung from the middle of the top edge: with y up, -150 puts the label's pivot 150 units below
    // that edge.
    levelRect->anchorMin = levelRect->anchorMax = {0.5f, 1};
    levelRect->anchoredPosition = {0, -150};
    f.level->outlineColor = {0.1f, 0.25f, 0.4f, 1.0f};
    f.level->outlineWidth = 5;
    f.level->shadowColor = {0.1f, 0.25f, 0.4f, 0.5f};
    f.level->shadowOffset = {0, -8};

    RectTransform* panelRect =
        Element(scene, root, "StartPanel", {0.5f, 0.5f}, {0, 80}, {900, 860});
    f.panel = panelRect->gameObject().AddComponent<Image>();
    f.panel->sprite = "panel";
    f.panel->shadowColor = {0.05f, 0.15f, 0.3f, 0.35f};
    // The title, prompt, field and button are children of the panel, so their offsets start at its
    // centre, 430 units from its top and bottom edges.
    GameObject* panel = &panelRect->gameObject();
    f.title = Label(scene, panel, "Title", "STACKWOOD", {0, 290}, {820, 140}, 100, true, kInk);
    f.prompt = Label(scene, panel, "Prompt", "Enter your name", {0, 150}, {820, 80}, 46, false,
                     {0.45f, 0.42f, 0.40f, 1});

    RectTransform* fieldRect =
        Element(scene, panel, "NameInput", {0.5f, 0.5f}, {0, 30}, {720, 130});
    fieldRect->gameObject().AddComponent<Image>()->sprite = "input";
    f.field = fieldRect->gameObject().AddComponent<InputField>();
    // 80 units narrower and 20 lower than the field, which leaves a margin around the name.
    RectTransform* shown =
        Element(scene, &fieldRect->gameObject(), "Text", {0.5f, 0.5f}, {0, 0}, {640, 110});
    Text* shownText = shown->gameObject().AddComponent<Text>();
    shownText->fontSize = 56;
    shownText->color = kInk;
    // Assigned before SetText, so the field already has its Text when the name arrives.
    f.field->textComponent = shownText;
    f.field->SetText("player");

    RectTransform* buttonRect =
        Element(scene, panel, "StartBtn", {0.5f, 0.5f}, {0, -230}, {640, 180});
    Image* buttonImage = buttonRect->gameObject().AddComponent<Image>();
    buttonImage->sprite = "button";
    buttonImage->color = kButton;
    buttonImage->shadowColor = {0.0f, 0.2f, 0.05f, 0.35f};
    f.button = buttonRect->gameObject().AddComponent<Button>();
    f.buttonLabel = Label(scene, &buttonRect->gameObject(), "Label", "START", {0, 6}, {600, 160},
                          80, true, {1, 1, 1, 1});
    f.buttonLabel->shadowColor = {0.05f, 0.35f, 0.1f, 0.8f};

    // The generated pictures along the bottom, on round buttons where they are switches.
    const char* pictures[] = {"coin",      "sight",        "sound_on",
                              "sound_off", "vibration_on", "vibration_off"};
    // The bound must match the number of entries in pictures.
    for (int i = 0; i < 6; ++i) {
      // x runs -400, -240, -80, 80, 240, 400, a row symmetric about the middle; slots 140 wide at
      // steps of 160 leave gaps of 20.
      const Vec2 position{-400.0f + 160.0f * i, 260.0f};
      RectTransform* slot = Element(scene, root, pictures[i], {0.5f, 0}, position, {140, 140});
      Image* back = slot->gameObject().AddComponent<Image>();
      back->sprite = "circle";
      // The first two pictures, "coin" and "sight", are no switches: their circle is fully
      // transparent and their icon fills the slot, while the others shrink to 96 to show the disc
      // around them.
      back->color = i < 2 ? Color{0, 0, 0, 0} : Color{0.98f, 0.62f, 0.20f, 1};
      RectTransform* iconRect = Element(scene, &slot->gameObject(), "Icon", {0.5f, 0.5f}, {0, 0},
                                        {i < 2 ? 140.0f : 96.0f, i < 2 ? 140.0f : 96.0f});
      Image* icon = iconRect->gameObject().AddComponent<Image>();
      icon->sprite = pictures[i];
      icon->preserveAspect = true;
      // The icon takes no pointer hits, leaving them to the circle behind it.
      icon->raycastTarget = false;
    }
    return f;
  }
};

}  // namespace sw::test
