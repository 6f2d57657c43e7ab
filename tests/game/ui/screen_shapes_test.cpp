#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/screen.h"
#include "engine/data/scene_loader.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/button.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/safe_area.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"
#include "game/framework/game_state_manager.h"
#include "game/ui/game_panel.h"
#include "game/ui/match_hints.h"
#include "game/ui/pos_change.h"
#include "game/ui/race_hud.h"
#include "support/game_scene_fixture.h"

namespace {

namespace fs = std::filesystem;

// Pictures at most this opaque are tints, not plates.
constexpr float kTintAlpha = 0.25f;

struct Shape {
  int width;
  int height;
  // A display cutout across the top edge, in pixels, that the screens keep clear of.
  int topInset = 0;
};

// Phones of 9:16, 9:20 and 9:19.5, a 3:4 tablet and landscape desktop windows, and a 9:20 phone
// with a cutout.
constexpr Shape kShapes[] = {{540, 960},   {1080, 1920}, {720, 1600},
                             {1080, 2400}, {1170, 2532}, {1536, 2048},
                             {960, 540},   {1920, 1080}, {1080, 2400, 100}};

// Screen pixels (the overlay canvas puts UI world positions there).
struct Box {
  float x0 = 0.0f;
  float y0 = 0.0f;
  float x1 = 0.0f;
  float y1 = 0.0f;

  bool Inside(const Box& outer, float slack) const {
    return x0 >= outer.x0 - slack && y0 >= outer.y0 - slack && x1 <= outer.x1 + slack &&
           y1 <= outer.y1 + slack;
  }
  bool Overlaps(const Box& other, float slack) const {
    return std::min(x1, other.x1) - std::max(x0, other.x0) > slack &&
           std::min(y1, other.y1) - std::max(y0, other.y0) > slack;
  }
};

std::ostream& operator<<(std::ostream& out, const Box& b) {
  return out << "[" << b.x0 << ", " << b.y0 << " .. " << b.x1 << ", " << b.y1 << "]";
}

Box BoxOf(sw::RectTransform& rect) {
  std::array<sw::Vec3, 4> corners;
  rect.GetWorldCorners(corners);
  Box b{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
  for (const sw::Vec3& c : corners) {
    b.x0 = std::min(b.x0, c.x);
    b.y0 = std::min(b.y0, c.y);
    b.x1 = std::max(b.x1, c.x);
    b.y1 = std::max(b.y1, c.y);
  }
  return b;
}

std::string PathOf(const sw::GameObject& o) {
  std::string path = o.name;
  for (const sw::GameObject* p = o.parent(); p != nullptr; p = p->parent()) {
    path = p->name + "/" + path;
  }
  return path;
}

// One thing the layout places: an object with a graphic, together with everything under it
// (a button and its label, a bar and its icon are one element).
struct Element {
  sw::GameObject* object = nullptr;
  Box box;
  // A plate: a picture nobody presses, that labels may lie on (a badge under its text).
  bool plate = false;
  // A faint tint nobody presses (a glow behind a card): whatever lies on it stays readable.
  bool tint = false;
  // Takes presses (a button, a field) somewhere in it.
  bool interactive = false;
};

// The main scene at every shape, with each screen open over the in-game screen (which is always
// shown), as a player sees them together: no two elements overlap, none is cut off by the
// screen's edge or lies under its cutout, and every text's glyphs stay inside its box. Screens
// added under the canvas later are checked the same way. A label may lie wholly on a plate drawn
// before it; the name labels that follow the characters are placed by the game, not by the layout,
// and are left out; so are backdrops over the whole screen and faint tints.
class ScreenShapesTest : public sw::test::GameSceneTest,
                         public ::testing::WithParamInterface<Shape> {
 protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    sw::Screen::SetSize(GetParam().width, GetParam().height);
    folder = fs::temp_directory_path() / ("stackwood-shapes-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    ASSERT_TRUE(sw::Prefs::Open(folder.string(), nullptr));
    PosChange::ResetCache();
    scene->System<sw::SafeAreaInsets>().insets.top = GetParam().topInset;
    std::string error;
    ASSERT_TRUE(sw::LoadScene(*scene, "scenes/main.json", &error)) << error;
    RunFrames(2);
  }
  void TearDown() override {
    sw::Prefs::Close();
    GameSceneTest::TearDown();
    sw::Screen::SetSize(540, 960);
    fs::remove_all(folder);
  }

  bool PlacedByGame(const sw::GameObject& o) const {
    const GamePanel* game = scene->Find("UI/GamePanel")->GetComponent<GamePanel>();
    for (const sw::Ref<sw::Text>& label : game->nameTexts) {
      if (label && &label->gameObject() == &o) {
        return true;
      }
    }
    return false;
  }

  // The elements of a screen: objects with a graphic; objects without one only group others.
  void Collect(sw::GameObject& o, std::vector<Element>& out) const {
    if (!o.activeSelf() || PlacedByGame(o)) {
      return;
    }
    auto* graphic = o.GetComponent<sw::Graphic>();
    auto* rect = o.GetComponent<sw::RectTransform>();
    if (graphic != nullptr && graphic->enabled() && rect != nullptr) {
      Element e;
      e.object = &o;
      e.box = BoxOf(*rect);
      e.plate = dynamic_cast<sw::Image*>(graphic) != nullptr && !graphic->raycastTarget;
      e.tint = e.plate && graphic->color.a <= kTintAlpha && o.childCount() == 0;
      o.VisitComponents(false, [&](sw::Component& c) {
        auto* g = dynamic_cast<sw::Graphic*>(&c);
        if ((g != nullptr && g->enabled() && g->raycastTarget) ||
            dynamic_cast<sw::Button*>(&c) != nullptr ||
            dynamic_cast<sw::InputField*>(&c) != nullptr) {
          e.interactive = true;
        }
        return true;
      });
      out.push_back(e);
      return;
    }
    for (int i = 0; i < o.childCount(); ++i) {
      Collect(*o.GetChild(i), out);
    }
  }

  // Everything wrong with the screens in `panels`, one line each.
  std::string Faults(const std::vector<sw::GameObject*>& panels) {
    scene->System<sw::UISystem>().BuildMesh();
    const Box screen{0.0f, 0.0f, static_cast<float>(GetParam().width),
                     static_cast<float>(GetParam().height)};
    const Box safe{0.0f, 0.0f, screen.x1, screen.y1 - static_cast<float>(GetParam().topInset)};
    std::vector<Element> elements;
    for (sw::GameObject* panel : panels) {
      for (int i = 0; i < panel->childCount(); ++i) {
        Collect(*panel->GetChild(i), elements);
      }
    }
    // A backdrop covers the whole screen; it lies under everything by design.
    std::erase_if(elements, [&](const Element& e) { return screen.Inside(e.box, 1.0f); });

    std::ostringstream faults;
    for (const Element& e : elements) {
      if (!e.box.Inside(safe, 0.5f)) {
        faults << PathOf(*e.object) << " " << e.box << " is cut off by the screen"
               << (GetParam().topInset > 0 ? " or its cutout\n" : "\n");
      }
      e.object->VisitComponents(false, [&](sw::Component& c) {
        auto* text = dynamic_cast<sw::Text*>(&c);
        if (text == nullptr || !text->enabled() || text->text.empty()) {
          return true;
        }
        const sw::Rect& r = text->textBounds();
        const sw::Transform& t = text->transform();
        const sw::Vec3 lo = t.TransformPoint({r.x, r.y, 0.0f});
        const sw::Vec3 hi = t.TransformPoint({r.x + r.width, r.y + r.height, 0.0f});
        const Box ink{std::min(lo.x, hi.x), std::min(lo.y, hi.y), std::max(lo.x, hi.x),
                      std::max(lo.y, hi.y)};
        const Box box = BoxOf(*text->rectTransform());
        if (!ink.Inside(box, 1.0f)) {
          faults << PathOf(text->gameObject()) << ": \"" << text->text << "\" " << ink
                 << " spills out of its box " << box << "\n";
        }
        return true;
      });
    }
    for (size_t i = 0; i < elements.size(); ++i) {
      for (size_t j = i + 1; j < elements.size(); ++j) {
        const Element& a = elements[i];
        const Element& b = elements[j];
        if (a.tint || b.tint || !a.box.Overlaps(b.box, 0.5f)) {
          continue;
        }
        const bool onPlate = a.plate && !b.interactive && b.box.Inside(a.box, 0.5f);
        if (!onPlate) {
          faults << PathOf(*a.object) << " " << a.box << " overlaps " << PathOf(*b.object) << " "
                 << b.box << "\n";
        }
      }
    }
    return faults.str();
  }

  fs::path folder;
};

TEST_P(ScreenShapesTest, EveryScreenFitsWithTheInGameScreen) {
  sw::GameObject* canvas = scene->Find("UI");
  ASSERT_NE(canvas, nullptr);
  sw::GameObject* game = scene->Find("UI/GamePanel");
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(Faults({game}), "") << "the in-game screen alone";
  int screens = 0;
  for (int i = 0; i < canvas->childCount(); ++i) {
    sw::GameObject* panel = canvas->GetChild(i);
    if (panel == game) {
      continue;
    }
    const bool wasActive = panel->activeSelf();
    panel->SetActive(true);
    EXPECT_EQ(Faults({game, panel}), "") << panel->name << " over the in-game screen";
    panel->SetActive(wasActive);
    screens++;
  }
  EXPECT_GE(screens, 1) << "the start screen at least";
}

TEST_P(ScreenShapesTest, TheRaceAndEveryHintFitWithTheInGameScreen) {
  // The match under way: the towers' badges over their tops (kept inside the screen and below
  // the top bar by the game), the hint card with each hint's words, and the moving hand.
  GameStateManager::GotoState<StartGameState>();
  RunFrames(2);
  sw::GameObject* game = scene->Find("UI/GamePanel");
  ASSERT_NE(game, nullptr);
  MatchHints* hints = game->GetComponent<MatchHints>();
  ASSERT_NE(hints, nullptr);
  int badges = 0;
  for (int i = 0; i < RaceHud::kMaxTowers; ++i) {
    badges += scene->Find("UI/GamePanel/Towers/Badge" + std::to_string(i + 1))->activeSelf();
  }
  EXPECT_EQ(badges, RaceHud::kMaxTowers) << "a badge over every tower";
  hints->card->gameObject().SetActive(true);
  for (int h = 0; h < MatchHints::kHintCount; ++h) {
    const auto hint = static_cast<MatchHints::Hint>(h);
    hints->text->text = MatchHints::Words(hint);
    hints->hand->gameObject().SetActive(hint == MatchHints::Hint::Move);
    EXPECT_EQ(Faults({game}), "") << "the hint " << MatchHints::Id(hint);
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, ScreenShapesTest, ::testing::ValuesIn(kShapes),
                         [](const ::testing::TestParamInfo<Shape>& info) {
                           return std::to_string(info.param.width) + "x" +
                                  std::to_string(info.param.height) +
                                  (info.param.topInset > 0
                                       ? "Top" + std::to_string(info.param.topInset)
                                       : "");
                         });

}  // namespace
