/*
 * Drives the physics system through whole engine frames and checks what game code can observe:
 * hooks heard, ray hits, body positions and where a character capsule ends up. The fixtures build
 * on each other, from a bare world to one with a floor and a character, then to one with another
 * capsule setup. Tests usually place objects, begin the scene, change something and run a few
 * frames before looking, because hooks and body motion come out of the frames. Event tests compare
 * the complete list heard, so a repeated or stray event fails as surely as a missing one.
 */
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/mesh.h"
#include "engine/physics/physics.h"

namespace nw {
namespace {

// Writes down every trigger and collision hook it hears.
struct Recorder : Component {
    // In the order the hooks ran. Each entry names the other party: when mover enters zone, zone's
    // recorder holds "enter mover" and mover's holds "enter zone".
    std::vector<std::string> heard;
    void onTriggerEnter(Collider& o) override { heard.push_back("enter " + o.gameObject().name()); }
    void onTriggerExit(Collider& o) override { heard.push_back("exit " + o.gameObject().name()); }
    void onCollisionEnter(const Collision& c) override {
        heard.push_back("hit " + c.gameObject->name());
    }
};

// Each test gets its own engine and scene. Objects can be added before or after the scene begins,
// and several tests do both.
struct PhysicsWorld : ::testing::Test {
    Engine e{EngineConfig{}};
    PhysicsSystem* physics = nullptr;

    PhysicsWorld() {
        e.log().quiet = true;
        installPhysics(e);
        physics = physicsOf(e);
    }
    GameObject& object(const std::string& name, vec3 pos) {
        GameObject& o = e.scene().createObject(name);
        o.transform().setPosition(pos);
        return o;
    }
    BoxCollider& box(GameObject& o, vec3 size, bool trigger = false) {
        auto& c = e.registry().create<BoxCollider>(o, "BoxCollider");
        c.size = size;
        c.isTrigger = trigger;
        return c;
    }
    GameObject& staticBox(const std::string& name, vec3 pos, vec3 size, bool trigger = false) {
        GameObject& o = object(name, pos);
        box(o, size, trigger);
        return o;
    }
    // Works whether the object's colliders come before or after it; tests use both orders.
    Rigidbody& body(GameObject& o, bool kinematic = false) {
        auto& b = e.registry().create<Rigidbody>(o, "Rigidbody");
        b.setKinematic(kinematic);
        return b;
    }
    // Counts engine frames of dt, not physics steps.
    void steps(int n, float dt = 1 / 60.f) {
        for (int i = 0; i < n; ++i) e.frame(dt);
    }
};

// --- Triggers -----------------------------------------------------------------------

TEST_F(PhysicsWorld, TriggerEnterAndExitReachBothObjectsOnceEach) {
    GameObject& zone = staticBox("zone", {0, 0, 0}, {2, 2, 2}, true);
    GameObject& mover = staticBox("mover", {5, 0, 0}, {1, 1, 1});
    auto& zr = zone.addComponent<Recorder>();
    auto& mr = mover.addComponent<Recorder>();
    e.scene().begin();
    // The zone spans x from -1 to 1 and the mover starts at 4.5, so nothing may be heard yet.
    steps(3);
    EXPECT_TRUE(zr.heard.empty());

    mover.transform().setPosition({0.5f, 0, 0});  // a static collider moved by code follows
    // The mover now spans 0 to 1, inside the zone. Several frames pass so that an enter repeated
    // while the pair overlaps would show.
    steps(5);
    EXPECT_EQ(zr.heard, std::vector<std::string>{"enter mover"});
    EXPECT_EQ(mr.heard, std::vector<std::string>{"enter zone"});

    mover.transform().setPosition({5, 0, 0});
    steps(5);
    EXPECT_EQ(zr.heard, (std::vector<std::string>{"enter mover", "exit mover"}));
    EXPECT_EQ(mr.heard, (std::vector<std::string>{"enter zone", "exit zone"}));
}

// A pair that stands still keeps its state while other pairs of the same trigger come and
// go, and a trigger far from everything that moved hears nothing.
TEST_F(PhysicsWorld, RestingPairsSurviveOtherPairsChanging) {
    GameObject& zone = staticBox("zone", {0, 0, 0}, {2, 2, 2}, true);
    // Spans x from 0.5 to 1.5, so it overlaps the zone from the start and then stands still.
    staticBox("wall", {1, 0, 0}, {1, 2, 2});
    GameObject& far = staticBox("far", {40, 0, 0}, {2, 2, 2}, true);
    GameObject& mover = staticBox("mover", {-5, 0, 0}, {0.5f, 0.5f, 0.5f});
    auto& zr = zone.addComponent<Recorder>();
    auto& fr = far.addComponent<Recorder>();
    e.scene().begin();
    steps(3);
    EXPECT_EQ(zr.heard, std::vector<std::string>{"enter wall"});

    // Spans -0.75 to -0.25: inside the zone, clear of the wall.
    mover.transform().setPosition({-0.5f, 0, 0});
    steps(3);
    mover.transform().setPosition({-5, 0, 0});
    steps(3);
    EXPECT_EQ(zr.heard, (std::vector<std::string>{"enter wall", "enter mover", "exit mover"}));

    // The zone now spans -11 to -9, short of the mover at -5, so the wall's exit is the only event
    // due.
    zone.transform().setPosition({-10, 0, 0});  // the trigger itself leaves the wall
    steps(3);
    EXPECT_EQ(zr.heard,
              (std::vector<std::string>{"enter wall", "enter mover", "exit mover", "exit wall"}));
    EXPECT_TRUE(fr.heard.empty());
}

TEST_F(PhysicsWorld, TwoStaticTriggersOverlapButAnObjectsOwnCollidersDoNot) {
    GameObject& a = staticBox("a", {0, 0, 0}, {2, 2, 2}, true);
    staticBox("b", {1, 0, 0}, {2, 2, 2}, true);
    // Reaches from -0.5 to 0.5 while b begins at 0, so this solid makes a pair with b apart from
    // the one the trigger on the same object makes.
    box(a, {1, 1, 1});  // a solid on the trigger's own object
    auto& ar = a.addComponent<Recorder>();
    e.scene().begin();
    steps(10);  // resting pairs stay entered
    // b overlaps both of a's colliders: one pair each, and none between a's own two.
    EXPECT_EQ(ar.heard, (std::vector<std::string>{"enter b", "enter b"}));
}

// A trigger ball (radius 0.5 at the origin) against each kind of shape, its near face just
// inside the ball and just outside: touching or a gap is no overlap.
TEST_F(PhysicsWorld, TriggerOverlapIsDecidedForEveryKindOfShape) {
    Mesh quad;  // a floor tile, 2 x 2, at the object's height
    quad.positions = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}};
    // Both triangles are wound to face up, toward the ball: for the first, (2, 0, 2) x (2, 0, 0) =
    // (0, 4, 0).
    quad.indices = {0, 2, 1, 0, 3, 2};
    struct Case {
        const char* shape;
        // Ball radius plus half the shape's width: 0.5 + 0.3 = 0.8 is exact touching, and the gap
        // is added to it. The tile has no thickness, so its entry is not read and it is put at
        // -0.5 - gap instead.
        float centre;  // distance of the shape's centre from the ball's, along x or -y
    };
    const Case cases[] = {
        {"sphere", 0.8f}, {"box", 0.8f}, {"capsule", 0.8f}, {"mesh", 0.0f}, {"compound", 0.8f}};
    for (const Case& c : cases) {
        for (float gap : {-0.05f, 0.0f, 0.05f}) {
            SCOPED_TRACE(std::string(c.shape) + " gap " + std::to_string(gap));
            // A new engine for each shape and gap, so no pair from the previous one can be heard.
            Engine fresh{EngineConfig{}};
            fresh.log().quiet = true;
            installPhysics(fresh);
            GameObject& ball = fresh.scene().createObject("ball");
            auto& trigger = fresh.registry().create<SphereCollider>(ball, "SphereCollider");
            trigger.isTrigger = true;
            // A reference into the recorder, so it fills up as the frames below run.
            auto& heard = ball.addComponent<Recorder>().heard;
            GameObject& other = fresh.scene().createObject("other");
            const std::string kind = c.shape;
            if (kind == "mesh") {
                other.transform().setPosition({0, -0.5f - gap, 0});
                auto& m = fresh.registry().create<MeshCollider>(other, "MeshCollider");
                // Only a pointer is handed over, so the quad has to outlive the engine; it is
                // declared outside both loops for that.
                m.mesh = &quad;
            } else if (kind == "compound") {
                // A body of two boxes (0.6 wide); only the near one may overlap.
                other.transform().setPosition({c.centre + gap, 0, 0});
                // The body sits on the parent while the boxes hang on children 0 and 2 m along x.
                // The event has to name the child whose box overlaps, not the object with the
                // body.
                fresh.registry().create<Rigidbody>(other, "Rigidbody").setKinematic(true);
                for (float x : {0.0f, 2.0f}) {
                    GameObject& part =
                        fresh.scene().createObject(x == 0 ? "near" : "far", &other.transform());
                    part.transform().setLocalPosition({x, 0, 0});
                    fresh.registry().create<BoxCollider>(part, "BoxCollider").size = {0.6f, 0.6f,
                                                                                      0.6f};
                }
            } else {
                other.transform().setPosition({c.centre + gap, 0, 0});
                if (kind == "sphere")
                    fresh.registry().create<SphereCollider>(other, "SphereCollider").radius = 0.3f;
                if (kind == "box")
                    fresh.registry().create<BoxCollider>(other, "BoxCollider").size = {0.6f, 0.6f,
                                                                                       0.6f};
                if (kind == "capsule") {
                    auto& cap = fresh.registry().create<CapsuleCollider>(other, "CapsuleCollider");
                    cap.radius = 0.3f;
                    // The axis must not lie along x, or the near face would sit at half the
                    // capsule's height instead of at its 0.3 radius.
                    cap.direction = 2;
                }
            }
            fresh.scene().begin();
            for (int i = 0; i < 3; ++i) fresh.frame(1 / 60.f);
            const std::string who = kind == "compound" ? "near" : "other";
            EXPECT_EQ(heard, gap < 0 ? std::vector<std::string>{"enter " + who}
                                     : std::vector<std::string>{});
        }
    }
}

// The key on its swaying sack: a trigger on a moving body never pairs with that body.
TEST_F(PhysicsWorld, ATriggerOnAMovingBodyIgnoresItsOwnBody) {
    GameObject& key = object("key", {0, 2, 0});
    auto& kr = key.addComponent<Recorder>();
    body(key, true);
    box(key, {0.2f, 0.2f, 0.2f});
    // The loop has a collider but no body of its own. As a child of the key it belongs to the
    // key's body, so the trigger must ignore it too.
    GameObject& loop = e.scene().createObject("loop", &key.transform());
    box(loop, {0.3f, 0.3f, 0.3f});
    auto& sphere = e.registry().create<SphereCollider>(key, "SphereCollider");
    sphere.isTrigger = true;
    e.scene().begin();
    for (int i = 0; i < 10; ++i) {
        // Moved before every frame, so that the overlaps are looked at anew instead of resting.
        key.transform().setPosition({0.01f * float(i), 2, 0});
        steps(1);
    }
    EXPECT_TRUE(kr.heard.empty());
    // Counter-check: the trigger does work, so the silence so far came from ignoring its own body.
    staticBox("hand", {0.3f, 2, 0}, {0.2f, 0.2f, 0.2f});
    steps(2);
    EXPECT_EQ(kr.heard, std::vector<std::string>{"enter hand"});
}

TEST_F(PhysicsWorld, SwitchingOffEndsOverlapsSilentlyAndSwitchingOnEntersAgain) {
    GameObject& zone = staticBox("zone", {0, 0, 0}, {2, 2, 2}, true);
    auto& zr = zone.addComponent<Recorder>();
    GameObject& item = object("item", {0, 0, 0});
    auto& itemBox = box(item, {0.5f, 0.5f, 0.5f});
    // Kinematic, so gravity does not pull the item out of the zone while the cases run.
    Rigidbody& rb = body(item, true);
    e.scene().begin();
    steps(2);
    ASSERT_EQ(zr.heard, std::vector<std::string>{"enter item"});

    struct Case {
        const char* what;
        std::function<void(bool)> set;
    };
    // Three ways to take the item's collider out of play, on the body, the object and the
    // collider. They must behave alike: no exit when switched off, one new enter when switched on.
    const Case cases[] = {
        {"detectCollisions", [&](bool on) { rb.setDetectCollisions(on); }},
        {"object active", [&](bool on) { item.setActive(on); }},
        {"collider enabled", [&](bool on) { itemBox.setEnabled(on); }},
    };
    for (const Case& c : cases) {
        zr.heard.clear();
        c.set(false);
        steps(3);
        EXPECT_TRUE(zr.heard.empty()) << c.what;
        // Switching back on also prepares the next case, which has to start with the pair entered.
        c.set(true);
        steps(3);
        EXPECT_EQ(zr.heard, std::vector<std::string>{"enter item"}) << c.what;
    }
}

TEST_F(PhysicsWorld, TriggersOfABodyWithDetectCollisionsOffTriggerNothing) {
    GameObject& zone = staticBox("zone", {0, 0, 0}, {2, 2, 2});
    // The recorder sits on the solid box this time: a solid hears of a trigger that touches it
    // just as the trigger does.
    auto& zr = zone.addComponent<Recorder>();
    GameObject& item = object("item", {0, 0, 0});
    box(item, {3, 3, 3}, true);  // the item's own trigger volume
    Rigidbody& rb = body(item, true);
    // Switched off before the scene begins, so the overlap present from the start must not be
    // reported either.
    rb.setDetectCollisions(false);
    e.scene().begin();
    steps(3);
    EXPECT_TRUE(zr.heard.empty());
    rb.setDetectCollisions(true);
    steps(1);
    EXPECT_EQ(zr.heard, std::vector<std::string>{"enter item"});
}

TEST_F(PhysicsWorld, AHookThatSwitchesOffAColliderStopsItsOtherEvents) {
    // The chain disables its own collider on entry; the pair must not come back as an exit.
    struct Closer : Component {
        Collider* col = nullptr;
        int enters = 0, exits = 0;
        void onTriggerEnter(Collider&) override {
            ++enters;
            // Runs while events are being handed out. It ends the pair on the spot, so when the
            // camera moves away later there is nothing left to exit.
            col->setEnabled(false);
        }
        void onTriggerExit(Collider&) override { ++exits; }
    };
    GameObject& chain = staticBox("chain", {0, 0, 0}, {2, 2, 2}, true);
    auto& closer = chain.addComponent<Closer>();
    // Set before the first frame, since the hook dereferences it.
    closer.col = chain.getComponent<Collider>();
    GameObject& cam = staticBox("camera", {5, 0, 0}, {0.2f, 0.2f, 0.2f}, true);
    e.scene().begin();
    cam.transform().setPosition({0, 0, 0});
    steps(3);
    cam.transform().setPosition({5, 0, 0});
    steps(3);
    EXPECT_EQ(closer.enters, 1);
    EXPECT_EQ(closer.exits, 0);
}

// --- Ray casts ----------------------------------------------------------------------

TEST_F(PhysicsWorld, RaycastSkipsTriggersAndStopsAtTheFirstWall) {
    staticBox("zone", {0, 0, 2}, {2, 2, 1}, true);
    staticBox("near", {0, 0, 5}, {2, 2, 0.2f});
    staticBox("far", {0, 0, 8}, {2, 2, 0.2f});
    e.scene().begin();
    RaycastHit hit;
    ASSERT_TRUE(physics->raycast({0, 0, 0}, {0, 0, 1}, 100, hit));
    EXPECT_EQ(hit.gameObject->name(), "near");
    // The near box is 0.2 m deep around z = 5, so its front face lies at 5 - 0.1 = 4.9. The normal
    // points back at the ray's origin.
    EXPECT_NEAR(hit.distance, 4.9f, 1e-3f);
    EXPECT_NEAR(hit.point.z, 4.9f, 1e-3f);
    EXPECT_NEAR(hit.normal.z, -1, 1e-3f);
    EXPECT_FALSE(physics->raycast({0, 0, 0}, {0, 0, 1}, 4, hit)) << "out of reach";
    // This ray starts at the centre of the near box and leaves through its top, which does not
    // count as a hit.
    EXPECT_FALSE(physics->raycast({0, 0, 5}, {0, 1, 0}, 10, hit)) << "the origin is inside";
    EXPECT_FALSE(physics->raycast({0, 0, 0}, {NAN, 0, 1}, 10, hit));
}

TEST_F(PhysicsWorld, RaycastNamesTheColliderOfABodyAndTheController) {
    GameObject& crate = object("crate", {0, 0, 3});
    box(crate, {1, 1, 1});
    body(crate, true);
    GameObject& player = object("player", {3, 0, 0});
    e.registry().create<CharacterController>(player, "CharacterController");
    e.scene().begin();
    RaycastHit hit;
    ASSERT_TRUE(physics->raycast({0, 0, 0}, {0, 0, 1}, 10, hit));
    EXPECT_EQ(hit.collider, crate.getComponent<Collider>());
    ASSERT_TRUE(physics->raycast({0, 0, 0}, {1, 0, 0}, 10, hit));
    EXPECT_EQ(hit.gameObject, &player);
    // The controller is itself a Collider, which is what lets ignoreCollision take it further
    // down.
    EXPECT_NE(dynamic_cast<Collider*>(player.getComponent<CharacterController>()), nullptr);
}

// --- Rigid bodies -------------------------------------------------------------------

TEST_F(PhysicsWorld, AnImpulseMovesABodyAndItsObject) {
    GameObject& ball = object("ball", {0, 5, 0});
    box(ball, {0.2f, 0.2f, 0.2f});
    Rigidbody& rb = body(ball);
    rb.setUseGravity(false);
    rb.setMass(2);
    e.scene().begin();
    rb.addImpulse({4, 0, 0});
    // Impulse over mass: 4 / 2 = 2 m/s, readable at once, before any frame has run. Half a second
    // at that speed makes the 1 m expected below.
    EXPECT_NEAR(rb.velocity().x, 2, 1e-4f);
    steps(30);  // half a second
    EXPECT_NEAR(ball.transform().position().x, 1.0f, 0.05f);
    EXPECT_NEAR(ball.transform().position().y, 5.0f, 1e-3f);

    const vec3 v = rb.velocity();
    rb.addImpulse({NAN, 0, 0});
    // The refused impulse must leave the old velocity untouched, not zero it, and it must leave a
    // warning.
    EXPECT_EQ(rb.velocity(), v);
    EXPECT_FALSE(e.log().warnings().empty());
}

TEST_F(PhysicsWorld, ABodyFallsOntoTheFloorAndReportsTheCollisionToBoth) {
    GameObject& floor = staticBox("floor", {0, -0.5f, 0}, {10, 1, 10});
    auto& fr = floor.addComponent<Recorder>();
    GameObject& crate = object("crate", {0, 2, 0});
    box(crate, {1, 1, 1});
    body(crate);
    auto& cr = crate.addComponent<Recorder>();
    e.scene().begin();
    // Two seconds. The 1.5 m fall takes about 0.55 s, and for the rest of the time the crate lies
    // on the floor without a second hit being reported.
    steps(120);
    EXPECT_NEAR(crate.transform().position().y, 0.5f, 0.05f);
    EXPECT_EQ(fr.heard, std::vector<std::string>{"hit crate"});
    EXPECT_EQ(cr.heard, std::vector<std::string>{"hit floor"});
}

// A crate that has come to rest stays in touch with the floor when the world wakes it (a
// door swings, a board goes, a floor gives way elsewhere): no collision begins again, while
// something that really strikes it is heard.
TEST_F(PhysicsWorld, ARestingBodyWokenByAStaticChangeHearsNoNewCollision) {
    // As the levels' crates: a box above its object's origin, set down just over a floorboard.
    staticBox("floor", {0, 0.05f, 0}, {10, 0.1f, 10});
    GameObject& crate = object("crate", {0, 0.13f, 0});
    // The centre is raised by half the height, so the box's underside is at the object's y: 0.13,
    // 3 cm above the floor's top at 0.1.
    box(crate, {0.8f, 0.8f, 0.8f}).center = {0, 0.4f, 0};
    body(crate).setMass(6);
    auto& cr = crate.addComponent<Recorder>();
    GameObject& door = staticBox("door", {4, 1, 4}, {0.1f, 2, 1});
    e.scene().begin();
    steps(240, 0.02f);  // landed and asleep
    ASSERT_EQ(cr.heard, std::vector<std::string>{"hit floor"});
    for (int k = 0; k < 30; ++k) {  // a door swinging: its static collider moves every frame
        // Turns 3 degrees a frame about the vertical. The door stands over 5 m from the crate, so
        // it can wake the crate but not touch it.
        door.transform().setRotation(glm::angleAxis(glm::radians(3.0f * float(k)), vec3(0, 1, 0)));
        steps(1, 0.02f);
    }
    GameObject& board = staticBox("board", {-4, 0.5f, -4}, {1, 0.1f, 0.1f});
    steps(30, 0.02f);
    board.setActive(false);  // a board taken off
    // Six seconds, so that a late repeat of the floor hit would show as well.
    steps(300, 0.02f);
    EXPECT_EQ(cr.heard, std::vector<std::string>{"hit floor"});

    // Shows that real strikes still get through: the stone falls about 2 m onto the crate's top at
    // 0.9 and has to be heard once.
    GameObject& stone = object("stone", {0, 3, 0});
    box(stone, {0.3f, 0.3f, 0.3f});
    body(stone);
    steps(60, 0.02f);
    EXPECT_EQ(cr.heard, (std::vector<std::string>{"hit floor", "hit stone"}));
}

TEST_F(PhysicsWorld, KinematicBodiesFollowTheirObjectAndFallWhenReleased) {
    staticBox("floor", {0, -0.5f, 0}, {20, 1, 20});
    GameObject& hand = object("hand", {0, 3, 0});
    GameObject& item = object("item", {0, 3, 0});
    box(item, {0.3f, 0.3f, 0.3f});
    Rigidbody& rb = body(item, true);
    e.scene().begin();
    steps(30);
    EXPECT_NEAR(item.transform().position().y, 3, 1e-4f) << "kinematic: no gravity";

    // Taken into the hand: parented, and the hand moves.
    item.transform().setParent(&hand.transform());
    // Only the parent moves. The body has to follow the item's world position, which is now (4, 2,
    // 0).
    hand.transform().setPosition({4, 2, 0});
    steps(2);
    RaycastHit hit;
    ASSERT_TRUE(physics->raycast({4, 5, 0}, {0, -1, 0}, 10, hit));
    EXPECT_EQ(hit.gameObject, &item);
    // The item is 0.3 m high around y = 2, so the ray from above meets it at 2.15.
    EXPECT_NEAR(hit.point.y, 2.15f, 1e-3f);

    // Taking it off the parent must keep its world position: it has to come down at x = 4.
    item.transform().setParent(nullptr);
    rb.setKinematic(false);
    // The fall of 1.85 m takes about 0.6 s of these 1.5 s; the item then rests half its height
    // above the floor.
    steps(90);
    EXPECT_NEAR(item.transform().position().x, 4, 0.01f);
    EXPECT_NEAR(item.transform().position().y, 0.15f, 0.05f);
}

TEST_F(PhysicsWorld, ContinuousDetectionStopsAFastBodyAtAThinWall) {
    staticBox("wall", {0, 0, 10}, {4, 4, 0.05f});
    GameObject& stone = object("stone", {0, 0, 0});
    box(stone, {0.2f, 0.2f, 0.2f});
    Rigidbody& rb = body(stone);
    rb.setUseGravity(false);
    // Moving 1.6 m at a time, the stone would stand at z = 9.6 and then at 11.2. The wall spans
    // 9.975 to 10.025 and the stone reaches 0.1 m, so neither position touches it and the path
    // between them has to be tested.
    rb.setCollisionDetection(CollisionDetection::Continuous);
    e.scene().begin();
    rb.setVelocity({0, 0, 80});  // 1.6 m per physics step
    steps(30);
    EXPECT_LT(stone.transform().position().z, 10);
}

TEST_F(PhysicsWorld, IgnoredPairsPassThroughEachOther) {
    GameObject& floor = staticBox("floor", {0, -0.5f, 0}, {10, 1, 10});
    GameObject& crate = object("crate", {0, 1, 0});
    auto& crateBox = box(crate, {1, 1, 1});
    body(crate);
    e.scene().begin();
    physics->ignoreCollision(crateBox, *floor.getComponent<Collider>());
    // Asked with the arguments swapped: the order of the pair must not matter.
    EXPECT_TRUE(physics->collisionIgnored(*floor.getComponent<Collider>(), crateBox));
    steps(60);
    // One second of free fall is about 4.9 m, well past the floor if nothing holds the crate.
    EXPECT_LT(crate.transform().position().y, -1);
}

TEST_F(PhysicsWorld, SceneFilesSetGravityAndFields) {
    const std::string scene = R"({
      "settings": {"physics": {"gravity": [0, 0, 0]}},
      "objects": [
        {"id": "crate", "name": "crate", "position": [0, 3, 0], "components": [
          {"type": "Rigidbody", "mass": 2, "collisionDetection": "continuous", "drag": 0},
          {"type": "BoxCollider", "size": [1, 1, 1], "center": [0, 0.5, 0]},
          {"type": "CapsuleCollider", "radius": 0.2, "height": 1, "direction": 2,
           "isTrigger": true}]}]})";
    std::string err;
    ASSERT_TRUE(e.loadSceneFromJson("t", scene, "t.json", err)) << err;
    steps(30);
    GameObject* crate = e.scene().findById("crate");
    // The crate hangs where it was put, which shows that the file's zero gravity is in force.
    EXPECT_NEAR(crate->transform().position().y, 3, 1e-4f);
    EXPECT_EQ(crate->getComponent<Rigidbody>()->mass(), 2);
    EXPECT_EQ(crate->getComponent<Rigidbody>()->collisionDetection(),
              CollisionDetection::Continuous);
    RaycastHit hit;
    ASSERT_TRUE(physics->raycast({0, 10, 0}, {0, -1, 0}, 20, hit));
    // The box is centred at 3 + 0.5 and is 1 m high, so its top is at y = 4; without the offset
    // the ray would hit at 3.5.
    EXPECT_NEAR(hit.point.y, 4, 1e-3f) << "the centre offset applies";

    const std::string bad = R"({"objects": [{"id": "x", "components": [
        {"type": "Rigidbody", "collisionDetection": "sometimes"}]}]})";
    // An unknown word in a component field fails the whole load, and the message names the field.
    EXPECT_FALSE(e.loadSceneFromJson("bad", bad, "bad.json", err));
    EXPECT_NE(err.find("collisionDetection"), std::string::npos) << err;
}

TEST_F(PhysicsWorld, DebugLinesOutlineColliders) {
    staticBox("wall", {0, 0, 0}, {1, 1, 1});
    staticBox("zone", {3, 0, 0}, {1, 1, 1}, true);
    e.scene().begin();
    std::vector<DebugLine> lines;
    physics->debugLines(lines);
    // A box has 12 edges, so two boxes need 24 lines: the trigger is outlined too.
    EXPECT_GE(lines.size(), 24u);
}

// --- Character controller -----------------------------------------------------------

struct Controller : PhysicsWorld {
    GameObject* player = nullptr;
    CharacterController* cc = nullptr;
    // Leaves the scene unbegun, so each test can first add its walls or reposition the player.
    void SetUp() override {
        staticBox("floor", {0, -0.5f, 0}, {40, 1, 40});
        player = &object("player", {0, 1.1f, 0});
        player->setTag("Player");
        cc = &e.registry().create<CharacterController>(*player, "CharacterController");
    }
    // A frame of walking, as the player controller moves: sideways plus a little gravity.
    void walk(vec3 velocity, int frames, float dt = 1 / 60.f) {
        for (int i = 0; i < frames; ++i) {
            // The 9.81 is used as a constant downward speed that does not build up. At 1/60 s it
            // presses the capsule down by 0.16 m a frame, which keeps it in touch with the ground.
            // The move comes first and the frame then runs with the new position.
            cc->move((velocity + vec3(0, -9.81f, 0)) * dt);
            e.frame(dt);
        }
    }
    // The height includes the round ends, so half of it below the centre is the lowest point.
    float feet() const { return cc->worldCenter().y - cc->height / 2; }
};

TEST_F(Controller, StandsOnTheFloor) {
    e.scene().begin();
    walk({0, 0, 0}, 30);
    EXPECT_TRUE(cc->isGrounded());
    // The capsule may hover by its skin width, but the next check lets it sink by no more than a
    // millimetre.
    EXPECT_NEAR(feet(), 0, cc->skinWidth + 0.01f);
    EXPECT_GE(feet(), -0.001f);
}

TEST_F(Controller, DoesNotFallThroughAFloorAtTheLongestFrame) {
    staticBox("thin floor", {0, -20, 0}, {10, 0.02f, 10});
    player->transform().setPosition({0, -19, 0});
    e.scene().begin();
    const float dt = 1 / 3.f;
    for (int i = 0; i < 10; ++i) {
        // A single move asks for 10 m downward against a floor 2 cm thick, so the capsule's way
        // has to be swept; a test of the end point alone would miss the floor.
        cc->move(vec3(0, -30, 0) * dt);
        e.frame(dt);
    }
    EXPECT_GT(feet(), -20.02f);
    EXPECT_TRUE(cc->isGrounded());
}

TEST_F(Controller, IsStoppedByAThinWallAndSlidesAlongIt) {
    staticBox("wall", {0, 1, 3}, {40, 2, 0.05f});
    e.scene().begin();
    walk({0, 0, 0}, 2);
    // Diagonally into the wall at the longest frame time.
    walk({3, 0, 3}, 6, 1 / 3.f);
    const vec3 p = player->transform().position();
    EXPECT_LT(p.z + cc->radius, 3);
    EXPECT_GT(p.z + cc->radius, 2.8f);
    EXPECT_GT(p.x, 3) << "it slid along the wall";
    EXPECT_TRUE(cc->collisionFlags() & kCollisionSides);
}

TEST_F(Controller, DoesNotShakeInACorner) {
    staticBox("wall z", {0, 1, 3}, {10, 2, 0.2f});
    staticBox("wall x", {3, 1, 0}, {0.2f, 2, 10});
    e.scene().begin();
    walk({4, 0, 4}, 60);
    const vec3 settled = player->transform().position();
    // Another half second of pushing, 2 m along each axis, may shift the capsule by less than a
    // millimetre.
    walk({4, 0, 4}, 30);
    EXPECT_LT(glm::length(player->transform().position() - settled), 1e-3f);
    // The walls' inner faces are at 3 - 0.1 = 2.9.
    EXPECT_LT(settled.x + cc->radius, 2.9f);
    EXPECT_LT(settled.z + cc->radius, 2.9f);
}

TEST_F(Controller, ClimbsStepsUpToTheStepOffsetOnly) {
    struct Case {
        float step;
        bool climbs;
    };
    for (const Case c : {Case{0.2f, true}, Case{0.6f, false}}) {
        // The stair begins at z = 2 and its top is at the step height.
        GameObject& stair =
            staticBox("stair" + std::to_string(c.step), {0, c.step / 2, 5}, {4, c.step, 6});
        e.scene().begin();
        // The first case leaves the player up on its stair, so it is put back to the start.
        player->transform().setPosition({0, 1.1f, 0});
        walk({0, 0, 0}, 5);
        // 90 frames at 3 m/s make 4.5 m: well onto the stair if it climbs, held in front of z = 2
        // if it does not.
        walk({0, 0, 3}, 90);
        const float z = player->transform().position().z;
        if (c.climbs) {
            EXPECT_GT(z, 2.5f) << c.step;
            EXPECT_NEAR(feet(), c.step, cc->skinWidth + 0.02f) << c.step;
        } else {
            EXPECT_LT(z, 2.0f) << c.step;
            EXPECT_NEAR(feet(), 0, cc->skinWidth + 0.02f) << c.step;
        }
        stair.setActive(false);
    }
}

TEST_F(Controller, WalksUpRampsUnderTheSlopeLimitOnly) {
    for (const float degrees : {30.0f, 60.0f}) {
        GameObject& ramp = object("ramp", {0, 0, 8});
        // Centred at floor height, so the lower half is buried and the surface leaves the floor
        // just short of z = 8. Four seconds at 3 m/s lead past that, high enough on the gentle
        // ramp for the 1.5 m mark.
        box(ramp, {4, 0.2f, 12});
        ramp.transform().setEulerAngles({-degrees, 0, 0});  // negative pitch: rises toward +z
        e.scene().begin();
        player->transform().setPosition({0, 1.1f, 0});
        walk({0, 0, 0}, 5);
        walk({0, 0, 3}, 240);
        // The expected result follows from the controller's own limit, which has to lie between
        // the two angles for both branches to run.
        if (degrees < cc->slopeLimit)
            EXPECT_GT(feet(), 1.5f) << degrees;
        else
            EXPECT_LT(feet(), 0.5f) << degrees;
        // Switched off so that it does not stand in the way of the next ramp.
        ramp.setActive(false);
    }
}

TEST_F(Controller, CrouchingKeepsTheCentreAndGravityBringsItDown) {
    cc->setHeight(3);
    player->transform().setPosition({0, 1.6f, 0});
    e.scene().begin();
    walk({0, 0, 0}, 30);
    EXPECT_NEAR(feet(), 0, cc->skinWidth + 0.01f);
    const float standing = cc->worldCenter().y;

    cc->setHeight(1.5f);
    EXPECT_FLOAT_EQ(cc->worldCenter().y, standing) << "the centre stays";
    walk({0, 0, 0}, 60);
    EXPECT_NEAR(feet(), 0, cc->skinWidth + 0.01f);
    // The height shrinks by 1.5 about its centre, so the feet go up by 0.75; coming down again
    // lowers the centre by the same 0.75.
    EXPECT_NEAR(cc->worldCenter().y, standing - 0.75f, cc->skinWidth + 0.01f);

    // Growing about a centre 0.75 m up would put the feet at 0.75 - 1.5 = -0.75, under the floor.
    // The controller has to be lifted out and end at its old standing height.
    cc->setHeight(3);  // standing up in the open
    walk({0, 0, 0}, 30);
    EXPECT_NEAR(cc->worldCenter().y, standing, cc->skinWidth + 0.01f);
    EXPECT_TRUE(cc->isGrounded());
}

TEST_F(Controller, TriggersSeeItsMovesAndItsTag) {
    struct TagRecorder : Component {
        std::vector<std::string> tags;
        void onTriggerEnter(Collider& o) override { tags.push_back(o.gameObject().tag()); }
    };
    GameObject& zone = staticBox("bunker", {0, 1, 5}, {2, 2, 2}, true);
    auto& zr = zone.addComponent<TagRecorder>();
    // The camera: a child trigger of the player, tagged on its own.
    GameObject& cam = e.scene().createObject("camera", &player->transform());
    cam.setTag("MainCamera");
    cam.transform().setLocalPosition({0, 0.8f, 0});
    // The camera has its own collider beside the player's capsule, so the zone hears two enters,
    // each with the tag of the collider's own object.
    e.registry().create<SphereCollider>(cam, "SphereCollider").isTrigger = true;
    e.scene().begin();
    walk({0, 0, 0}, 3);
    // One jump of 5 m into the zone's middle: the trigger has to see moves made through the
    // controller, not just moved transforms.
    cc->move({0, 0, 5});
    steps(2);
    // The order of the two enters is left open, so the tags are sorted before comparing.
    std::sort(zr.tags.begin(), zr.tags.end());
    EXPECT_EQ(zr.tags, (std::vector<std::string>{"MainCamera", "Player"}));
}

TEST_F(Controller, PassesThroughCollidersItIgnores) {
    // The grate's bars: bodies whose colliders the player's body is told to ignore.
    GameObject& bar = object("bar", {0, 1, 2});
    auto& barBox = box(bar, {4, 2, 0.1f});
    body(bar, true);
    e.scene().begin();
    walk({0, 0, 0}, 2);
    walk({0, 0, 3}, 30);
    EXPECT_LT(player->transform().position().z, 1.5f);
    // The bar is 4 m wide and straight ahead, so from here on the player can only get past z = 3
    // by going through it.
    physics->ignoreCollision(*cc, barBox);
    walk({0, 0, 3}, 60);
    EXPECT_GT(player->transform().position().z, 3);
}

TEST_F(Controller, RefusesNonFiniteMoves) {
    e.scene().begin();
    const vec3 before = player->transform().position();
    cc->move({NAN, 0, 0});
    cc->setHeight(INFINITY);
    EXPECT_EQ(player->transform().position(), before);
    EXPECT_EQ(cc->height, 2);
    // One warning for each refused call; the position and the height of 2 stay as they were.
    EXPECT_EQ(e.log().warnings().size(), 2u);
}

// How far the capsule keeps clear of upright boxes (negative: inside one), in each box's
// own frame; box edges are rounded by the 4 cm collision margin.
float clearance(const CharacterController& cc, const std::vector<GameObject*>& boxes) {
    constexpr float kMargin = 0.04f;
    float closest = 1e9f;
    for (const GameObject* o : boxes) {
        // Turning the offset back by the box's rotation makes the box axis-aligned, so a turned
        // post needs no special case. Only x and z are used below, because both capsule and boxes
        // stand upright.
        const vec3 local = glm::inverse(o->transform().rotation()) *
                           (cc.gameObject().transform().position() - o->transform().position());
        // The box is shrunk by the margin, which is taken off again at the end, so corners come
        // out round. For a 1 m box with the capsule (radius 0.45) 1 m out along x: 1 - 0.46 =
        // 0.54, less 0.04 and 0.45, leaves 0.05.
        const vec3 half = o->getComponent<BoxCollider>()->size / 2.0f - kMargin;
        const vec2 out(std::max(std::abs(local.x) - half.x, 0.0f),
                       std::max(std::abs(local.z) - half.z, 0.0f));
        closest = std::min(closest, glm::length(out) - kMargin - cc.radius);
    }
    return closest;
}

struct PlayerController : Controller {
    void SetUp() override {
        // Has to run first, since it creates the controller changed below.
        Controller::SetUp();
        // The player's own capsule.
        cc->radius = 0.45f;
        cc->skinWidth = 0.06f;
        cc->stepOffset = 0.45f;
        cc->slopeLimit = 50;
        // At a height of 3 this puts the feet at the object's origin. At 1.1 they start 0.95 m
        // above it, and the gravity in walk has to bring the capsule down.
        cc->center = {0, 1.5f, 0};
    }
};

// Touching a wall's upright edge (closer than the skin, as walking round it leaves it) and
// moving along it, a little into it: the capsule keeps going along the edge and stays out.
TEST_F(PlayerController, KeepsSlidingAlongAnUprightEdgeItTouches) {
    // A wall ending at o.x; its edge at o.y + 0.1 is a circle of 0.49 round o + (0.04, 0.06)
    // for the capsule's centre. Ten metres out, as at a shelter's doorway: there the sweep's
    // contact normals carry enough rounding to meet the capsule again along its own slide.
    const vec2 o(-10.8f, -3.7f);
    std::vector<GameObject*> wall{&staticBox("wall", {2 + o.x, 1.25f, o.y}, {4, 2.5f, 0.2f})};
    // The wall's corner is at o + (0, 0.1); going in by the 0.04 margin on both axes gives the
    // centre of its rounding. The 0.49 is the capsule radius of 0.45 plus that margin.
    const vec2 edge = o + vec2(0.04f, 0.06f);
    e.scene().begin();
    for (const float height : {3.0f, 1.1f}) {
        cc->setHeight(height);
        // Where round the edge it touches (90: on the wall's side, 180: on its end).
        for (const float around : {90.0f, 110.0f, 139.0f, 170.0f}) {
            // Both gaps are far smaller than the 0.06 skin, so the capsule starts closer to the
            // wall than it would normally stop.
            for (const float gap : {0.0001f, 0.0005f}) {
                for (const float into : {3.0f, 15.0f}) {
                    SCOPED_TRACE("height " + std::to_string(height) + " at " +
                                 std::to_string(around) + " gap " + std::to_string(gap) + " into " +
                                 std::to_string(into));
                    // Points from the edge out to the capsule: (0, 1) at 90 degrees is straight
                    // off the wall's side.
                    const vec2 n(std::cos(around * kDeg2Rad), std::sin(around * kDeg2Rad));
                    const vec2 at =
                        edge + n * (0.49f + gap) + (around == 90 ? vec2(1, 0) : vec2(0));
                    player->transform().setPosition({at.x, 0.05f, at.y});
                    walk({0, 0, 0}, 5);
                    // Along the edge towards the wall's end, and a little into it.
                    const vec2 along =
                        vec2(-n.y, n.x) * std::cos(into * kDeg2Rad) - n * std::sin(into * kDeg2Rad);
                    // Taken after the settling frames, so that only the slide is measured.
                    const vec3 start = player->transform().position();
                    float closest = 1e9f;
                    for (int i = 0; i < 10; ++i) {
                        walk(vec3(along.x, 0, along.y) * 2.4f, 1);
                        // The closest approach over the frames is kept, since a capsule that dips
                        // into the wall and comes out again would look fine at the end.
                        closest = std::min(closest, clearance(*cc, wall));
                    }
                    const vec3 moved = player->transform().position() - start;
                    EXPECT_GT(glm::length(vec2(moved.x, moved.z)), 0.3f) << "of 0.4";
                    EXPECT_GE(closest, -1e-3f) << "got into the wall";
                }
            }
        }
    }
}

// Steered at a point every frame, as the walkthrough walks: round a wall's end to a point
// behind it and past a turned post the capsule gets there, never into the boxes; sliding
// along a wall into a corner it stops, still out of both walls.
TEST_F(PlayerController, WalksRoundEdgesAndStopsInCorners) {
    struct Case {
        const char* what;
        std::vector<std::pair<vec3, vec3>> boxes;  // centre, size
        float turn;                                // the last box's yaw
        vec2 from, to;
        bool reaches;  // gets level with `to`
    };
    // The first straight line would cut through the wall. In the second the post's turned corner
    // reaches down to z = 0.29, within the capsule's radius of the way. In the third the target
    // lies behind the second wall, so the capsule must end in the corner.
    const Case cases[] = {
        {"round a wall's end", {{{-3, 1.5f, 0}, {6, 3, 0.2f}}}, 0, {-3, 1}, {1.5f, -1}, true},
        {"past a turned post", {{{0, 1.5f, 1}, {1, 3, 1}}}, 45, {-4, 0}, {4, -0.1f}, true},
        {"along a wall into a corner",
         {{{0, 1.5f, 1}, {8, 3, 0.2f}}, {{3, 1.5f, 0}, {0.2f, 3, 6}}},
         0,
         {-3, 0},
         {5, 0.8f},
         false},
    };
    for (const float height : {3.0f, 1.1f}) {
        for (const float dt : {1 / 60.f, 0.05f}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(c.what) + " height " + std::to_string(height) + " dt " +
                             std::to_string(dt));
                std::vector<GameObject*> made;
                for (const auto& [at, size] : c.boxes) made.push_back(&staticBox("box", at, size));
                // Turns only the last box made; the other cases pass a yaw of 0.
                made.back()->transform().setEulerAngles({0, c.turn, 0});
                cc->setHeight(height);
                player->transform().setPosition({c.from.x, 0.05f, c.from.y});
                e.scene().begin();
                walk({0, 0, 0}, 3, dt);
                float closest = 1e9f;
                int frames = 0;
                vec3 settled{0};
                // Six simulated seconds at most, whatever the frame time is.
                for (; frames < int(6 / dt); ++frames) {
                    const vec3 p = player->transform().position();
                    if (c.reaches && p.x > c.to.x - 0.1f) break;
                    // The position at the five-second mark: in the last second the cornered
                    // capsule may move by less than a millimetre.
                    if (frames == int(5 / dt)) settled = p;
                    const vec2 left = c.to - vec2(p.x, p.z);
                    // Aimed anew each frame at a constant 3 m/s. The divisor does not reach zero:
                    // the loop breaks off 0.1 m short in x when the point can be reached, and
                    // otherwise a wall stands before it.
                    walk(vec3(left.x, 0, left.y) * (3 / glm::length(left)), 1, dt);
                    closest = std::min(closest, clearance(*cc, made));
                }
                EXPECT_GE(closest, -1e-3f) << "got into a box";
                const vec3 p = player->transform().position();
                if (c.reaches) {
                    // Straight there takes under 2 s.
                    EXPECT_LT(frames * dt, 3.0f) << "stopped at " << p.x << ", " << p.z;
                } else {
                    EXPECT_LT(glm::length(p - settled), 1e-3f) << "still in the corner";
                    // The end wall's face is at 2.9, so the capsule's centre stops near 2.9 - 0.45
                    // = 2.45; short of 2 it would have stuck on the way.
                    EXPECT_GT(p.x, 2.0f) << "slid along the wall to the corner";
                }
                EXPECT_NEAR(feet(), 0, cc->skinWidth + 0.02f) << "stays on the floor";
                // The boxes overlap the next case's space, so they are switched off before its own
                // are made.
                for (GameObject* o : made) o->setActive(false);
            }
        }
    }
}

}  // namespace
}  // namespace nw
