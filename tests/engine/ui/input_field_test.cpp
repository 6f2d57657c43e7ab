#include "engine/ui/input_field.h"
#include "engine/core/game_object.h"
#include "engine/input/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/utf8.h"
#include "ui_test_scene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sw::test {
namespace {

// The start screen's name entry: a 600 x 120 field at the centre of a 540 x 960 screen, with
// its text and placeholder labels, and a record of every value-changed call.
class InputFieldTest : public UISceneTest {
 protected:
  void SetUp() override {
    UISceneTest::SetUp();
    Canvas* canvas = MakeCanvas();
    RectTransform* rect = MakeCentered(&canvas->gameObject(), "NameInput", {0, 0}, {600, 120});
    rect->gameObject().AddComponent<Image>()->sprite = "input";
    field = rect->gameObject().AddComponent<InputField>();
    RectTransform* shown =
        MakeElement(&rect->gameObject(), "Text", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, 0});
    field->textComponent = shown->gameObject().AddComponent<Text>();
    RectTransform* hint = MakeElement(&rect->gameObject(), "Placeholder", {0, 0}, {1, 1},
                                      {0.5f, 0.5f}, {0, 0}, {-40, 0});
    field->placeholder = hint->gameObject().AddComponent<Text>();
    field->placeholder->text = "Your name";
    field->onValueChanged.AddListener([this](const std::string& text) { changes.push_back(text); });
  }
  void Focus() { Click({270, 480}); }

  InputField* field = nullptr;
  std::vector<std::string> changes;
};

TEST_F(InputFieldTest, TypedTextReachesTheValueChangedListAtEveryChange) {
  Type("Ann");  // not focused yet: ignored
  EXPECT_TRUE(changes.empty());
  Focus();
  EXPECT_TRUE(field->isFocused());
  EXPECT_TRUE(Input::textInputActive());
  Type("A");
  Type("nn");
  Key("Backspace");
  Type("é");
  EXPECT_EQ(changes, (std::vector<std::string>{"A", "Ann", "An", "Ané"}));
  Frame();
  EXPECT_EQ(field->textComponent->text, "Ané");
  EXPECT_FALSE(field->placeholder->enabled());

  Key("Backspace");  // one character, two bytes
  EXPECT_EQ(field->text(), "An");
  // Within one frame, typing and erasing apply in order; erasing past the start stops there.
  Type("dy\b\bn\b\b\b\b\bBo");
  EXPECT_EQ(field->text(), "Bo");
}

TEST_F(InputFieldTest, ControlCharactersAndTextPastTheLimitAreDropped) {
  Focus();
  Type(
      "a\tb\nc\x01\x7f\xc2\x85"
      "d\xe2\x80\xa8"
      "e");
  EXPECT_EQ(field->text(), "abcde");
  Type(
      "\xff\xc3\xed\xa0\x80"
      "f");  // malformed UTF-8 and a surrogate
  EXPECT_EQ(field->text(), "abcdef");

  Type(std::string(30, 'x'));
  EXPECT_EQ(utf8::Length(field->text()), 24u);
  EXPECT_EQ(field->text(), "abcdef" + std::string(18, 'x'));
  const size_t calls = changes.size();
  Type("more");  // full: no change, no call
  EXPECT_EQ(changes.size(), calls);
}

TEST_F(InputFieldTest, TextSetByCodeIsCleanedAndReportedWhenItChanges) {
  field->SetText("player");
  field->SetText("player");
  field->SetText(std::string("Bo\0b\r\n", 6) + std::string(40, 'z'));
  EXPECT_EQ(changes, (std::vector<std::string>{"player", "Bob" + std::string(21, 'z')}));
  field->SetTextWithoutNotify("quiet");
  EXPECT_EQ(field->text(), "quiet");
  EXPECT_EQ(changes.size(), 2u);
}

// The cleaning rule on its own, which the settings file's stored name passes through too.
TEST_F(InputFieldTest, CleanKeepsPrintableCharactersUpToTheLimit) {
  struct Case {
    const char* in;
    int limit;
    const char* out;
  };
  const Case cases[] = {
      {"Linnea", 24, "Linnea"},
      {"Zoë 李", 24, "Zoë 李"},
      {"\xef\xbb\xbfname\xef\xbf\xbe", 24, "name"},  // byte-order mark, non-character
      {"abcdef", 3, "abc"},
      {"日本語テキスト", 4, "日本語テ"},  // the limit counts characters, not bytes
      {"endless", 0, "endless"},
      {"\xf0\x9f\x98\x80ok", 24, "\xf0\x9f\x98\x80ok"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InputField::Clean(c.in, c.limit), c.out) << c.in;
  }
}

// A name longer than the field stays on one line inside it; its end and the caret stay in view.
TEST_F(InputFieldTest, ALongNameScrollsOnOneLineInsideTheField) {
  field->textComponent->fontSize = 60.0f;
  Focus();
  for (const char* name : {"Bartholomew Hamiltion Jr", "WWWWWWWWWWWWWWWWWWWWWWWW", "李小龍"}) {
    field->SetText(name);
    Frame();
    scene->System<UISystem>().BuildMesh();
    const Text& shown = *field->textComponent;
    const Rect box = shown.rectTransform()->rect();
    EXPECT_EQ(shown.lineCount(), 1) << name;
    EXPECT_GE(shown.textBounds().x, box.x - 1.0f) << name;
    EXPECT_LE(shown.textBounds().x + shown.textBounds().width, box.x + box.width + 1.0f) << name;
    EXPECT_LE(shown.caretPosition().x + shown.fontSizeUsed() * 0.11f, box.x + box.width + 1.0f)
        << name;
    EXPECT_GT(shown.caretPosition().x, box.x + box.width * 0.5f) << name;
  }
}

TEST_F(InputFieldTest, PressElsewhereOrReturnEndsTheEditing) {
  std::vector<std::string> ended;
  field->onEndEdit.AddListener([&](const std::string& text) { ended.push_back(text); });
  Focus();
  Type("Kim");
  Key("Return");
  EXPECT_FALSE(field->isFocused());
  EXPECT_FALSE(Input::textInputActive());
  Type("zz");
  EXPECT_EQ(field->text(), "Kim");

  Focus();
  Click({20, 20});
  EXPECT_FALSE(field->isFocused());
  EXPECT_EQ(ended, (std::vector<std::string>{"Kim", "Kim"}));

  field->interactable = false;
  Focus();
  EXPECT_FALSE(field->isFocused());
}

}  // namespace
}  // namespace sw::test
