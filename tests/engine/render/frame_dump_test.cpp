/*
 * Tests that a frame dump survives the way to JSON and back, that a malformed one is refused
 * without touching the target, and that saving and loading report their failures. Sample builds
 * one dump with two items, and each test starts from it; the refusal cases damage its JSON in one
 * place at a time. Parse, Save and Load answer with a bool and put the reason for a failure into
 * the caller's error string.
 */
#include "engine/render/frame_dump.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

namespace sw {
namespace {

FrameDump Sample() {
  FrameDump d;
  d.frame = 100;
  d.cameraPosition = {0.1f, 15.5f, -4.0f};
  // Forward and up are at right angles, as a view needs: -0.67 * 0.74 + 0.74 * 0.67 = 0.
  d.cameraForward = glm::normalize(Vec3(0.0f, -0.67f, 0.74f));
  d.cameraUp = glm::normalize(Vec3(0.0f, 0.74f, 0.67f));
  d.verticalFov = 55.0f;
  d.nearClip = 0.3f;
  d.farClip = 200.0f;
  d.sky = false;
  d.background = {0.19f, 0.3f, 0.47f};
  d.lightDirection = glm::normalize(Vec3(-0.35f, -0.79f, 0.5f));
  d.shadowStrength = 0.4f;
  d.fog = true;
  d.fogStart = 40.0f;
  d.fogEnd = 90.0f;
  d.shadowMapSize = 1024;
  d.msaa = 2;
  // The box leaves its mesh and flags at their defaults and the spark sets its own, so that both
  // values of a flag such as castShadows make the trip.
  FrameDump::Item box;
  // The scale applies first and the translation after it, so the diagonal holds 46, 1, 100 and the
  // last column 1, 2, 3.
  box.model = glm::translate(Mat4(1.0f), Vec3(1.0f, 2.0f, 3.0f)) *
              glm::scale(Mat4(1.0f), Vec3(46.0f, 1.0f, 100.0f));
  box.color = {0.55f, 0.78f, 0.36f, 1.0f};
  d.items.push_back(box);
  FrameDump::Item spark;
  spark.mesh = Primitive::Sphere;
  spark.color = {1.0f, 0.9f, 0.2f, 0.5f};
  spark.unlit = true;
  spark.castShadows = false;
  spark.receiveShadows = false;
  spark.transparent = true;
  spark.instanced = true;
  d.items.push_back(spark);
  return d;
}

TEST(FrameDumpTest, ReadsBackWhatItWrites) {
  const FrameDump d = Sample();
  FrameDump back;
  std::string error;
  ASSERT_TRUE(FrameDump::Parse(d.ToJson(), back, &error)) << error;
  EXPECT_EQ(back.frame, 100);
  // Compared exactly, not within a tolerance: the floats must come through the text without losing
  // a bit.
  EXPECT_EQ(back.cameraPosition, d.cameraPosition);
  EXPECT_EQ(back.cameraForward, d.cameraForward);
  EXPECT_FALSE(back.sky);
  EXPECT_EQ(back.lightDirection, d.lightDirection);
  EXPECT_FLOAT_EQ(back.shadowStrength, 0.4f);
  EXPECT_TRUE(back.fog);
  EXPECT_EQ(back.shadowMapSize, 1024);
  EXPECT_EQ(back.msaa, 2);
  ASSERT_EQ(back.items.size(), 2u);
  EXPECT_EQ(back.items[0].model, d.items[0].model);  // column by column, translation last
  EXPECT_EQ(back.items[0].color, d.items[0].color);
  EXPECT_TRUE(back.items[0].castShadows);
  EXPECT_EQ(back.items[1].mesh, Primitive::Sphere);
  EXPECT_TRUE(back.items[1].unlit && back.items[1].transparent && back.items[1].instanced);
  EXPECT_FALSE(back.items[1].castShadows || back.items[1].receiveShadows);

  // The matrix is written column-major, as the other engine's reader takes it.
  const auto json = nlohmann::json::parse(d.ToJson());
  // The index is column * 4 + row, so 0 is the x scale and 12 and 14 are the x and z of the
  // translation. Written row by row, element 12 would be 0.
  EXPECT_FLOAT_EQ(json["items"][0]["m"][0].get<float>(), 46.0f);
  EXPECT_FLOAT_EQ(json["items"][0]["m"][12].get<float>(), 1.0f);
  EXPECT_FLOAT_EQ(json["items"][0]["m"][14].get<float>(), 3.0f);
}

// A bad dump is refused whole, with the place of the fault, and leaves the target as it was.
TEST(FrameDumpTest, RefusesMalformedDumpsNamingThePlace) {
  const std::string good = Sample().ToJson();
  const struct {
    const char* what;
    const char* pointer;  // into the sample's JSON
    // Null stands for taking the field out, not for writing a JSON null.
    nlohmann::json value;
    // Text the error must contain: the full path where one field is missing or cannot be read,
    // only the section where the numbers read well but make no sense, such as a far plane of 0.1
    // with the near one at 0.3.
    const char* place;
  } cases[] = {
      {"a missing field", "/camera/vfov", nullptr, "/camera/vfov"},
      {"a string for a number", "/light/intensity", "bright", "/light/intensity"},
      {"an unknown mesh", "/items/1/mesh", "torus", "/items/1/mesh"},
      {"a short matrix", "/items/0/m", nlohmann::json::array({1, 0, 0}), "/items/0/m"},
      {"a colour of three", "/items/0/color", nlohmann::json::array({1, 0, 0}), "/items/0/color"},
      {"items not a list", "/items", "none", "/items"},
      {"a far plane before the near one", "/camera/far", 0.1, "camera"},
      {"no forward", "/camera/forward", nlohmann::json::array({0, 0, 0}), "camera"},
      {"a huge shadow map", "/settings/shadowMapSize", 100000, "settings"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto json = nlohmann::json::parse(good);
    const nlohmann::json::json_pointer at(c.pointer);
    if (c.value.is_null()) {
      // An element is erased through its parent: for /camera/vfov, the key vfov is taken out of
      // /camera.
      json[at.parent_pointer()].erase(at.back());
    } else {
      json[at] = c.value;
    }
    FrameDump target = Sample();
    // Differs from the 100 in the JSON, so a parse that stored the frame before it met the fault
    // would be noticed.
    target.frame = 7;
    std::string error;
    EXPECT_FALSE(FrameDump::Parse(json.dump(), target, &error));
    EXPECT_NE(error.find(c.place), std::string::npos) << error;
    EXPECT_EQ(target.frame, 7);
  }
  FrameDump target;
  std::string error;
  // Text that breaks off is not JSON at all; it must still end in false and a message, not in an
  // exception leaving Parse.
  EXPECT_FALSE(FrameDump::Parse("{\"frame\": 1,", target, &error));
  EXPECT_FALSE(error.empty());
}

TEST(FrameDumpTest, SaveReplacesTheFileWholeAndReportsAFolderItCannotWrite) {
  // The process id keeps two suites run at once on one machine (two checkouts) apart.
  const std::string folder = ::testing::TempDir() + "frame_dump_save_" + std::to_string(::getpid());
  // Process ids come round again, so a folder of this name may be left from an earlier run.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string path = folder + "/f.json";
  // With a file already there the save has to replace it, and any rest of this text would spoil
  // the JSON that Load reads next.
  std::ofstream(path) << "old";
  std::string error;
  ASSERT_TRUE(Sample().Save(path, &error)) << error;
  FrameDump back;
  ASSERT_TRUE(FrameDump::Load(path, back, &error)) << error;
  EXPECT_EQ(back.frame, 100);
  EXPECT_FALSE(std::filesystem::exists(path + ".part"));
  // The folder "missing" was not created, so the save has nowhere to write, and the message must
  // name the path.
  EXPECT_FALSE(Sample().Save(folder + "/missing/f.json", &error));
  EXPECT_NE(error.find("missing/f.json"), std::string::npos);
  EXPECT_FALSE(FrameDump::Load(folder + "/none.json", back, &error));
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace sw
