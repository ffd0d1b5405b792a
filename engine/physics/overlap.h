#pragma once
// Internal to the physics facility: yes-or-no overlap tests for the trigger pass. A trigger
// only needs to know whether it touches something, never how deep, so these run GJK on
// the shapes' cores and compare the distance with the margins, and never the
// penetration-depth solver that a contact query would run.
#include <vector>

#include <btBulletCollisionCommon.h>

namespace nw::phys {

// Whether the convex shape a (at ta) and the shape b (at tb) overlap; touching does not count.
// b may be convex, a triangle mesh or a compound of those.
bool overlaps(const btConvexShape& a, const btTransform& ta, const btCollisionShape& b,
              const btTransform& tb);

// The parts of b that a overlaps, appended to out: each overlapping child's index when b is
// a compound, else -1 for b itself when it overlaps.
void overlappingParts(const btConvexShape& a, const btTransform& ta, const btCollisionShape& b,
                      const btTransform& tb, std::vector<int>& out);

}  // namespace nw::phys
