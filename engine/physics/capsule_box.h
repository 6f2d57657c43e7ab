#pragma once

#include <BulletCollision/CollisionDispatch/btConvexConvexAlgorithm.h>
#include <LinearMath/btVector3.h>

namespace sw {

// The closest points of a segment and a solid box centred at the origin with half extents `half`,
// in the box's frame. Returns how many pairs it gives: 1, or 2 where a stretch of the segment is
// equally close (its two ends, so that a capsule lying along a face is held at both), or 0 when
// they meet.
int SegmentBoxClosest(const btVector3& from, const btVector3& to, const btVector3& half,
                      btVector3 onSegment[2], btVector3 onBox[2]);

// Contacts between a capsule and a box in closed form. A capsule is a segment rounded by its
// radius and a box a smaller box rounded by its margin, so their distance is the distance of the
// segment and the inner box less both; this is what the general convex test finds by iterating.
// Shapes whose cores meet (a deep overlap), and the pair's first test, which makes its contact
// manifold, go to the general test.
class CapsuleBoxAlgorithm final : public btConvexConvexAlgorithm {
 public:
  CapsuleBoxAlgorithm(const btCollisionAlgorithmConstructionInfo& info,
                      const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                      btConvexPenetrationDepthSolver* penetration);

  void processCollision(const btCollisionObjectWrapper* body0,
                        const btCollisionObjectWrapper* body1, const btDispatcherInfo& dispatchInfo,
                        btManifoldResult* resultOut) override;

  // For both orders of a capsule and a box.
  struct CreateFunc : btCollisionAlgorithmCreateFunc {
    explicit CreateFunc(btConvexPenetrationDepthSolver* solver) : penetration(solver) {}
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& info,
                                                   const btCollisionObjectWrapper* body0,
                                                   const btCollisionObjectWrapper* body1) override;
    btConvexPenetrationDepthSolver* penetration;
  };
};

}  // namespace sw
