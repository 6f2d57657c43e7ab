/*
 * Loads scenes, templates and materials from JSON and checks the objects, settings and error
 * messages that come out. A shared fixture points the data folder at test fixtures and puts the
 * process-wide state (material table, physics, the count of Awake calls) back to known values
 * before it makes a fresh Scene. Tests then load a file or inline text into that scene and read
 * the results through DataProbe, a component with one field for each kind of value. A table of
 * broken inputs runs through one parameterised test, and the last tests run the checker over whole
 * data folders.
 */
#include "engine/data/scene_loader.h"

#include "engine/core/layer_mask.h"
#include "engine/core/scene.h"
#include "engine/data/component_fields.h"
#include "engine/data/data_check.h"
#include "engine/data/material_file.h"
#include "engine/physics/physics.h"
#include "engine/render/render_settings.h"
#include "game/framework/game_content.h"
#include "tests/engine/data/data_probe.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace sw::test {
namespace {

// Initialising this constant registers the DataProbe type before a test body runs. Without it the
// scenes below that name "DataProbe" would be refused as an unregistered component type.
const bool kRegistered = [] {
  RegisterDataProbe();
  return true;
}();

const std::string kFixtures = std::string(SW_TEST_DIR) + "/engine/data/fixtures";

class SceneLoaderTest : public ::testing::Test {
 protected:
  // The material table, layer collisions, gravity and awakeCalls are reached through static calls
  // and members, so they outlive a test. They are set here because loading a scene can change
  // them: every_field.json, for one, leaves gravity at -20.
  void SetUp() override {
    previousFolder = DataFolder();
    SetDataFolder(kFixtures);
    MaterialTable::Clear();
    std::string error;
    // A fatal failure in SetUp makes gtest skip the test body but still call TearDown, which then
    // resets a null scene pointer without harm.
    ASSERT_TRUE(MaterialFile::Load(kFixtures + "/materials.json", &error)) << error;
    Physics::ResetLayerCollisions();
    Physics::SetGravity(Vec3(0, -9.81f, 0));
    DataProbe::awakeCalls = 0;
    scene = std::make_unique<Scene>();
  }
  // The saved folder goes back even after a test that called SetDataFolder itself, as the template
  // chain test does for its temporary folders.
  void TearDown() override {
    scene.reset();
    SetDataFolder(previousFolder);
  }

  std::string previousFolder;
  std::unique_ptr<Scene> scene;
};

// Two trees built from the same data: same names, flags, poses and values, with references that
// point at the matching object inside each tree.
void ExpectSameTree(const GameObject& a, const GameObject& b, const GameObject& rootA,
                    const GameObject& rootB) {
  // The traces stack up through the recursion, so a failure deep in the tree prints the names of
  // the objects from the failing one up to the root.
  SCOPED_TRACE(a.name);
  EXPECT_EQ(a.name, b.name);
  EXPECT_EQ(a.tag, b.tag);
  EXPECT_EQ(a.layer, b.layer);
  EXPECT_EQ(a.activeSelf(), b.activeSelf());
  EXPECT_EQ(a.transform().localPosition(), b.transform().localPosition());
  EXPECT_EQ(a.transform().localScale(), b.transform().localScale());
  // The loop below indexes b by the size of a, so a difference has to stop here. ASSERT returns
  // from this call alone; the caller goes on with the next sibling.
  ASSERT_EQ(a.components().size(), b.components().size());
  for (size_t i = 0; i < a.components().size(); ++i) {
    // The addresses of the registry entries are compared, which tells whether both components have
    // the same registered type without naming that type.
    EXPECT_EQ(&ComponentRegistry::Of(*a.components()[i]),
              &ComponentRegistry::Of(*b.components()[i]));
    EXPECT_EQ(a.components()[i]->enabled(), b.components()[i]->enabled());
  }
  const auto* pa = a.GetComponent<DataProbe>();
  const auto* pb = b.GetComponent<DataProbe>();
  if (pa != nullptr && pb != nullptr) {
    EXPECT_EQ(pa->count, pb->count);
    EXPECT_EQ(pa->label, pb->label);
    // Both references must be set or both empty. That is what lets the block below test pa->target
    // alone before it dereferences both.
    ASSERT_EQ(bool(pa->target), bool(pb->target));
    if (pa->target) {
      // A copy whose reference still pointed into the template or into another instance would show
      // the right name, so the name check is not enough. The target must lie under the root of its
      // own tree.
      EXPECT_TRUE(pa->target->transform().IsChildOf(rootA.transform()));
      EXPECT_TRUE(pb->target->transform().IsChildOf(rootB.transform()));
      EXPECT_EQ(pa->target->name, pb->target->name);
    }
    // Compares whether each partner sits on its own root. The partner is dereferenced without a
    // check, so a DataProbe in trees passed here needs one that is set.
    EXPECT_EQ(&pa->partner->gameObject() == &rootA, &pb->partner->gameObject() == &rootB);
  }
  ASSERT_EQ(a.childCount(), b.childCount());
  for (int i = 0; i < a.childCount(); ++i) {
    // The roots are handed down unchanged, because references at any depth are judged against the
    // whole tree and not against the current branch.
    ExpectSameTree(*a.GetChild(i), *b.GetChild(i), rootA, rootB);
  }
}

TEST_F(SceneLoaderTest, BuildsEveryFieldTypeAndReferenceKind) {
  std::string error;
  ASSERT_TRUE(LoadScene(*scene, "every_field.json", &error)) << error;
  ASSERT_EQ(scene->roots().size(), 2u);

  GameObject& level = *scene->roots()[0];
  EXPECT_EQ(level.name, "Level");
  EXPECT_EQ(level.tag, "Respawn");
  EXPECT_EQ(level.layer, 11);  // by the name the file's settings give layer 11
  EXPECT_EQ(scene->layers().NameToLayer("Bush"), 11);
  // SetUp had set -9.81, so -20 can only have come from the file's settings.
  EXPECT_EQ(Physics::gravity(), Vec3(0, -20, 0));
  EXPECT_TRUE(Physics::GetIgnoreLayerCollision(11, scene->layers().NameToLayer("Wood")));
  // A layer can be paired with itself. The pair (0, 11) below is not listed in the file and keeps
  // colliding, as SetUp's reset left it.
  EXPECT_TRUE(Physics::GetIgnoreLayerCollision(0, 0));
  EXPECT_FALSE(Physics::GetIgnoreLayerCollision(0, 11));
  EXPECT_EQ(level.transform().localPosition(), Vec3(1, 2, 3));
  EXPECT_NEAR(level.transform().forward().x, 1.0f, 1e-5f);  // 90 degrees about y: +z to +x
  EXPECT_EQ(level.transform().localScale(), Vec3(1, 2, 3));
  // The look is the scene's: the members the file names change, the others keep their defaults,
  // and another scene keeps its own.
  const RenderSettings& look = scene->System<RenderSettings>();
  EXPECT_TRUE(look.fog);
  EXPECT_EQ(look.fogStart, 10.0f);
  EXPECT_EQ(look.fogEnd, 120.0f);
  Scene other;
  EXPECT_FALSE(other.System<RenderSettings>().fog);

  const auto* probe = level.GetComponent<DataProbe>();
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(probe->count, -7);
  EXPECT_EQ(probe->speed, 2.5f);
  EXPECT_TRUE(probe->flag);
  EXPECT_EQ(probe->label, "hello");
  EXPECT_EQ(probe->size, Vec2(4, 5));
  EXPECT_EQ(probe->offset, Vec3(0.5f, -1, 2));
  // The extra parentheses keep the commas inside the braces from being read as separate macro
  // arguments; the list and array checks below need them too.
  EXPECT_EQ(probe->tint, (Color{1, 0.3f, 0.3f, 1}));
  EXPECT_EQ(probe->mood, Mood::Angry);
  EXPECT_EQ(probe->levels, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(probe->points, (std::vector<Vec3>{Vec3(0), Vec3(1)}));
  EXPECT_EQ(probe->corners, (std::array<int, 3>{1, 2, 3}));
  EXPECT_EQ(probe->mesh, Primitive::Cylinder);
  EXPECT_EQ(probe->radius, 0.25f);
  // Compares pointers: the field must hold the very material that the table hands out for this
  // name, not one with equal values.
  EXPECT_EQ(probe->material, MaterialTable::Find("Blue"));
  ASSERT_EQ(probe->materials.size(), 2u);
  EXPECT_EQ(probe->materials[0], MaterialTable::Find("FreeWood"));

  // References point forward (Camera comes after Level) and to components by their object.
  GameObject& camera = *scene->roots()[1];
  GameObject* mount = camera.Find("Mount");
  EXPECT_EQ(probe->target.Get(), mount);
  EXPECT_EQ(probe->partner.Get(), mount->GetComponent<DataProbe>());
  ASSERT_EQ(probe->targets.size(), 3u);
  EXPECT_EQ(probe->targets[0].Get(), level.Find("Tree"));
  // An empty reference in the list keeps its place. Dropping it would make the size 2 and move the
  // camera to index 1.
  EXPECT_FALSE(probe->targets[1]);
  EXPECT_EQ(probe->targets[2].Get(), &camera);
  // The probes on Level and Mount refer to each other, so no building order has both targets ready
  // in time. References can be resolved only once the objects exist.
  EXPECT_EQ(mount->GetComponent<DataProbe>()->partner.Get(), probe);
  EXPECT_EQ(mount->GetComponent<DataProbe>()->tint, (Color{0.2f, 0.4f, 0.6f, 1}));

  // Template references name roots in the template store, which never run.
  ASSERT_TRUE(probe->prefab);
  EXPECT_TRUE(scene->IsTemplate(*probe->prefab.Get()));
  EXPECT_EQ(probe->prefab.Get()->name, "Gate");
  EXPECT_EQ(probe->prefab.path, "templates/gate.json");
  ASSERT_EQ(probe->prefabs.size(), 2u);
  // Both fields name the same template file, and the scene stores a template once per path, so
  // they must give the same object.
  EXPECT_EQ(probe->prefabs[1].Get(), probe->prefab.Get());
  // A template may name its own file.
  const auto* piece = probe->prefabs[0].Get()->GetComponent<DataProbe>();
  // A reference to its own file is allowed because it adds no objects. An instance of itself among
  // its children would have no end, and the TemplateCycle case expects that to be refused.
  EXPECT_EQ(piece->prefab.Get(), probe->prefabs[0].Get());

  EXPECT_FALSE(level.Find("Tree")->activeSelf());
  EXPECT_FALSE(level.GetComponent<Marker>()->enabled());
  // Awake ran once the objects were in the scene: Level, Mount and the two gates.
  EXPECT_EQ(DataProbe::awakeCalls, 4);
}

TEST_F(SceneLoaderTest, InstanceOverridesChangeOnlyThatInstance) {
  std::string error;
  ASSERT_TRUE(LoadScene(*scene, "every_field.json", &error)) << error;
  GameObject& level = *scene->roots()[0];
  GameObject* gate1 = level.Find("Gate1");
  GameObject* gate2 = level.Find("Gate2");
  ASSERT_NE(gate1, nullptr);
  ASSERT_NE(gate2, nullptr);

  // The instance's own keys and overrides apply on top of the template's values.
  EXPECT_EQ(gate1->transform().localPosition(), Vec3(0, 0, 5));
  EXPECT_EQ(gate1->transform().localScale(), Vec3(2));
  EXPECT_EQ(gate1->tag, "Mult");
  EXPECT_EQ(gate1->GetComponent<DataProbe>()->count, 3);
  EXPECT_EQ(gate1->GetComponent<DataProbe>()->label, "X 3");
  // The override both renames the template's "Door" and switches it on. Gate2 below still has a
  // "Door", and it is inactive.
  GameObject* door = gate1->Find("OpenDoor");
  ASSERT_NE(door, nullptr);
  EXPECT_TRUE(door->activeSelf());
  // A reference in an override is a path of the file it is written in, here pointing forward.
  ASSERT_EQ(gate1->GetComponent<DataProbe>()->targets.size(), 1u);
  EXPECT_EQ(gate1->GetComponent<DataProbe>()->targets[0].Get(), scene->Find("Camera/Mount"));
  EXPECT_TRUE(gate2->GetComponent<DataProbe>()->targets.empty());
  // The template's own references were resolved before the rename and point into the instance.
  EXPECT_EQ(gate1->GetComponent<DataProbe>()->target.Get(), door->Find("Label"));
  EXPECT_EQ(gate1->GetComponent<DataProbe>()->partner.Get(), gate1->GetComponent<DataProbe>());

  // The other instance and the stored template keep the template's values.
  EXPECT_EQ(gate2->GetComponent<DataProbe>()->count, 2);
  EXPECT_FALSE(gate2->Find("Door")->activeSelf());
  EXPECT_EQ(gate2->GetComponent<DataProbe>()->target.Get(), gate2->Find("Door/Label"));
  // Loading the path again gives the stored template and not a fresh one, so an override that had
  // leaked into it would show up here as count 3 and "X 3".
  GameObject* stored = LoadTemplate(*scene, "templates/gate.json", &error);
  ASSERT_NE(stored, nullptr) << error;
  EXPECT_EQ(stored->GetComponent<DataProbe>()->count, 2);
  EXPECT_EQ(stored->GetComponent<DataProbe>()->label, "X 2");
}

TEST_F(SceneLoaderTest, InstantiateOfLoadedTemplateEqualsLoadingIt) {
  std::string error;
  // The text comes from memory, and "one_gate" serves as the file name in messages. It builds the
  // gate by the loader's own route, to be compared with Instantiate below.
  ASSERT_TRUE(LoadSceneFromText(*scene, R"({"objects": [{"template": "templates/gate.json"}]})",
                                "one_gate", &error))
      << error;
  GameObject* stored = LoadTemplate(*scene, "templates/gate.json", &error);
  ASSERT_NE(stored, nullptr) << error;
  EXPECT_EQ(LoadTemplate(*scene, "templates/gate.json", &error), stored);  // cached per path

  GameObject& loaded = *scene->roots()[0];
  GameObject* first = scene->Instantiate(*stored);
  GameObject* second = scene->Instantiate(*stored);
  // The arguments are the two nodes to compare and then the roots of their trees; at the top these
  // are the same objects. Comparing loaded with first and first with second covers all three by
  // way of the middle one.
  ExpectSameTree(loaded, *first, loaded, *first);
  ExpectSameTree(*first, *second, *first, *second);

  // The copies are independent of each other and of the template.
  first->GetComponent<DataProbe>()->count = 99;
  first->Find("Post")->name = "Moved";
  EXPECT_EQ(second->GetComponent<DataProbe>()->count, 2);
  EXPECT_NE(second->Find("Post"), nullptr);
  EXPECT_EQ(stored->GetComponent<DataProbe>()->count, 2);
}

TEST_F(SceneLoaderTest, TemplateStoreIsPerScene) {
  std::string error;
  GameObject* here = LoadTemplate(*scene, "templates/gate.json", &error);
  ASSERT_NE(here, nullptr) << error;
  Scene other;
  GameObject* there = LoadTemplate(other, "templates/gate.json", &error);
  ASSERT_NE(there, nullptr) << error;
  // Both scenes are alive at this point, so equal pointers would mean one shared store. A template
  // that belonged to another scene would be left dangling when that scene goes.
  EXPECT_NE(here, there);
  EXPECT_TRUE(other.IsTemplate(*there));
  EXPECT_FALSE(scene->IsTemplate(*there));
}

struct BrokenCase {
  const char* name;
  const char* text;
  const char* pointer;   // where the message says the problem is
  const char* expected;  // part of what it says was expected or found
};

// Takes the setup from the fixture and GetParam from gtest's interface, so each case runs as a
// test of its own with a fresh scene and a cleared awakeCalls.
class BrokenSceneTest : public SceneLoaderTest, public ::testing::WithParamInterface<BrokenCase> {};

// Every class of problem gives one message with the file, the place, what was expected and
// what was found, and builds nothing.
TEST_P(BrokenSceneTest, RejectsWithOneClearMessageAndBuildsNothing) {
  const BrokenCase& c = GetParam();
  // Counted after SetUp, so whatever the fixture created is in both numbers and a difference comes
  // from the failed load alone.
  const size_t liveBefore = Object::LiveCount();
  std::string error;
  EXPECT_FALSE(LoadSceneFromText(*scene, c.text, "broken.json", &error));
  // rfind with position 0 can match only at the start of the string, which makes this a test for a
  // prefix.
  EXPECT_EQ(error.rfind("broken.json: ", 0), 0u) << error;
  EXPECT_NE(error.find(c.pointer), std::string::npos) << error;
  EXPECT_NE(error.find(c.expected), std::string::npos) << error;
  // Keys from the input are quoted in messages, so a line break inside a key has to be escaped.
  // The KeyWithNewline case expects it as \x0a.
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  EXPECT_TRUE(scene->roots().empty());
  EXPECT_EQ(DataProbe::awakeCalls, 0);
  // Nothing is left over: no objects off-scene and no templates loaded along the way.
  EXPECT_EQ(Object::LiveCount(), liveBefore);
}

// Each level opens an object and its children array, and the outer text opens two more, so the
// JSON nests 2 * levels + 2 deep. Deep(1) gives {"objects": [{"name": "n", "children": []}]},
// which is 4.
std::string Deep(int levels) {
  std::string text = R"({"objects": [)";
  for (int i = 0; i < levels; ++i) {
    text += R"({"name": "n", "children": [)";
  }
  for (int i = 0; i < levels; ++i) {
    text += "]}";
  }
  return text + "]}";
}
// Lives as long as the program because the TooDeepJson case stores just the c_str() pointer. With
// a temporary string that pointer would dangle by the time the test runs.
const std::string kDeepJson = Deep(40);

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, BrokenSceneTest, ::testing::Values(
  BrokenCase{"Syntax", "{\"objects\": [\n  {\"name\": \"A\",}\n]}", "at line 2, column 16: ", "syntax error"},
  BrokenCase{"Empty", "", "at line 1, column 1: ", "syntax error"},
  BrokenCase{"DuplicateKey", R"({"objects": [{"name": "A", "name": "B"}]})", "/objects/0/name", "each key once"},
  BrokenCase{"TooDeepJson", kDeepJson.c_str(), "at /objects/0/children/0", "levels of nesting"},
  BrokenCase{"NotAScene", R"({"object": {}})", "at /:", "\"objects\""},
  BrokenCase{"UnknownTopKey", R"({"objects": [], "objetcs": []})", "/objetcs", "\"objects\" or \"settings\""},
  BrokenCase{"ObjectsNotArray", R"({"objects": {}})", "/objects:", "an array of objects"},
  BrokenCase{"UnknownObjectKey", R"({"objects": [{"nmae": "A"}]})", "/objects/0/nmae", "\"name\""},
  BrokenCase{"KeyWithNewline", R"({"objects": [{"na\nme": "A"}]})", "/objects/0/na\\x0ame", "found \"na\\x0ame\""},
  BrokenCase{"NameWithSlash", R"({"objects": [{"name": "A/B"}]})", "/objects/0/name", "without '/'"},
  BrokenCase{"UnknownComponent", R"({"objects": [{"components": [{"type": "Nope"}]}]})", "/objects/0/components/0/type", "registered component type, found \"Nope\""},
  BrokenCase{"ComponentWithoutType", R"({"objects": [{"components": [{"count": 1}]}]})", "/objects/0/components/0:", "\"type\""},
  BrokenCase{"UnknownField", R"({"objects": [{"components": [{"type": "DataProbe", "cuont": 1}]}]})", "/objects/0/components/0/cuont", "a field of DataProbe"},
  BrokenCase{"WrongType", R"({"objects": [{"components": [{"type": "DataProbe", "flag": 1}]}]})", "/components/0/flag", "true or false, found 1"},
  BrokenCase{"IntOutOfRange", R"({"objects": [{"components": [{"type": "DataProbe", "count": 3000000000}]}]})", "/count", "whole number"},
  BrokenCase{"IntWithFraction", R"({"objects": [{"components": [{"type": "DataProbe", "count": 1.5}]}]})", "/count", "found 1.5"},
  BrokenCase{"FloatOverflow", R"({"objects": [{"components": [{"type": "DataProbe", "speed": 1e400}]}]})", "at line 1, column ", "number overflow"},
  BrokenCase{"BelowFieldLimit", R"({"objects": [{"components": [{"type": "DataProbe", "radius": -1}]}]})", "/radius", "a number in [0, 10]"},
  BrokenCase{"ListElement", R"({"objects": [{"components": [{"type": "DataProbe", "levels": [1, "2"]}]}]})", "/levels/1", "found \"2\""},
  BrokenCase{"FixedArrayLength", R"({"objects": [{"components": [{"type": "DataProbe", "corners": [1, 2]}]}]})", "/corners", "array of 3"},
  BrokenCase{"ColourRange", R"({"objects": [{"components": [{"type": "DataProbe", "tint": [255, 0, 0]}]}]})", "/tint/0", "[0, 1]"},
  BrokenCase{"ColourHex", R"({"objects": [{"components": [{"type": "DataProbe", "tint": "#12345g"}]}]})", "/tint", "a colour"},
  BrokenCase{"VectorLength", R"({"objects": [{"position": [1, 2]}]})", "/objects/0/position", "array of 3 numbers"},
  BrokenCase{"ZeroScale", R"({"objects": [{"scale": [1, 0, 1]}]})", "/objects/0/scale", "no part zero"},
  BrokenCase{"LayerNumber", R"({"objects": [{"layer": 32}]})", "/objects/0/layer", "[0, 31]"},
  BrokenCase{"LayerName", R"({"objects": [{"layer": "Trees"}]})", "/objects/0/layer", "name of a layer"},
  BrokenCase{"LayerSettingsDuplicate", R"({"settings": {"layers": {"7": "Tree", "8": "Tree"}}, "objects": []})", "/settings/layers/8", "no other layer"},
  BrokenCase{"PhysicsPairLayer", R"({"settings": {"physics": {"ignoreCollisions": [["Default", "Dfault"]]}}, "objects": []})", "/settings/physics/ignoreCollisions/0/1", "name of a layer"},
  BrokenCase{"UnknownSettings", R"({"settings": {"phisics": {}}, "objects": []})", "/settings/phisics", "\"layers\""},
  BrokenCase{"PathNamesNothing", R"({"objects": [{"name": "A", "components": [{"type": "DataProbe", "target": "A/B"}]}]})", "/objects/0/components/0/target", "found \"A/B\""},
  BrokenCase{"PathAmbiguous", R"({"objects": [{"name": "A", "children": [{"name": "B"}, {"name": "B"}], "components": [{"type": "DataProbe", "target": "A/B"}]}]})", "/target", "names 2 objects"},
  BrokenCase{"ComponentRefMissing", R"({"objects": [{"name": "A", "children": [{"name": "B"}], "components": [{"type": "DataProbe", "partner": "A/B"}]}]})", "/partner", "an object with a DataProbe"},
  BrokenCase{"UnknownMaterial", R"({"objects": [{"components": [{"type": "DataProbe", "material": "Bleu"}]}]})", "/material", "material table, found \"Bleu\""},
  BrokenCase{"UnknownPrimitive", R"({"objects": [{"components": [{"type": "DataProbe", "mesh": "cube"}]}]})", "/mesh", "\"box\""},
  BrokenCase{"UnknownEnum", R"({"objects": [{"components": [{"type": "DataProbe", "mood": "sad"}]}]})", "/mood", "\"calm\", \"angry\""},
  BrokenCase{"MissingTemplate", R"({"objects": [{"template": "templates/nope.json"}]})", "/objects/0/template", "cannot open"},
  BrokenCase{"TemplateOutsideData", R"({"objects": [{"template": "../secret.json"}]})", "/objects/0/template", "inside the data folder"},
  BrokenCase{"BrokenTemplate", R"({"objects": [{"template": "templates/broken.json"}]})", "/objects/0/template", "broken.json: at /object/components/0/count"},
  BrokenCase{"TemplateCycle", R"({"objects": [{"template": "templates/cycle_a.json"}]})", "/objects/0/template", "does not contain itself"},
  BrokenCase{"MissingTemplateRef", R"({"objects": [{"components": [{"type": "DataProbe", "prefab": "templates/nope.json"}]}]})", "/prefab", "cannot open"},
  BrokenCase{"LateProblemAfterTemplates", R"({"objects": [{"components": [{"type": "DataProbe", "prefab": "templates/gate.json"}]}, {"template": "templates/gate.json"}, {"components": [{"type": "DataProbe", "target": "Nowhere"}]}]})", "/objects/2/components/0/target", "found \"Nowhere\""},
  BrokenCase{"OverridesWithoutTemplate", R"({"objects": [{"overrides": {}}]})", "/objects/0/overrides", "next to \"template\""},
  BrokenCase{"OverridePathMissing", R"({"objects": [{"template": "templates/gate.json", "overrides": {"Dor": {"active": true}}}]})", "/overrides/Dor", "inside the template"},
  BrokenCase{"OverrideComponentMissing", R"({"objects": [{"template": "templates/gate.json", "overrides": {"Post": {"components": {"DataProbe": {"count": 1}}}}}]})", "/overrides/Post/components/DataProbe", "exactly one DataProbe"},
  BrokenCase{"OverrideField", R"({"objects": [{"template": "templates/gate.json", "overrides": {".": {"components": {"DataProbe": {"count": "x"}}}}}]})", "/overrides/./components/DataProbe/count", "whole number"},
  BrokenCase{"OverrideChildren", R"({"objects": [{"template": "templates/gate.json", "overrides": {".": {"children": []}}}]})", "/overrides/./children", "\"components\""}
), [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST_F(SceneLoaderTest, NestingUpToTheLimitLoads) {
  std::string error;
  // Deep(32) nests 66 deep and Deep(31) 64, which pins the limit between the two. The failing text
  // goes first, so the second load also shows that a refused scene leaves the Scene usable.
  EXPECT_FALSE(LoadSceneFromText(*scene, Deep(32), "deep.json", &error));
  EXPECT_NE(error.find("levels of nesting"), std::string::npos) << error;
  EXPECT_TRUE(LoadSceneFromText(*scene, Deep(31), "deep.json", &error)) << error;
}

// A chain of template files, each holding an instance of the next inside `levels` nested objects.
void WriteTemplateChain(const std::filesystem::path& folder, int templates, int levels) {
  std::filesystem::create_directories(folder);
  for (int i = 0; i < templates; ++i) {
    // File i holds an instance of file i + 1, and the last file holds a plain leaf to end the
    // chain. For i = 0 the text is {"template": "t1.json"}.
    std::string inner = i + 1 < templates
                            ? R"({"template": "t)" + std::to_string(i + 1) + R"(.json"})"
                            : R"({"name": "leaf"})";
    // Counting starts at 1 because the file's own root already takes one level. With levels = 1
    // the instance sits directly under the root; with 2 there is one object between them.
    for (int level = 1; level < levels; ++level) {
      inner = R"({"name": "n", "children": [)" + inner + "]}";
    }
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete before the loader reads it.
    std::ofstream(folder / ("t" + std::to_string(i) + ".json"))
        << R"({"object": {"name": "t", "children": [)" << inner << "]}}";
  }
}

TEST_F(SceneLoaderTest, TemplatesInsideTemplatesAreBounded) {
  struct Case {
    int templates;
    int levels;
    const char* message;  // empty: loads
  };
  // The leaf ends up at level templates * levels + 1. That is 25 for the first case, within both
  // limits. The second has 20 templates but just 21 levels, and the third has 61 levels but just
  // 12 templates, so each failing case breaks one limit and leaves the other alone.
  for (const Case& c : {Case{12, 2, ""}, Case{20, 1, "at most 16 templates inside each other"},
                        Case{12, 5, "at most 48 levels of objects"}}) {
    // The process id keeps test processes running at the same time out of each other's folders,
    // and the two numbers separate the cases within one process.
    const std::filesystem::path folder =
        testing::TempDir() + "/template_chain_" + std::to_string(::getpid()) + "_" +
        std::to_string(c.templates) + "_" + std::to_string(c.levels);
    // A process id can come round again, so files left by an earlier run are cleared first.
    std::filesystem::remove_all(folder);
    WriteTemplateChain(folder, c.templates, c.levels);
    SetDataFolder(folder.string());
    std::string error;
    // The cases share one scene and ask for the same relative path. The first one loads, so the
    // later ones rely on its stored t0.json not being returned once the data folder has changed.
    const bool loaded = LoadTemplate(*scene, "t0.json", &error) != nullptr;
    EXPECT_EQ(loaded, *c.message == '\0') << error;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

TEST_F(SceneLoaderTest, MissingSceneFileIsAnError) {
  std::string error;
  EXPECT_FALSE(LoadScene(*scene, "nope.json", &error));
  EXPECT_NE(error.find("nope.json: cannot open"), std::string::npos) << error;
  EXPECT_FALSE(LoadScene(*scene, kFixtures, &error));  // a folder
  // The folder exists, so it must be told apart from the missing file above by a message of its
  // own.
  EXPECT_NE(error.find("expected a file"), std::string::npos) << error;
}

TEST_F(SceneLoaderTest, BrokenTemplateLoadsNothing) {
  std::string error;
  // Loading the template directly reports the place inside the template file. Through a scene, the
  // BrokenTemplate case expects the same place quoted after the position of the "template" key.
  EXPECT_EQ(LoadTemplate(*scene, "templates/broken.json", &error), nullptr);
  EXPECT_NE(error.find("broken.json: at /object/components/0/count: expected a whole number"),
            std::string::npos)
      << error;
  EXPECT_EQ(LoadTemplate(*scene, "templates/cycle_a.json", &error), nullptr);
  EXPECT_NE(error.find("does not contain itself"), std::string::npos) << error;
}

TEST_F(SceneLoaderTest, MaterialFileReadsEveryKeyAndRejectsDuplicates) {
  const auto glass = MaterialTable::Find("Glass");
  ASSERT_NE(glass, nullptr);
  EXPECT_TRUE(glass->transparent);
  EXPECT_TRUE(glass->unlit);
  EXPECT_NEAR(glass->color.a, 128.0f / 255.0f, 1e-6f);
  EXPECT_EQ(MaterialTable::Find("Blue")->smoothness, 0.4f);

  std::string error;
  std::vector<std::shared_ptr<Material>> materials;
  // Indices count from zero and the first "A" takes the name, so the second one, /materials/1, is
  // the one reported.
  const Json duplicate = Json::parse(R"({"materials": [{"name": "A", "color": [0, 0, 0]},
                                                      {"name": "A", "color": [1, 1, 1]}]})");
  EXPECT_FALSE(MaterialFile::Read(duplicate, "m.json", materials, &error));
  // The whole message is compared here, not a part of it, so a change of its wording or
  // punctuation fails this test.
  EXPECT_EQ(error,
            "m.json: at /materials/1/name: expected a name no other material has, "
            "found \"A\"");
  const Json noColour = Json::parse(R"({"materials": [{"name": "A"}]})");
  EXPECT_FALSE(MaterialFile::Read(noColour, "m.json", materials, &error));
  EXPECT_NE(error.find("/materials/0: expected a material with \"color\""), std::string::npos)
      << error;
}

TEST_F(SceneLoaderTest, ShippedMaterialsCarryTheOwnerColours) {
  std::string error;
  // SetUp has already filled the table from the fixtures, which have a "Blue" too. The colours are
  // therefore compared as well as the names, and this load has to put the shipped values in place.
  ASSERT_TRUE(MaterialFile::Load(std::string(SW_DATA_DIR) + "/materials.json", &error)) << error;
  const std::pair<const char*, Color> owners[] = {{"Blue", {0.2f, 0.5f, 1.0f, 1.0f}},
                                                  {"Red", {1.0f, 0.3f, 0.3f, 1.0f}},
                                                  {"Green", {0.3f, 0.9f, 0.3f, 1.0f}},
                                                  {"Yellow", {1.0f, 0.8f, 0.2f, 1.0f}}};
  for (const auto& [name, colour] : owners) {
    const auto material = MaterialTable::Find(name);
    ASSERT_NE(material, nullptr) << name;
    EXPECT_EQ(material->color, colour) << name;
  }
  EXPECT_NE(MaterialTable::Find("FreeWood"), nullptr);
}

TEST_F(SceneLoaderTest, CheckDataFolderPrintsOneLinePerBadFile) {
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  const int result = CheckDataFolder(kFixtures + "/check_bad");
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();
  // Four files are bad and the result is still 1: it is a status, not a count.
  EXPECT_EQ(result, 1);
  // The duplicate material, the syntax error, the template typo and the unknown kind of file;
  // the good scene and its template pass.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 4) << err;
  EXPECT_NE(err.find("check_bad/materials.json: at /materials/1/name"), std::string::npos) << err;
  EXPECT_NE(err.find("check_bad/syntax.json: at line 2, column 16"), std::string::npos) << err;
  EXPECT_NE(err.find("check_bad/templates/typo.json: at /object/components/0/type"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("check_bad/unknown_kind.json: at /"), std::string::npos) << err;
  EXPECT_EQ(err.find("good.json"), std::string::npos) << err;
  // The 6 files are the four bad ones, the good scene and its template.
  EXPECT_NE(out.find("6 data files checked, 4 with problems"), std::string::npos) << out;
  EXPECT_EQ(DataFolder(), kFixtures);  // restored

  // Reading the captured text above ended that capture, so a new one is needed for the second
  // call.
  testing::internal::CaptureStderr();
  EXPECT_EQ(CheckDataFolder(kFixtures + "/no_such_folder"), 1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("expected a data folder"),
            std::string::npos);
}

TEST_F(SceneLoaderTest, ShippedDataFolderPassesTheCheck) {
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  // The shipped data names the game's own layers and sounds.
  DataRules gameContent;
  // The function is handed over, not called here, which leaves the moment of registration to
  // CheckDataFolder.
  gameContent.prepare = &RegisterGameContent;
  const int result = CheckDataFolder(SW_DATA_DIR, gameContent);
  // The text is dropped, but the call is needed: it ends the capture. Standard output would
  // otherwise stay redirected, and gtest aborts when a second capture of the same stream begins.
  testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(result, 0) << err;
}

}  // namespace
}  // namespace sw::test
