/*
 * Works out capsule against box contacts for Bullet directly. Each test moves the capsule's core
 * segment into the box's frame, has SegmentBoxClosest find the nearest one or two point pairs, and
 * turns each pair into a world contact by taking the box margin and capsule radius off the gap.
 * The base class's general convex test steps in while the pair has no manifold, or when the cores
 * meet and a zero gap gives no normal.
 */
#include "engine/physics/capsule_box.h"

#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>

#include <initializer_list>

namespace sw {

int SegmentBoxClosest(const btVector3& from, const btVector3& to, const btVector3& half,
                      btVector3 onSegment[2], btVector3 onBox[2]) {
  // The squared distance to the box is convex along the segment, and quadratic between the
  // points where the segment crosses a face's plane: the least of each stretch's minimum is the
  // minimum, and where it is flat the whole stretch is.
  const btVector3 d = to - from;
  // Room for the two ends and at most six crossings, two planes on each of three axes.
  btScalar cuts[8] = {0, 1};  // kept in order
  int count = 2;
  for (int i = 0; i < 3; ++i) {
    // A segment parallel to these planes never crosses them, and dividing by d[i] would fail.
    if (d[i] == 0) {
      continue;
    }
    for (const btScalar plane : {-half[i], half[i]}) {
      const btScalar t = (plane - from[i]) / d[i];
      if (t > 0 && t < 1) {
        // Insertion sort; t lies strictly between 0 and 1, so those stay at the ends. With half 1
        // and x running from -2 to 2, the cuts become 0, 0.25, 0.75, 1.
        int k = count++;
        for (; k > 0 && cuts[k - 1] > t; --k) {
          cuts[k] = cuts[k - 1];
        }
        cuts[k] = t;
      }
    }
  }
  btScalar best = BT_LARGE_FLOAT;
  btScalar lo = 0;
  btScalar hi = 0;
  for (int k = 0; k + 1 < count; ++k) {
    const btScalar a = cuts[k];
    const btScalar b = cuts[k + 1];
    if (b <= a) {
      continue;
    }
    // Which faces hold the stretch's points outside, from its middle.
    const btVector3 middle = from + d * ((a + b) * btScalar(0.5));
    btScalar slope = 0;
    btScalar offset = 0;
    btVector3 face(0, 0, 0);
    bool outside[3] = {false, false, false};
    for (int i = 0; i < 3; ++i) {
      if (middle[i] > half[i] || middle[i] < -half[i]) {
        outside[i] = true;
        face[i] = middle[i] > half[i] ? half[i] : -half[i];
        slope += d[i] * d[i];
        offset += (from[i] - face[i]) * d[i];
      }
    }
    if (!outside[0] && !outside[1] && !outside[2]) {
      return 0;  // the segment runs through the box
    }
    const bool flat = slope <= btScalar(1e-10) * d.length2();
    // The squared distance has zero derivative at -offset / slope, clamped to the stretch. With
    // half 1 on each axis, (1, 3, 0) to (3, 1, 0) gives slope 8 and offset -4, so t = 0.5. The
    // flat case also covers a segment of no length, where the slope is 0.
    const btScalar t = flat ? (a + b) * btScalar(0.5) : btMax(a, btMin(b, -offset / slope));
    btScalar squared = 0;
    for (int i = 0; i < 3; ++i) {
      if (outside[i]) {
        const btScalar gap = from[i] + d[i] * t - face[i];
        squared += gap * gap;
      }
    }
    const btScalar first = flat ? a : t;
    const btScalar last = flat ? b : t;
    const btScalar tolerance = btScalar(1e-6) * (btScalar(1e-3) + btMin(best, squared));
    if (squared < best - tolerance) {
      best = squared;
      lo = first;
      hi = last;
    } else if (squared <= best + tolerance) {
      best = btMin(best, squared);
      lo = btMin(lo, first);
      hi = btMax(hi, last);
    }
  }
  // Stretches that tie were merged into lo..hi. For half 1 on each axis and a segment from (-2, 2,
  // 0) to (2, 2, 0), that is 0.25..0.75, so the pairs sit at x = -1 and x = 1; a shorter span than
  // the tolerance collapses to its middle.
  const int points = (hi - lo) * d.length() > btScalar(1e-4) ? 2 : 1;
  for (int p = 0; p < points; ++p) {
    onSegment[p] = from + d * (points == 1 ? (lo + hi) * btScalar(0.5) : p == 0 ? lo : hi);
    onBox[p] = onSegment[p];
    onBox[p].setMax(-half);
    onBox[p].setMin(half);
    // Returning 0 here keeps processCollision from dividing by a zero gap length.
    if ((onSegment[p] - onBox[p]).length2() <= 0) {
      return 0;
    }
  }
  return points;
}

CapsuleBoxAlgorithm::CapsuleBoxAlgorithm(const btCollisionAlgorithmConstructionInfo& info,
                                         const btCollisionObjectWrapper* body0,
                                         const btCollisionObjectWrapper* body1,
                                         btConvexPenetrationDepthSolver* penetration)
    : btConvexConvexAlgorithm(nullptr, info, body0, body1, penetration, 0, 3) {}

void CapsuleBoxAlgorithm::processCollision(const btCollisionObjectWrapper* body0,
                                           const btCollisionObjectWrapper* body1,
                                           const btDispatcherInfo& dispatchInfo,
                                           btManifoldResult* resultOut) {
  auto* manifold = const_cast<btPersistentManifold*>(getManifold());
  if (manifold == nullptr) {
    btConvexConvexAlgorithm::processCollision(body0, body1, dispatchInfo, resultOut);
    return;
  }
  const bool capsuleFirst = body0->getCollisionShape()->getShapeType() == CAPSULE_SHAPE_PROXYTYPE;
  const btCollisionObjectWrapper* capsuleWrap = capsuleFirst ? body0 : body1;
  const btCollisionObjectWrapper* boxWrap = capsuleFirst ? body1 : body0;
  const auto* capsule = static_cast<const btCapsuleShape*>(capsuleWrap->getCollisionShape());
  const auto* box = static_cast<const btBoxShape*>(boxWrap->getCollisionShape());

  const btTransform& boxPose = boxWrap->getWorldTransform();
  const btTransform& capsulePose = capsuleWrap->getWorldTransform();
  btVector3 axis(0, 0, 0);
  axis[capsule->getUpAxis()] = capsule->getHalfHeight();
  const btVector3 along = capsulePose.getBasis() * axis;
  const btVector3 from = boxPose.invXform(capsulePose.getOrigin() - along);
  const btVector3 to = boxPose.invXform(capsulePose.getOrigin() + along);
  btVector3 onSegment[2];
  btVector3 onBox[2];
  const int points =
      SegmentBoxClosest(from, to, box->getHalfExtentsWithoutMargin(), onSegment, onBox);
  if (points == 0) {
    btConvexConvexAlgorithm::processCollision(body0, body1, dispatchInfo, resultOut);
    return;
  }
  // The result must hold the manifold before addContactPoint, which stores into it.
  resultOut->setPersistentManifold(manifold);
  const btScalar boxMargin = box->getMargin();
  const btScalar reach =
      manifold->getContactBreakingThreshold() + resultOut->m_closestPointDistanceThreshold;
  for (int p = 0; p < points; ++p) {
    const btVector3 gap = onSegment[p] - onBox[p];
    const btScalar coreDistance = gap.length();
    const btVector3 normal = boxPose.getBasis() * (gap / coreDistance);  // from the box out
    // A box half extent of 0.5 with margin 0.04 has an inner face at 0.46; a segment 1.1 above the
    // centre with radius 0.5 gives 0.64 - 0.04 - 0.5 = 0.1. Positive distances within reach still
    // make contacts.
    const btScalar distance = coreDistance - boxMargin - capsule->getMargin();
    if (distance >= reach) {
      continue;
    }
    const btVector3 onBoxWorld = boxPose(onBox[p]) + normal * boxMargin;
    // The point is given on the second body, with the normal pointing from it to the first.
    if (capsuleFirst) {
      resultOut->addContactPoint(normal, onBoxWorld, distance);
    } else {
      // Here the capsule is the second body, so the normal flips and the point moves across the
      // gap onto the capsule's surface.
      resultOut->addContactPoint(-normal, onBoxWorld + normal * distance, distance);
    }
  }
  // Runs even when no point was added, so that old contacts which have separated are dropped.
  resultOut->refreshContactPoints();
}

btCollisionAlgorithm* CapsuleBoxAlgorithm::CreateFunc::CreateCollisionAlgorithm(
    btCollisionAlgorithmConstructionInfo& info, const btCollisionObjectWrapper* body0,
    const btCollisionObjectWrapper* body1) {
  void* memory = info.m_dispatcher1->allocateCollisionAlgorithm(sizeof(CapsuleBoxAlgorithm));
  return new (memory) CapsuleBoxAlgorithm(info, body0, body1, penetration);
}

}  // namespace sw
