/*
 * Checks how a scene keeps its audio clips by name and how scene data refers to them. A clip is
 * registered as a function that makes it; the first Find calls the function and later ones return
 * the same clip. The field codec looks a name up in the scene its reader gives it, and on failure
 * lists the names it knows.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_clip_codec.h"
#include "engine/core/scene.h"

namespace sw {
namespace {

// A sawtooth that climbs in steps of 500 and starts over every 40 samples. Its peak is 39 * 500 =
// 19500, well within 16 bits.
std::shared_ptr<AudioClip> Tone(const char* name, size_t samples = 200) {
  std::vector<int16_t> s(samples);
  for (size_t i = 0; i < samples; ++i) {
    s[i] = static_cast<int16_t>((i % 40) * 500);
  }
  return std::make_shared<AudioClip>(name, std::move(s));
}

TEST(AudioClipsTest, ARegisteredClipIsMadeOnceOnFirstRequestAndKnowsNoOthers) {
  Scene scene;
  AudioClips& clips = scene.System<AudioClips>();
  int made = 0;
  // The counter shows when the function runs: not on Register, once on the first Find, and not
  // again on the second.
  clips.Register("beep", [&made] {
    ++made;
    return Tone("beep");
  });
  clips.Register("hum", [] { return Tone("hum"); });
  EXPECT_EQ(made, 0);
  const auto beep = clips.Find("beep");
  ASSERT_TRUE(beep);
  EXPECT_EQ(clips.Find("beep"), beep);
  EXPECT_EQ(made, 1);
  EXPECT_EQ(clips.Find("hum")->name(), "hum");
  EXPECT_EQ(clips.Find("trumpet"), nullptr);
  EXPECT_THAT(clips.Names(), testing::ElementsAre("beep", "hum"));
  // A name given again takes the new clip and keeps its place.
  auto other = Tone("beep", 400);
  clips.Register("beep", [other] { return other; });
  // The first "beep" had already been made, so registering the name again must also drop the clip
  // kept for it.
  EXPECT_EQ(clips.Find("beep"), other);
  EXPECT_THAT(clips.Names(), testing::ElementsAre("beep", "hum"));

  // Another scene (another run) knows only its own.
  Scene second;
  EXPECT_EQ(second.System<AudioClips>().Find("hum"), nullptr);
}

// Scene data names clips of the scene it is read for; a reader that knows no objects is enough.
class SceneReader : public FieldReader {
 public:
  // The scene may be null: the reader then stands for data read with no scene, where no clip name
  // is known.
  explicit SceneReader(Scene* scene) : FieldReader("scene.json"), _scene(scene) {}
  GameObject* FindObject(std::string_view) override { return nullptr; }
  GameObject* FindTemplate(std::string_view) override { return nullptr; }
  Scene* scene() override { return _scene; }

 private:
  Scene* _scene;
};

TEST(AudioClipsTest, SceneDataNamesAClipOfItsSceneOrNone) {
  Scene scene;
  scene.System<AudioClips>().Register("beep", [] { return Tone("beep"); });
  scene.System<AudioClips>().Register("hum", [] { return Tone("hum"); });
  const struct {
    const char* json;
    bool forScene;
    bool ok;
    const char* clip;     // expected name, nullptr for none
    const char* message;  // part of the message on a failure
  } cases[] = {
      {R"("hum")", true, true, "hum", nullptr},
      {"null", true, true, nullptr, nullptr},
      {R"("trumpet")", true, false, nullptr, "(\"beep\", \"hum\")"},
      {"3", true, false, nullptr, "(\"beep\", \"hum\") or null"},
      {R"("hum")", false, false, nullptr, "(none known)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    SceneReader reader(c.forScene ? &scene : nullptr);
    // Starts as a real clip, so the null case proves that reading null clears the field and does
    // not just leave it alone.
    std::shared_ptr<AudioClip> clip = Tone("before");
    const bool ok = FieldCodec<std::shared_ptr<AudioClip>>::Read(Json::parse(c.json), clip, reader);
    EXPECT_EQ(ok, c.ok);
    // After a failure just the message is checked; what the field then holds is left open. The
    // names in it stand in the order they were registered.
    if (!c.ok) {
      EXPECT_THAT(reader.Message(), testing::HasSubstr(c.message));
    } else if (c.clip == nullptr) {
      EXPECT_EQ(clip, nullptr);
    } else {
      ASSERT_TRUE(clip);
      EXPECT_EQ(clip->name(), c.clip);
    }
  }
}

}  // namespace
}  // namespace sw
