/*
 * Pins down the conventions of the rotation maths, the transform hierarchy and the random numbers.
 * Small helpers compare vectors and rotations within a tolerance; a parameterised suite sends
 * Euler triples to quaternions and back, and single tests cover facing, interpolation and
 * rounding. The transform tests build short parent chains and check that local and world values
 * agree after moving, turning and reparenting. Cached world values are compared with ones worked
 * out afresh by recursive helpers that read only local values and parents. The random tests check
 * the ends of ranges and that equal seeds give equal sequences.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <set>

#include "core_test_support.h"
#include "engine/core/math.h"
#include "engine/core/random.h"
#include "engine/core/transform.h"

namespace nw {
namespace {

using test::EngineTest;

::testing::AssertionResult near3(vec3 a, vec3 b, float eps = 1e-4f) {
    // eps limits the length of the difference, not each component. A NaN makes the comparison
    // false and so fails, with both vectors in the message.
    if (glm::length(a - b) <= eps) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs ("
                                         << b.x << ", " << b.y << ", " << b.z << ")";
}
// Same rotation: q and -q are one rotation.
::testing::AssertionResult sameRotation(const quat& a, const quat& b, float eps = 1e-4f) {
    // For unit quaternions the absolute dot product is the cosine of half the angle between them.
    // The default 1e-4 therefore lets about 1.6 degrees pass, and 1e-5 about 0.5 degrees.
    if (1.0f - std::abs(glm::dot(a, b)) <= eps) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "dot " << glm::dot(a, b);
}

// --- Euler angles -------------------------------------------------------------------------

struct EulerCase {
    // In degrees, and free to be negative or above 360.
    vec3 in;
    vec3 readBack;  // each in 0..360
};

class EulerRoundTrip : public ::testing::TestWithParam<EulerCase> {};

TEST_P(EulerRoundTrip, ReadsBackTheSameRotationWithAnglesIn0To360) {
    const EulerCase c = GetParam();
    const vec3 e = quatToEuler(eulerToQuat(c.in));
    for (int i = 0; i < 3; ++i) {
        EXPECT_GE(e[i], 0.0f);
        // The range is half open: a full turn has to read back as 0, not as 360.
        EXPECT_LT(e[i], 360.0f);
    }
    // near3 knows nothing of wrap-around: 0 and 359.9999 count as almost 360 apart, so the table
    // has to name the exact turn expected.
    EXPECT_TRUE(near3(e, c.readBack, 2e-2f));
    // Covers the cases whose triple comes back different from the input, such as {100, 0, 0} as
    // {80, 180, 180}.
    EXPECT_TRUE(sameRotation(eulerToQuat(e), eulerToQuat(c.in)));
}

// Out-of-range angles are shifted by 360, so -10 becomes 350 and 450 becomes 90. At pitch 90 the
// roll is taken from the yaw, 30 - 20 = 10; at pitch -90 it is added, 40 + 10 = 50.
INSTANTIATE_TEST_SUITE_P(
    Math, EulerRoundTrip,
    ::testing::Values(EulerCase{{0, 0, 0}, {0, 0, 0}}, EulerCase{{10, 20, 30}, {10, 20, 30}},
                      EulerCase{{0, -90, 0}, {0, 270, 0}},
                      EulerCase{{-10, -20, -30}, {350, 340, 330}},
                      EulerCase{{0, 450, 0}, {0, 90, 0}}, EulerCase{{30, 200, 350}, {30, 200, 350}},
                      EulerCase{{0, 90, 0}, {0, 90, 0}},
                      EulerCase{{0, -0.0001f, 0}, {0, 359.9999f, 0}},
                      // Gimbal lock: roll folds into yaw, the rotation stays the same.
                      EulerCase{{90, 30, 0}, {90, 30, 0}}, EulerCase{{90, 30, 20}, {90, 10, 0}},
                      EulerCase{{270, 0, 0}, {270, 0, 0}}, EulerCase{{-90, 40, 10}, {270, 50, 0}},
                      // Pitch past 90 reads back as the equivalent triple.
                      EulerCase{{100, 0, 0}, {80, 180, 180}}));

TEST(Math, LeftHandedConventions) {
    // Yaw +90 turns forward to the right, clockwise seen from above.
    EXPECT_TRUE(near3(eulerToQuat({0, 90, 0}) * vec3(0, 0, 1), {1, 0, 0}));
    // Pitch +x tilts the view down.
    EXPECT_TRUE(near3(eulerToQuat({30, 0, 0}) * vec3(0, 0, 1),
                      {0, -std::sin(30 * kDeg2Rad), std::cos(30 * kDeg2Rad)}));
    // Roll +z leans the up axis toward -x.
    EXPECT_LT((eulerToQuat({0, 0, 30}) * vec3(0, 1, 0)).x, 0.0f);
    // z first, then x, then y: roll of a yawed object keeps its forward.
    const quat q = eulerToQuat({0, 90, 45});
    // Roll turns about the object's own forward axis, so only the yaw shows in the forward
    // direction.
    EXPECT_TRUE(near3(q * vec3(0, 0, 1), {1, 0, 0}));
    // In a quaternion product the right factor acts first: roll, then yaw.
    EXPECT_TRUE(sameRotation(q, eulerToQuat({0, 90, 0}) * eulerToQuat({0, 0, 45})));
}

TEST(Math, LookRotationFacesTheDirectionWithUpKept) {
    // Halfway between forward and right, hence the yaw of 45 below. The direction has length 1.41,
    // so callers need not normalise it.
    const quat q = lookRotation({1, 0, 1});
    EXPECT_TRUE(near3(q * vec3(0, 0, 1), glm::normalize(vec3(1, 0, 1))));
    EXPECT_TRUE(near3(q * vec3(0, 1, 0), {0, 1, 0}));
    EXPECT_NEAR(quatToEuler(q).y, 45.0f, 1e-3f);
    // A zero direction gives no facing and must yield the identity instead of NaN.
    EXPECT_TRUE(sameRotation(lookRotation({0, 0, 0}), kIdentity));
    // Straight up: forward still follows, any right will do.
    EXPECT_TRUE(near3(lookRotation({0, 5, 0}) * vec3(0, 0, 1), {0, 1, 0}));
}

TEST(Math, AngleBetweenAsTheViewTestComputesIt) {
    EXPECT_EQ(angleBetween(eulerToQuat({0, 30, 0}), eulerToQuat({0, 30, 0})), 0.0f);
    EXPECT_NEAR(angleBetween(eulerToQuat({0, 0, 0}), eulerToQuat({0, 180, 0})), 180.0f, 1e-3f);
    EXPECT_NEAR(angleBetween(eulerToQuat({0, 10, 0}), eulerToQuat({0, 100, 0})), 90.0f, 1e-2f);
    // q and -q: the same rotation.
    const quat q = eulerToQuat({10, 20, 30});
    EXPECT_EQ(angleBetween(q, -q), 0.0f);
    // The d > 0.999999 cut-off: about 0.16 degrees and less reads as 0.
    EXPECT_EQ(angleBetween(kIdentity, eulerToQuat({0, 0.1f, 0})), 0.0f);
    // The dot product is the cosine of half the angle. For 0.1 degrees that is about 0.9999996,
    // above the cut-off; for 0.25 it is about 0.9999976, below it. Only a lower bound is checked
    // because floats this close to 1 are too coarse for an exact small angle.
    EXPECT_GT(angleBetween(kIdentity, eulerToQuat({0, 0.25f, 0})), 0.2f);
}

TEST(Math, InterpolationClampsItsParameter) {
    const quat a = eulerToQuat({0, 0, 0}), b = eulerToQuat({0, 90, 0});
    // Below 0 the start comes back and above 1 the end, so nothing overshoots.
    EXPECT_TRUE(sameRotation(slerpClamped(a, b, -1), a));
    EXPECT_TRUE(sameRotation(slerpClamped(a, b, 2), b));
    EXPECT_TRUE(sameRotation(slerpClamped(a, b, 0.5f), eulerToQuat({0, 45, 0})));
    EXPECT_TRUE(sameRotation(lerpClamped(a, b, 5), b));
    // At one half the straight blend of two unit quaternions also bisects the angle, so it agrees
    // with slerp here; at other parameters the two would drift apart.
    EXPECT_TRUE(sameRotation(lerpClamped(a, b, 0.5f), eulerToQuat({0, 45, 0})));
    // The shorter arc even when b is written as its negative.
    EXPECT_TRUE(sameRotation(slerpClamped(a, -b, 0.5f), eulerToQuat({0, 45, 0})));

    EXPECT_TRUE(near3(slerpVector({1, 0, 0}, {0, 2, 0}, 9), {0, 2, 0}));
    EXPECT_TRUE(near3(slerpVector({1, 0, 0}, {0, 2, 0}, -1), {1, 0, 0}));
    // Direction by angle, length linearly.
    const vec3 mid = slerpVector({1, 0, 0}, {0, 3, 0}, 0.5f);
    // Halfway between lengths 1 and 3. A straight line would pass through (0.5, 1.5, 0), whose
    // length is only about 1.58.
    EXPECT_NEAR(glm::length(mid), 2.0f, 1e-4f);
    EXPECT_TRUE(near3(glm::normalize(mid), glm::normalize(vec3(1, 1, 0))));
    // Zero length: a straight line.
    EXPECT_TRUE(near3(slerpVector({0, 0, 0}, {0, 90, 0}, 0.25f), {0, 22.5f, 0}));
}

// The door swing: Euler triples read back in 0..360 eased toward a target with slerpVector.
TEST_F(EngineTest, DoorSwingEasesToItsPoseAndHoldsIt) {
    GameObject& door = make("door");
    const vec3 closed{0, 0, 0}, open{0, 90, 0};
    // Closing starts from the pose that opening left behind, so the second pass also tests leaving
    // the open position.
    for (const vec3 target : {open, closed}) {
        for (int i = 0; i < 300; ++i) {
            // Each step covers 3/60 = 0.05 of what is left, so after 300 steps 0.95^300 of the 90
            // degrees remains, about 0.00002. Reading the angles back each time sends every step
            // through the quaternion and its conversion to 0..360.
            const vec3 e = door.transform().localEulerAngles();
            door.transform().setLocalEulerAngles(slerpVector(e, target, (1.0f / 60) * 3.0f));
        }
        EXPECT_TRUE(sameRotation(door.transform().localRotation(), eulerToQuat(target), 1e-5f));
    }
    // Halfway through an opening the door has turned about the yaw axis only.
    door.transform().setLocalEulerAngles(slerpVector({0, 0, 0}, open, 0.5f));
    EXPECT_TRUE(near3(door.transform().localEulerAngles(), {0, 45, 0}, 1e-3f));
}

TEST(Math, RoundHalfEven) {
    // Ties go to the even neighbour: 540.5 gives 540 but 541.5 gives 542. Adding a half and
    // rounding down would give 541 for the first.
    const std::pair<double, int> cases[] = {{540.5, 540}, {541.5, 542}, {0.5, 0}, {1.5, 2},
                                            {-0.5, 0},    {-1.5, -2},   {2.4, 2}, {2.6, 3},
                                            {-2.6, -3},   {7.0, 7}};
    for (auto [in, out] : cases) EXPECT_EQ(roundHalfEven(in), out) << in;
}

// --- Transform ----------------------------------------------------------------------------

TEST_F(EngineTest, TransformForwardRightUpFollowTheRotation) {
    Transform& t = make("t").transform();
    t.setEulerAngles({0, 90, 0});
    EXPECT_TRUE(near3(t.forward(), {1, 0, 0}));
    EXPECT_TRUE(near3(t.right(), {0, 0, -1}));
    EXPECT_TRUE(near3(t.up(), {0, 1, 0}));
    // The turn adds to the present one, 90 + 90. The object's up axis is still the world's, so
    // local or world axes make no difference here.
    t.rotate({0, 90, 0});
    EXPECT_NEAR(t.eulerAngles().y, 180.0f, 1e-3f);
}

TEST_F(EngineTest, SetParentKeepsWorldPoseOrLocalValues) {
    Transform& parent = make("parent").transform();
    // With this pose and scale a local point (x, y, z) lands at (10 + 2z, 2y, -2x) in the world,
    // which explains the numbers below.
    parent.setPosition({10, 0, 0});
    parent.setEulerAngles({0, 90, 0});
    parent.setLocalScale({2, 2, 2});

    Transform& kept = make("kept").transform();
    kept.setPosition({10, 0, 4});
    kept.setEulerAngles({0, 45, 0});
    // Keeping the world pose means working out new local values: scale 1 / 2 = 0.5, and yaw 45 -
    // 90 = -45, which reads back as 315.
    kept.setParent(&parent, true);
    EXPECT_TRUE(near3(kept.position(), {10, 0, 4}));
    EXPECT_TRUE(sameRotation(kept.rotation(), eulerToQuat({0, 45, 0})));
    EXPECT_TRUE(near3(kept.lossyScale(), {1, 1, 1}));
    EXPECT_TRUE(near3(kept.localScale(), {0.5f, 0.5f, 0.5f}));
    EXPECT_TRUE(near3(kept.localPosition(), {-2, 0, 0}));  // 4 ahead of a yawed parent, halved
    EXPECT_NEAR(kept.localEulerAngles().y, 315.0f, 1e-3f);

    Transform& moved = make("moved").transform();
    moved.setLocalPosition({0, 0, 1});
    // Keeping the local values makes the object jump in the world, from (0, 0, 1) to (10 + 2, 0,
    // 0).
    moved.setParent(&parent, false);
    EXPECT_TRUE(near3(moved.localPosition(), {0, 0, 1}));
    EXPECT_TRUE(near3(moved.position(), {12, 0, 0}));  // parent's forward is +x, scale 2
    EXPECT_TRUE(near3(moved.lossyScale(), {2, 2, 2}));

    // Detaching with the world pose kept.
    kept.setParent(nullptr, true);
    EXPECT_TRUE(near3(kept.position(), {10, 0, 4}));
    EXPECT_TRUE(near3(kept.localScale(), {1, 1, 1}));
    // Only moved is left; detaching has to take kept out of the parent's list as well.
    EXPECT_EQ(parent.children().size(), 1u);

    // A cycle is refused.
    parent.setParent(&moved, true);
    // moved is a child of parent, so the call would have closed a loop. Refusing it leaves parent
    // without a parent.
    EXPECT_EQ(parent.parent(), nullptr);
}

TEST_F(EngineTest, TransformPointsRoundTripThroughAParentChain) {
    Transform& a = make("a").transform();
    Transform& b = make("b", &a).transform();
    a.setPosition({1, 2, 3});
    a.setEulerAngles({10, 20, 30});
    a.setLocalScale({2, 1, 3});
    b.setLocalPosition({0.5f, -1, 2});
    b.setLocalEulerAngles({5, 0, 0});
    const vec3 p{3, -2, 7};
    // The uneven scale of a together with the turn of b shears the space, so the inverse has to
    // undo the chain itself; combining world rotation and world scale would not bring the point
    // back.
    EXPECT_TRUE(near3(b.inverseTransformPoint(b.transformPoint(p)), p, 1e-3f));
    EXPECT_TRUE(near3(b.position(), a.transformPoint({0.5f, -1, 2}), 1e-4f));
    // A world position has to be converted through the turned and scaled parent before it is
    // stored as a local one.
    b.setPosition({4, 4, 4});
    EXPECT_TRUE(near3(b.position(), {4, 4, 4}, 1e-4f));
    b.setRotation(eulerToQuat({0, 77, 0}));
    EXPECT_TRUE(sameRotation(b.rotation(), eulerToQuat({0, 77, 0})));
}

TEST_F(EngineTest, LookAtAndRotateAround) {
    Transform& t = make("t").transform();
    t.setPosition({1, 0, 1});
    t.lookAt({1, 0, 5});
    EXPECT_TRUE(near3(t.forward(), {0, 0, 1}));
    t.lookAt({5, 0, 1});
    EXPECT_TRUE(near3(t.forward(), {1, 0, 0}));
    EXPECT_TRUE(near3(t.up(), {0, 1, 0}));
    t.lookAt(t.position());  // nowhere to look: unchanged
    EXPECT_TRUE(near3(t.forward(), {1, 0, 0}));

    // A quarter turn about the world y axis through (0, 0, 1).
    t.setPosition({1, 0, 1});
    t.setRotation(kIdentity);
    // The offset from the pivot is (1, 0, 0). A quarter turn takes it to (0, 0, -1), and adding
    // the pivot gives the origin. The object turns along, so its forward goes from +z to +x.
    t.rotateAround({0, 0, 1}, {0, 1, 0}, 90);
    EXPECT_TRUE(near3(t.position(), {0, 0, 0}));
    EXPECT_TRUE(near3(t.forward(), {1, 0, 0}));
}

// World values are cached; every change that can move a transform must reach the cache of
// it and of its descendants, and only theirs.
glm::mat4 uncachedWorld(const Transform& t) {
    // Builds translation times rotation times scale: scaling the first three columns applies the
    // scale before the rotation, and the fourth column holds the position. The parent's matrix
    // goes on the left, up to the root.
    glm::mat4 m = glm::mat4_cast(t.localRotation());
    for (int i = 0; i < 3; ++i) m[i] *= t.localScale()[i];
    m[3] = vec4(t.localPosition(), 1);
    return t.parent() ? uncachedWorld(*t.parent()) * m : m;
}
// Composed from the rotations alone, because a matrix with uneven scale in it no longer yields a
// rotation directly.
quat uncachedRotation(const Transform& t) {
    return t.parent() ? uncachedRotation(*t.parent()) * t.localRotation() : t.localRotation();
}
// A component-wise product that ignores the turns in between, the same reading that lossyScale is
// held to below.
vec3 uncachedScale(const Transform& t) {
    return t.parent() ? uncachedScale(*t.parent()) * t.localScale() : t.localScale();
}

TEST_F(EngineTest, CachedWorldValuesFollowEveryChangeUpTheChain) {
    // The chain is root, mid, leaf. bystander is mid's sibling, so only changes to root may reach
    // it; other starts outside the tree as a second parent for leaf.
    Transform& root = make("root").transform();
    Transform& mid = make("mid", &root).transform();
    Transform& leaf = make("leaf", &mid).transform();
    Transform& other = make("other").transform();
    Transform& bystander = make("bystander", &root).transform();
    root.setPosition({1, 2, 3});
    mid.setLocalPosition({0, 1, 0});
    leaf.setLocalPosition({0, 0, 2});
    other.setPosition({-5, 0, 0});
    other.setEulerAngles({0, 90, 0});

    struct Change {
        const char* what;
        std::function<void()> apply;
        bool movesBystander;
    };
    // The rows build on one another and must stay in this order: "new parent moved" needs leaf to
    // be under other already, and "old parent moved after leaving" needs it to be back under mid.
    const Change changes[] = {
        {"parent moved",
         [&] {
             mid.setLocalPosition({3, 0, 0});
         },
         false},
        {"grandparent turned",
         [&] {
             root.setEulerAngles({0, 45, 0});
         },
         true},
        {"grandparent scaled",
         [&] {
             root.setLocalScale({2, 1, 0.5f});
         },
         true},
        {"parent scaled through its world pose",
         [&] {
             mid.setPosition({0, 0, 0});
         },
         false},
        {"reparented keeping local values", [&] { leaf.setParent(&other, false); }, false},
        {"new parent moved",
         [&] {
             other.setPosition({7, 0, 7});
         },
         false},
        {"reparented keeping the world pose", [&] { leaf.setParent(&mid, true); }, false},
        {"old parent moved after leaving",
         [&] {
             other.setPosition({0, 9, 0});
         },
         false},
        {"detached", [&] { leaf.setParent(nullptr, false); }, false},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        // Read first, so that the change has a clean cache to invalidate.
        (void)leaf.localToWorld();
        (void)bystander.localToWorld();
        // Taken after the reads above, so filling the cache cannot be mistaken for the change
        // under test.
        const auto leafVersion = leaf.version(), bystanderVersion = bystander.version();
        const glm::mat4 before = leaf.localToWorld();
        c.apply();
        // Worked out from local values and parents only, so a stale cache cannot slip into the
        // expected result.
        const glm::mat4 want = uncachedWorld(leaf);
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(near3(vec3(leaf.localToWorld()[i]), vec3(want[i])));
        EXPECT_TRUE(near3(leaf.position(), vec3(want[3])));
        EXPECT_TRUE(near3(leaf.lossyScale(), uncachedScale(leaf)));
        EXPECT_TRUE(sameRotation(leaf.rotation(), uncachedRotation(leaf)));
        // A new version is demanded only where the matrix really changed. Moving other after leaf
        // has left it changes nothing, and no version is asked for then.
        if (before != want) {
            EXPECT_NE(leaf.version(), leafVersion);
        }
        // Checked both ways: the version must change when root does and must stay when only
        // another branch is touched, so invalidating the whole scene would fail here.
        EXPECT_EQ(bystander.version() != bystanderVersion, c.movesBystander);
        EXPECT_TRUE(near3(bystander.position(), vec3(uncachedWorld(bystander)[3])));
    }
}

// --- Random -------------------------------------------------------------------------------

TEST(Random, WholeRangeCoversExactlyMinToMaxMinusOne) {
    Random r(7);
    std::set<int> seen;
    // 2,000 draws over five values make a missed one practically impossible, and the upper end 5
    // must never turn up.
    for (int i = 0; i < 2000; ++i) seen.insert(r.range(0, 5));
    EXPECT_EQ(seen, (std::set<int>{0, 1, 2, 3, 4}));
    // An empty or reversed range has nothing to choose from and returns the lower argument.
    EXPECT_EQ(r.range(3, 3), 3);
    EXPECT_EQ(r.range(3, 1), 3);
    // The widest range does not overflow into values outside it.
    for (int i = 0; i < 1000; ++i) {
        // The width of this range is 4294967295, which does not fit in an int. No int lies below
        // INT_MIN, so only the upper end can be checked.
        const int v = r.range(INT_MIN, INT_MAX);
        EXPECT_LT(v, INT_MAX);
    }
    // Both signs have to occur, so results stuck on one side of zero are noticed even when they
    // lie within the limits.
    bool negative = false, positive = false;
    for (int i = 0; i < 100; ++i) {
        const int v = r.range(-1000000000, 1000000000);
        negative |= v < 0;
        positive |= v > 0;
        ASSERT_GE(v, -1000000000);
        ASSERT_LT(v, 1000000000);
    }
    EXPECT_TRUE(negative && positive);
}

TEST(Random, FloatRangeStaysInside) {
    Random r(3);
    // Each starts on the far side of the range, so the first draw replaces both.
    float lo = 1, hi = 0;
    for (int i = 0; i < 5000; ++i) {
        const float v = r.range(0.4f, 0.5f);
        ASSERT_GE(v, 0.4f);
        // Unlike the whole-number range, the upper end itself is allowed.
        ASSERT_LE(v, 0.5f);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    // Each end strip of 0.001 is a hundredth of the range, so 5,000 draws should reach both about
    // 50 times.
    EXPECT_LT(lo, 0.401f);
    EXPECT_GT(hi, 0.499f);
}

TEST(Random, SameSeedSameSequence) {
    Random a(42), b(42), c(43);
    // Single draws from a and c may agree by chance; one difference in 100 is enough.
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        const int x = a.range(0, 1000);
        EXPECT_EQ(x, b.range(0, 1000));
        differs |= x != c.range(0, 1000);
    }
    EXPECT_TRUE(differs);
    // Both generators have already been used; seeding must set the sequence anew, here seen
    // through the float range.
    a.seed(5);
    b.seed(5);
    EXPECT_EQ(a.range(0.0f, 1.0f), b.range(0.0f, 1.0f));
}

}  // namespace
}  // namespace nw
