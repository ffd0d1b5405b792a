// One physics step of a chapter-sized world (300 static boxes, 20 dynamic bodies, 30
// trigger volumes, one character controller that walks every frame, and a key swinging on
// its sack: a kinematic body with a solid and a trigger ball of its own), beside a bare
// Bullet world holding the same bodies. The ratio is what the engine layer costs on top of Bullet:
// following the objects' transforms, the trigger pass and the events.
#include <chrono>
#include <cstdio>
#include <memory>

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include "engine/core/engine.h"
#include "engine/physics/physics.h"

namespace {

using namespace nw;

// Rows of 20, spaced 6 apart: box 1 stands at (-54, 1, -45), box 299 at (54, 1, 39). Both worlds
// count from 1, because the floor is the first of the 300 static boxes.
vec3 staticPos(int i) {
    return {float(i % 20) * 6 - 60, 1, float(i / 20) * 6 - 45};
}
// A 5 by 4 block that lies between the static boxes. The cubes are 0.5 high and start centred at
// 0.5, so they drop 0.25 to the floor during the warm-up steps.
vec3 dynamicPos(int i) {
    return {float(i % 5) * 2 - 4, 0.5f, float(i / 5) * 2 + 2};
}
vec3 triggerPos(int i) {
    return {float(i % 6) * 8 - 20, 1, float(i / 6) * 8 - 20};
}
// The sack hangs from (30, 3, 30) and swings 20 degrees either way; the key hangs 1 below.
constexpr float kSackHeight = 3;
// Takes seconds and returns degrees. At the first step, t = 0.02, it gives 20 * sin(0.04), about
// 0.8. Both worlds call it with their own t, which grows by the same amount each step, so the two
// keys stay in the same pose.
float swing(float t) {
    return 20 * std::sin(t * 2);
}

// Keeps every body awake, so that both worlds do the full work each step.
void keepAwake(btDiscreteDynamicsWorld& w) {
    // Reaches just the objects already in the world, so it has to run after the last body is
    // added.
    for (int i = 0; i < w.getNumCollisionObjects(); ++i) {
        btCollisionObject* o = w.getCollisionObjectArray()[i];
        if (!o->isStaticOrKinematicObject()) o->forceActivationState(DISABLE_DEACTIVATION);
    }
}

// The measured side: the scene is built from engine objects and components, and a step goes
// through the character controller, the transforms and then the physics system. Sizes, places and
// step length must stay equal to those in BareWorld, or the ratio between the two means nothing.
struct GameWorld {
    Engine e{EngineConfig{}};
    PhysicsSystem* physics;
    CharacterController* cc;
    Transform* sack;
    float t = 0;
    GameWorld() {
        e.log().quiet = true;
        installPhysics(e);
        physics = physicsOf(e);
        auto box = [&](vec3 p, vec3 s, bool trigger) -> GameObject& {
            GameObject& o = e.scene().createObject("box");
            o.transform().setPosition(p);
            auto& c = e.registry().create<BoxCollider>(o, "BoxCollider");
            c.size = s;
            c.isTrigger = trigger;
            return o;
        };
        box({0, -0.5f, 0}, {140, 1, 140}, false);
        for (int i = 1; i < 300; ++i) box(staticPos(i), {1, 2, 1}, false);
        for (int i = 0; i < 20; ++i) {
            GameObject& o = box(dynamicPos(i), {0.5f, 0.5f, 0.5f}, false);
            e.registry().create<Rigidbody>(o, "Rigidbody");
        }
        for (int i = 0; i < 30; ++i) box(triggerPos(i), {3, 2, 3}, true);
        GameObject& sackObj = e.scene().createObject("sack");
        sackObj.transform().setPosition({30, kSackHeight, 30});
        sack = &sackObj.transform();
        // The key is a child of the sack, so turning the sack alone in step() swings the key;
        // nothing sets the key's own transform after this.
        GameObject& key = e.scene().createObject("key", sack);
        key.transform().setLocalPosition({0, -1, 0});
        e.registry().create<Rigidbody>(key, "Rigidbody").setKinematic(true);
        e.registry().create<BoxCollider>(key, "BoxCollider").size = {0.2f, 0.2f, 0.2f};
        auto& ball = e.registry().create<SphereCollider>(key, "SphereCollider");
        ball.radius = 0.4f;
        ball.isTrigger = true;
        GameObject& p = e.scene().createObject("player");
        p.setTag("Player");
        p.transform().setPosition({1, 1.1f, -3});
        cc = &e.registry().create<CharacterController>(p, "CharacterController");
        e.scene().begin();
        keepAwake(physics->world());
        // Two simulated seconds of warm-up, so that the falling cubes and the first contacts stay
        // out of the timing. BareWorld runs the same number.
        for (int i = 0; i < 100; ++i) step();
    }
    void step() {
        t += 0.02f;
        // 0.07 per 0.02 s step is 3.5 units a second. The heading turns by one radian a second, so
        // the unobstructed path is a circle of radius 3.5.
        cc->move(vec3(std::sin(t), 0, std::cos(t)) * 0.07f + vec3(0, -0.01f, 0));
        sack->setLocalEulerAngles({0, 0, swing(t)});
        // Comes last, so that this step works with the sack's new angle.
        physics->fixedStep(0.02f);
    }
};

// The same bodies made straight from Bullet classes. The member order matters: the world keeps
// pointers to the four objects declared above it, and members are destroyed in reverse, so the
// bodies go first, then their shapes, then the world and at last what it was built on.
struct BareWorld {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    btCollisionObject* capsule = nullptr;
    btRigidBody* key = nullptr;
    btCollisionObject* keyBall = nullptr;
    float t = 0;
    BareWorld() {
        // Takes half extents, where the engine's colliders take full sizes: {0.25, 0.25, 0.25}
        // here matches a size of 0.5 there. A mass of 0 makes the body static and leaves its
        // inertia at zero.
        auto add = [&](vec3 p, vec3 half, float mass, int flags) {
            shapes.push_back(std::make_unique<btBoxShape>(btVector3(half.x, half.y, half.z)));
            btVector3 inertia(0, 0, 0);
            if (mass > 0) shapes.back()->calculateLocalInertia(mass, inertia);
            btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shapes.back().get(),
                                                          inertia);
            // There is no motion state, so the pose is written to the body directly, before it
            // joins the world and its bounds enter the broadphase.
            auto body = std::make_unique<btRigidBody>(info);
            body->setWorldTransform(
                btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
            // Added to the flags already there, because Bullet has marked a body of zero mass as
            // static and that mark must survive. This precedes addRigidBody, which chooses the
            // collision filter from these flags.
            body->setCollisionFlags(body->getCollisionFlags() | flags);
            world.addRigidBody(body.get());
            objects.push_back(std::move(body));
        };
        add({0, -0.5f, 0}, {70, 0.5f, 70}, 0, 0);
        for (int i = 1; i < 300; ++i) add(staticPos(i), {0.5f, 1, 0.5f}, 0, 0);
        for (int i = 0; i < 20; ++i) add(dynamicPos(i), {0.25f, 0.25f, 0.25f}, 1, 0);
        for (int i = 0; i < 30; ++i)
            add(triggerPos(i), {1.5f, 1, 1.5f}, 0, btCollisionObject::CF_NO_CONTACT_RESPONSE);
        add({30, kSackHeight - 1, 30}, {0.1f, 0.1f, 0.1f}, 0,
            btCollisionObject::CF_KINEMATIC_OBJECT);
        // Has to be read right after add(), while the key is still the last entry. The vector owns
        // the body; this is just a view of it.
        key = static_cast<btRigidBody*>(objects.back().get());
        // keepAwake passes over kinematic objects, so the key needs its own call.
        key->setActivationState(DISABLE_DEACTIVATION);
        shapes.push_back(std::make_unique<btSphereShape>(0.4f));
        auto ball = std::make_unique<btCollisionObject>();
        ball->setCollisionShape(shapes.back().get());
        ball->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT |
                                btCollisionObject::CF_NO_CONTACT_RESPONSE);
        world.addCollisionObject(ball.get(), btBroadphaseProxy::KinematicFilter,
                                 btBroadphaseProxy::AllFilter);
        keyBall = ball.get();
        // The ball of radius 0.4 encloses the small key box at the same pose, so the pair would
        // overlap in every step. Each object keeps its own ignore list, hence the call in both
        // directions.
        keyBall->setIgnoreCollisionCheck(key, true);  // as a careful Bullet user would
        key->setIgnoreCollisionCheck(keyBall, true);
        objects.push_back(std::move(ball));
        // Bullet's capsule height runs between the centres of the end spheres, so the full height
        // is 1 + 2 * 0.5 = 2. Centred at 1.1, it starts 0.1 above the floor.
        shapes.push_back(std::make_unique<btCapsuleShape>(0.5f, 1.0f));
        auto cap = std::make_unique<btCollisionObject>();
        cap->setCollisionShape(shapes.back().get());
        cap->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT);
        cap->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(1, 1.1f, -3)));
        world.addCollisionObject(cap.get(), btBroadphaseProxy::KinematicFilter,
                                 btBroadphaseProxy::AllFilter);
        capsule = cap.get();
        objects.push_back(std::move(cap));
        keepAwake(world);
        for (int i = 0; i < 100; ++i) step();
    }
    ~BareWorld() {
        // The objects are destroyed before the world, whose own destructor still walks its object
        // list, so they have to leave it while they are alive.
        for (auto& o : objects) world.removeCollisionObject(o.get());
    }
    void step() {
        t += 0.02f;
        btTransform tr = capsule->getWorldTransform();
        // The capsule is simply placed along the circle, with no sweep against obstacles and no
        // downward part.
        tr.setOrigin(tr.getOrigin() + btVector3(std::sin(t), 0, std::cos(t)) * 0.07f);
        capsule->setWorldTransform(tr);
        // Rebuilds by hand what the parent transform does in GameWorld: the offset (0, -1, 0) is
        // turned about the sack's point. At 20 degrees it becomes about (0.34, -0.94, 0), which
        // puts the key at (30.34, 2.06, 30).
        const btQuaternion turn(btVector3(0, 0, 1), swing(t) * SIMD_RADS_PER_DEG);
        const btTransform pose(
            turn, btVector3(30, kSackHeight, 30) + quatRotate(turn, btVector3(0, -1, 0)));
        key->setWorldTransform(pose);
        // Bullet derives a kinematic body's velocity from the gap between this transform and the
        // current one. Setting both alike leaves it at zero.
        key->setInterpolationWorldTransform(pose);
        keyBall->setWorldTransform(pose);
        // With 0 substeps allowed, Bullet takes exactly one step of the given length instead of
        // gathering time for fixed ones.
        world.stepSimulation(0.02f, 0, 0.02f);
    }
};

void BM_PhysicsStep(benchmark::State& state) {
    GameWorld w;
    for (auto _ : state) w.step();
}
BENCHMARK(BM_PhysicsStep)->Unit(benchmark::kMicrosecond);

void BM_BareBulletStep(benchmark::State& state) {
    BareWorld w;
    for (auto _ : state) w.step();
}
BENCHMARK(BM_BareBulletStep)->Unit(benchmark::kMicrosecond);

// Both side by side in one run; counters give each step's time and their ratio.
void BM_StepRatio(benchmark::State& state) {
    GameWorld g;
    BareWorld b;
    using clock = std::chrono::steady_clock;
    double ours = 0, bare = 0;
    std::int64_t n = 0;
    // The worlds take turns within an iteration, so both meet much the same machine conditions and
    // stay at the same simulated time. The benchmark's own reported time is the sum of the two.
    for (auto _ : state) {
        auto t0 = clock::now();
        g.step();
        auto t1 = clock::now();
        b.step();
        auto t2 = clock::now();
        ours += std::chrono::duration<double, std::micro>(t1 - t0).count();
        bare += std::chrono::duration<double, std::micro>(t2 - t1).count();
        ++n;
    }
    state.counters["engine_us"] = ours / double(n);
    state.counters["bullet_us"] = bare / double(n);
    // A ratio of totals, not a mean of the ratios per step, so one odd step has little weight.
    state.counters["ratio"] = ours / bare;
}
BENCHMARK(BM_StepRatio)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
