/*
 * Answers yes or no on whether a convex shape overlaps another shape, without working out how
 * deep. overlaps() goes by the kind of b: a convex shape goes straight to convexPair(), a compound
 * recurses into its children, and a concave mesh hands its triangles through TriangleOverlap to
 * convexPair(). Any other kind counts as no overlap. overlappingParts() runs the same test but
 * names the children that were hit.
 */
#include "engine/physics/overlap.h"

#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>

namespace nw::phys {

namespace {

// Shapes that merely touch, or overlap by less than this, do not overlap: a trigger resting
// on the floor is not in it.
constexpr btScalar kTolerance = 1e-4f;

bool convexPair(const btConvexShape& a, const btTransform& ta, const btConvexShape& b,
                const btTransform& tb) {
    // Two spheres need no solver. With radii of 0.5 each, centres 0.9 apart overlap, while centres
    // 1.0 apart merely touch and do not.
    if (a.getShapeType() == SPHERE_SHAPE_PROXYTYPE && b.getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
        const btScalar r = static_cast<const btSphereShape&>(a).getRadius() +
                           static_cast<const btSphereShape&>(b).getRadius();
        return (ta.getOrigin() - tb.getOrigin()).length() + kTolerance < r;
    }
    // Distance() works on the cores (the shapes without their margins) and fails when the
    // cores already intersect.
    btGjkEpaSolver2::sResults r;
    const btVector3 guess = tb.getOrigin() - ta.getOrigin();
    // Margins of 0.04 each and cores 0.05 apart give 0.0501 < 0.08, an overlap.
    if (btGjkEpaSolver2::Distance(&a, ta, &b, tb, guess, r))
        return r.distance + kTolerance < a.getMargin() + b.getMargin();
    // Distance() also fails when the solver gives up; that status counts as no overlap.
    return r.status == btGjkEpaSolver2::sResults::Penetrating;
}

struct TriangleOverlap : btTriangleCallback {
    const btConvexShape* a;
    btTransform aInB;  // a in the mesh's own space
    btScalar margin;
    bool hit = false;
    void processTriangle(btVector3* t, int, int) override {
        // The mesh goes on handing over triangles after a hit, so the rest are skipped here.
        if (hit) return;
        btTriangleShape tri(t[0], t[1], t[2]);
        tri.setMargin(margin);
        hit = convexPair(*a, aInB, tri, btTransform::getIdentity());
    }
};

bool aabbsOverlap(const btConvexShape& a, const btTransform& ta, const btCollisionShape& b,
                  const btTransform& tb) {
    btVector3 amin, amax, bmin, bmax;
    a.getAabb(ta, amin, amax);
    b.getAabb(tb, bmin, bmax);
    return TestAabbAgainstAabb2(amin, amax, bmin, bmax);
}

}  // namespace

bool overlaps(const btConvexShape& a, const btTransform& ta, const btCollisionShape& b,
              const btTransform& tb) {
    if (b.isConvex()) return convexPair(a, ta, static_cast<const btConvexShape&>(b), tb);
    if (b.isCompound()) {
        const auto& c = static_cast<const btCompoundShape&>(b);
        for (int i = 0; i < c.getNumChildShapes(); ++i) {
            const btTransform t = tb * c.getChildTransform(i);
            const btCollisionShape& child = *c.getChildShape(i);
            if (aabbsOverlap(a, ta, child, t) && overlaps(a, ta, child, t)) return true;
        }
        return false;
    }
    if (b.isConcave()) {
        TriangleOverlap q;
        q.a = &a;
        // The triangles arrive in the mesh's own space, so a is brought there once instead of
        // moving each triangle to the world.
        q.aInB = tb.inverse() * ta;
        q.margin = b.getMargin();
        btVector3 lo, hi;
        a.getAabb(q.aInB, lo, hi);
        static_cast<const btConcaveShape&>(b).processAllTriangles(&q, lo, hi);
        return q.hit;
    }
    return false;
}

void overlappingParts(const btConvexShape& a, const btTransform& ta, const btCollisionShape& b,
                      const btTransform& tb, std::vector<int>& out) {
    if (!b.isCompound()) {
        if (overlaps(a, ta, b, tb)) out.push_back(-1);
        return;
    }
    const auto& c = static_cast<const btCompoundShape&>(b);
    for (int i = 0; i < c.getNumChildShapes(); ++i) {
        const btTransform t = tb * c.getChildTransform(i);
        const btCollisionShape& child = *c.getChildShape(i);
        if (aabbsOverlap(a, ta, child, t) && overlaps(a, ta, child, t)) out.push_back(i);
    }
}

}  // namespace nw::phys
