#include "engine/render/window.h"

#include <gtest/gtest.h>

#include <memory>

#include <SDL.h>

#include "engine/core/screen.h"
#include "engine/input/input.h"

namespace sw {
namespace {

// SDL events pushed into the queue of an offscreen window, read back through sw::Input.
class WindowEventsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    window = Window::Open(200, 300, "events test", &error);
    ASSERT_NE(window, nullptr) << error;
  }
  static void TearDownTestSuite() { window.reset(); }

  void SetUp() override {
    ASSERT_NE(window, nullptr);
    Input::Reset();
    Input::BeginFrame();
  }

  static void Push(SDL_Event event) { SDL_PushEvent(&event); }
  static void Mouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.x = x;
      e.motion.y = y;
    } else {
      e.button.button = SDL_BUTTON_LEFT;
      e.button.x = x;
      e.button.y = y;
    }
    Push(e);
  }
  static void Finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    Push(e);
  }
  static void Focus(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    Push(e);
  }
  static void Frame() {
    Input::BeginFrame();
    ASSERT_TRUE(window->PumpEvents());
  }

  static inline std::unique_ptr<Window> window;
};

TEST_F(WindowEventsTest, MouseGivesThePointerInPixelsFromTheBottomLeft) {
  EXPECT_EQ(Screen::width(), 200);
  EXPECT_EQ(Screen::height(), 300);
  Mouse(SDL_MOUSEBUTTONDOWN, 20, 50);
  Frame();
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_EQ(Input::mousePosition(), Vec2(20.0f, 250.0f));
  Mouse(SDL_MOUSEMOTION, 120, 280);
  Frame();
  EXPECT_TRUE(Input::GetMouseButton(0));
  EXPECT_EQ(Input::mousePosition(), Vec2(120.0f, 20.0f));
  Mouse(SDL_MOUSEBUTTONUP, 120, 280);
  Frame();
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
}

TEST_F(WindowEventsTest, FirstFingerIsThePrimaryPointerAndOthersAreIgnored) {
  Finger(SDL_FINGERDOWN, 7, 0.25f, 0.5f);
  Finger(SDL_FINGERDOWN, 8, 0.9f, 0.9f);
  Frame();
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_EQ(Input::mousePosition(), Vec2(50.0f, 150.0f));
  Finger(SDL_FINGERMOTION, 8, 0.1f, 0.1f);
  Finger(SDL_FINGERUP, 8, 0.1f, 0.1f);
  Frame();
  EXPECT_TRUE(Input::GetMouseButton(0));
  EXPECT_FALSE(Input::GetMouseButtonUp(0));
  EXPECT_EQ(Input::mousePosition(), Vec2(50.0f, 150.0f));
  Finger(SDL_FINGERUP, 7, 0.5f, 0.0f);
  Frame();
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  EXPECT_EQ(Input::mousePosition(), Vec2(100.0f, 300.0f));
}

TEST_F(WindowEventsTest, TouchCountsOnceWhateverSdlMakesUpFromIt) {
  // Mouse events SDL makes up from a touch, and touches it makes up from a mouse, are not a
  // second pointer; while a finger steers, a real mouse does not move the pointer either.
  Finger(SDL_FINGERDOWN, 3, 0.5f, 0.5f);
  SDL_Event made{};
  made.type = SDL_MOUSEBUTTONDOWN;
  made.button.which = SDL_TOUCH_MOUSEID;
  made.button.button = SDL_BUTTON_LEFT;
  made.button.x = 10;
  made.button.y = 10;
  Push(made);
  Frame();
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_EQ(Input::mousePosition(), Vec2(100.0f, 150.0f));
  made.type = SDL_MOUSEBUTTONUP;
  Push(made);
  Mouse(SDL_MOUSEMOTION, 190, 290);
  SDL_Event fromMouse{};
  fromMouse.type = SDL_FINGERUP;
  fromMouse.tfinger.touchId = SDL_MOUSE_TOUCHID;
  fromMouse.tfinger.fingerId = 3;
  Push(fromMouse);
  Frame();
  EXPECT_TRUE(Input::GetMouseButton(0));
  EXPECT_FALSE(Input::GetMouseButtonUp(0));
  EXPECT_EQ(Input::mousePosition(), Vec2(100.0f, 150.0f));
  Finger(SDL_FINGERUP, 3, 0.5f, 0.5f);
  Frame();
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  // Nor do they press anything on their own.
  fromMouse.type = SDL_FINGERDOWN;
  Push(fromMouse);
  made.type = SDL_MOUSEBUTTONDOWN;
  Push(made);
  Frame();
  EXPECT_FALSE(Input::GetMouseButtonDown(0));
  EXPECT_FALSE(Input::GetMouseButton(0));
}

TEST_F(WindowEventsTest, ReleasingHeldInputLiftsTheFingerAndTheKeys) {
  // What the app does on coming back from the background, where no release was reported.
  Finger(SDL_FINGERDOWN, 7, 0.25f, 0.5f);
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.sym = SDLK_LEFT;
  Push(key);
  Frame();
  ASSERT_TRUE(Input::GetMouseButton(0));
  ASSERT_TRUE(Input::GetKey("Left"));
  Frame();
  window->ReleaseHeldInput();
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  EXPECT_FALSE(Input::GetMouseButton(0));
  EXPECT_EQ(Input::mousePosition(), Vec2(50.0f, 150.0f));
  EXPECT_FALSE(Input::GetKey("Left"));
  // The next finger down is the primary pointer; the lost one's late lift changes nothing.
  Finger(SDL_FINGERDOWN, 9, 0.75f, 0.5f);
  Frame();
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_EQ(Input::mousePosition(), Vec2(150.0f, 150.0f));
  Finger(SDL_FINGERUP, 7, 0.25f, 0.5f);
  Frame();
  EXPECT_TRUE(Input::GetMouseButton(0));
  EXPECT_EQ(Input::mousePosition(), Vec2(150.0f, 150.0f));
  Finger(SDL_FINGERUP, 9, 0.75f, 0.5f);
  Frame();
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
}

TEST_F(WindowEventsTest, KeysTextFocusAndClosing) {
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.sym = SDLK_p;
  Push(key);
  key.key.repeat = 1;  // a held key does not press again
  key.key.keysym.sym = SDLK_RETURN;
  Push(key);
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  SDL_strlcpy(text.text.text, "Ann", sizeof(text.text.text));
  Push(text);
  // Backspace pressed and held: it erases at every repeat, in the order typed.
  key.key.keysym.sym = SDLK_BACKSPACE;
  key.key.repeat = 0;
  Push(key);
  key.key.repeat = 1;
  Push(key);
  Focus(SDL_WINDOWEVENT_FOCUS_LOST);
  Frame();
  EXPECT_TRUE(Input::GetKeyDown("P"));
  EXPECT_FALSE(Input::GetKeyDown("Return"));
  EXPECT_TRUE(Input::GetKeyDown("Backspace"));
  EXPECT_EQ(Input::inputString(), "Ann\b\b");
  EXPECT_FALSE(window->focused());
  Focus(SDL_WINDOWEVENT_FOCUS_GAINED);
  Frame();
  EXPECT_TRUE(window->focused());

  SDL_Event quit{};
  quit.type = SDL_QUIT;
  Push(quit);
  EXPECT_FALSE(window->PumpEvents());
}

}  // namespace
}  // namespace sw
