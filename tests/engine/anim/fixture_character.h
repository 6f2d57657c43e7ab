/*
 * Builds a jointed figure out of primitives inside a scene, for animation clips to move. The
 * constructor does the whole job from the hips outwards: Joint makes the unscaled pivots, and Part
 * hangs scaled meshes on them as leaves. Positions below the root are local to the parent, so a
 * parent has to exist before its child. The objects belong to the scene graph and stay there when
 * this helper goes out of scope, which lets callers build a figure in a loop body and draw it
 * later.
 */
#pragma once

#include <memory>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"

namespace sw::testing_rig {

// A character built to the rig of data/anim/README.md: joints are empty objects at the pivots,
// each drawn by primitive children, so that a clip turns a limb about its shoulder or hip.
class FixtureCharacter {
 public:
  FixtureCharacter(Scene& scene, const Color& shirt, const Vec3& position)
      : _scene(scene), _shirt(Flat(shirt)) {
    root = scene.CreateGameObject("Character");
    // The root carries the standing point and the joints below it are offsets, so a caller can
    // move or turn the whole figure through it.
    root->transform().SetPosition(position);
    // The height puts the soles on the root's y: hip 0.95, leg -0.05, knee -0.44 and shoe -0.42
    // leave the shoe's centre at 0.04, half its height of 0.08.
    GameObject* hips = Joint("Hips", root, {0, 0.95f, 0});
    Part(hips, Primitive::Box, {0, 0, 0}, {0.42f, 0.22f, 0.26f}, _trousers);
    GameObject* spine = Joint("Spine", hips, {0, 0.08f, 0});
    Part(spine, Primitive::Box, {0, 0.27f, 0}, {0.46f, 0.54f, 0.28f}, _shirt);
    GameObject* head = Joint("Head", spine, {0, 0.56f, 0});
    Part(head, Primitive::Sphere, {0, 0.21f, 0}, Vec3(0.42f), _skin);
    Part(head, Primitive::Sphere, {-0.08f, 0.25f, 0.18f}, Vec3(0.07f), _dark);
    Part(head, Primitive::Sphere, {0.08f, 0.25f, 0.18f}, Vec3(0.07f), _dark);
    Part(head, Primitive::Box, {0, 0.41f, -0.02f}, {0.4f, 0.08f, 0.36f}, _hair);
    // Side is -1 for L and then +1 for R, which mirrors the x offsets. The names built here must
    // match the Find paths used for the axe and the bow below, so this loop has to run before
    // them.
    for (int side = -1; side <= 1; side += 2) {
      const char* s = side < 0 ? "L" : "R";
      GameObject* arm = Joint(std::string("Arm") + s, spine, {side * 0.31f, 0.5f, 0});
      Part(arm, Primitive::Capsule, {0, -0.15f, 0}, {0.14f, 0.16f, 0.14f}, _shirt);
      GameObject* elbow = Joint(std::string("Elbow") + s, arm, {0, -0.3f, 0});
      Part(elbow, Primitive::Capsule, {0, -0.14f, 0}, {0.12f, 0.15f, 0.12f}, _skin);
      GameObject* hand = Joint(std::string("Hand") + s, elbow, {0, -0.3f, 0});
      Part(hand, Primitive::Sphere, {0, 0, 0}, Vec3(0.13f), _skin);
      GameObject* leg = Joint(std::string("Leg") + s, hips, {side * 0.12f, -0.05f, 0});
      Part(leg, Primitive::Capsule, {0, -0.22f, 0}, {0.18f, 0.22f, 0.18f}, _trousers);
      GameObject* knee = Joint(std::string("Knee") + s, leg, {0, -0.44f, 0});
      Part(knee, Primitive::Capsule, {0, -0.2f, 0}, {0.15f, 0.2f, 0.15f}, _trousers);
      Part(knee, Primitive::Box, {0, -0.42f, 0.05f}, {0.16f, 0.08f, 0.26f}, _dark);
    }
    // The axe hangs from the right hand along the arm, its edge facing back so that it bites
    // downwards at the end of an overhead swing.
    axe = Joint("Axe", &root->transform().Find("Hips/Spine/ArmR/ElbowR/HandR")->gameObject(), {});
    Part(axe, Primitive::Cylinder, {0, -0.28f, 0}, {0.07f, 0.7f, 0.07f}, _wood);
    // The face reaches back to z -0.25 and the taller edge begins at -0.23, so the two boxes
    // overlap and show no gap.
    Part(axe, Primitive::Box, {0, -0.54f, -0.1f}, {0.07f, 0.22f, 0.3f}, _steel);
    Part(axe, Primitive::Box, {0, -0.54f, -0.26f}, {0.05f, 0.3f, 0.06f}, _steel);
    // The bow sits in the left hand, its limbs along the hand's z so that it stands upright when
    // the arm points forward.
    bow = Joint("Bow", &root->transform().Find("Hips/Spine/ArmL/ElbowL/HandL")->gameObject(), {});
    // At -90 degrees a limb would lie flat along z. Ten degrees to either side make the pair lean
    // in opposite ways: the inner ends meet at the hand and the tips rise towards the string at y
    // 0.1.
    Part(bow, Primitive::Cylinder, {0, 0.04f, 0.22f}, {0.04f, 0.46f, 0.04f}, _wood, {-100, 0, 0});
    Part(bow, Primitive::Cylinder, {0, 0.04f, -0.22f}, {0.04f, 0.46f, 0.04f}, _wood, {-80, 0, 0});
    Part(bow, Primitive::Cylinder, {0, 0.1f, 0}, {0.012f, 0.9f, 0.012f}, _dark, {90, 0, 0});
  }

  // The axe and the bow are both built active; a caller that wants one of them hides the other.
  GameObject* root = nullptr;
  GameObject* axe = nullptr;
  GameObject* bow = nullptr;

 private:
  static std::shared_ptr<Material> Flat(const Color& color) {
    auto m = std::make_shared<Material>();
    m->color = color;
    return m;
  }

  // Sets no scale, so the sizes given to Part are not multiplied down the chain of joints.
  GameObject* Joint(const std::string& name, GameObject* parent, const Vec3& local) {
    GameObject* joint = _scene.CreateGameObject(name, parent);
    joint->transform().SetLocalPosition(local);
    return joint;
  }

  void Part(GameObject* parent, Primitive mesh, const Vec3& local, const Vec3& scale,
            const std::shared_ptr<Material>& material, const Vec3& euler = Vec3(0.0f)) {
    GameObject* part = _scene.CreateGameObject("Mesh", parent);
    part->transform().SetLocalPose(local, math::Euler(euler), scale);
    auto* renderer = part->AddComponent<MeshRenderer>();
    renderer->mesh = mesh;
    // Parts of one colour share a material within a figure, so recolouring it changes them
    // together, but not another figure's.
    renderer->sharedMaterial = material;
  }

  Scene& _scene;
  std::shared_ptr<Material> _shirt;
  std::shared_ptr<Material> _trousers = Flat({0.22f, 0.27f, 0.42f, 1});
  std::shared_ptr<Material> _skin = Flat({0.96f, 0.78f, 0.62f, 1});
  std::shared_ptr<Material> _hair = Flat({0.35f, 0.2f, 0.1f, 1});
  std::shared_ptr<Material> _dark = Flat({0.12f, 0.1f, 0.1f, 1});
  std::shared_ptr<Material> _wood = Flat({0.55f, 0.36f, 0.18f, 1});
  std::shared_ptr<Material> _steel = Flat({0.75f, 0.78f, 0.82f, 1});
};

}  // namespace sw::testing_rig
