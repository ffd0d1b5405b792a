/*
 * Keeps a Bullet world in step with the scene's colliders and bodies, and turns what Bullet finds
 * into trigger and collision hooks. Solid colliders on a body become parts of that body's compound
 * shape; static colliders, triggers and character controllers get a collision object of their own.
 * fixedStep() pushes changed transforms into Bullet, steps it, writes body poses back, then
 * compares sorted pair lists with those of the step before to find what began and ended. Hooks run
 * last, when the lists are complete. Step stamps on colliders and bodies tell which pairs need a
 * new overlap test.
 */
#include "engine/physics/physics_system.h"

#include <algorithm>
#include <cmath>

#include <btBulletDynamicsCommon.h>
#include <glm/gtc/epsilon.hpp>

#include "engine/core/engine.h"
#include "engine/physics/bullet_util.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/colliders.h"
#include "engine/physics/overlap.h"
#include "engine/physics/rigidbody.h"

namespace nw {

using namespace phys;

// Members are destroyed in reverse order: the world before what it uses.
namespace {
// Bullet's pools of contact manifolds and pair algorithms default to 4096 entries each, about
// 4 MB held from the start. Our scenes keep far fewer pairs in contact; a pool that runs out
// takes more from the heap, so these sizes bound only what is held up front.
btDefaultCollisionConstructionInfo poolSizes() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 256;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
    return info;
}
}  // namespace

// The order of the members matters: world is built from pointers to the four before it, and
// dispatcher from config, so each has to exist before its user.
struct PhysicsSystem::World {
    btDefaultCollisionConfiguration config{poolSizes()};
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    World() {
        // Static geometry keeps its bounds until we move it ourselves.
        world.setForceUpdateAllAabbs(false);
    }
};

// A moved solid's broadphase box.
struct PhysicsSystem::MovedBox {
    btVector3 lo, hi;
    // Kept so that findOverlaps() can hand the candidate to TriggerQuery::process() just as the
    // broadphase would.
    const btBroadphaseProxy* proxy;
};

namespace {

// An object that is null or not in the world counts as kGroupNone, so callers need no separate
// check for either.
int groupOf(const btCollisionObject* o) {
    const btBroadphaseProxy* p = o ? o->getBroadphaseHandle() : nullptr;
    return p ? p->m_collisionFilterGroup : kGroupNone;
}

// Exact on purpose: the smallest change counts as a move. A matrix with NaN in it equals nothing,
// itself included, so it gets past this shortcut and reaches the finite() check behind it.
bool mat4Equal(const glm::mat4& a, const glm::mat4& b) {
    for (int i = 0; i < 4; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

void sendTrigger(GameObject& obj, Collider& other, bool enter) {
    // Index loop: a hook may add components to its own object.
    for (std::size_t i = 0; i < obj.components().size(); ++i) {
        Component* k = obj.components()[i].get();
        // Asked anew for each component, because a hook that ran earlier in this loop may have
        // switched a later one off.
        if (!(k->hooks() & kHookTrigger) || !k->isActiveAndEnabled()) continue;
        if (enter)
            k->onTriggerEnter(other);
        else
            k->onTriggerExit(other);
    }
}

void sendCollision(GameObject& obj, const Collision& c) {
    // The size is read again each round, as in sendTrigger(), since hooks may add components here
    // too.
    for (std::size_t i = 0; i < obj.components().size(); ++i) {
        Component* k = obj.components()[i].get();
        if ((k->hooks() & kHookCollision) && k->isActiveAndEnabled()) k->onCollisionEnter(c);
    }
}

}  // namespace

namespace {

// Gathers what overlaps one trigger: a yes-or-no test on each candidate the broadphase
// finds. Candidates that cannot pair (the trigger's own object and body, unmoved pairs,
// objects that take part in nothing) are dropped before any shape is tested.
struct TriggerQuery : btBroadphaseAabbCallback {
    const PhysicsSystem* sys;
    Collider* trigger;
    const btCollisionObject* self;
    const btCollisionObject* ownBody;  // the trigger's body, or null
    std::vector<Collider*>* out;
    std::vector<int>* parts;
    bool selfMoved = true;
    bool process(const btBroadphaseProxy* proxy) override {
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (proxy->m_collisionFilterGroup == kGroupNone || o == self || o == ownBody) return true;
        if (o->getUserIndex() == kKindCollider &&
            &static_cast<const Collider*>(o->getUserPointer())->gameObject() ==
                &trigger->gameObject())
            return true;
        // A pair in which neither side moved keeps its state in overlaps_ and is left out of
        // retested_, so it is left out here as well; that keeps the two lists comparable.
        // checkCollideWith() is what honours ignored pairs.
        if (!(selfMoved || sys->moved(o)) || !self->checkCollideWith(o)) return true;
        parts->clear();
        // The cast relies on buildShape() asking for a convex shape when the collider is a
        // trigger.
        overlappingParts(*static_cast<const btConvexShape*>(self->getCollisionShape()),
                         self->getWorldTransform(), *o->getCollisionShape(), o->getWorldTransform(),
                         *parts);
        // A part of -1 stands for the whole object, any other number for a child of its compound
        // shape.
        for (int part : *parts) {
            const btCollisionShape* shape =
                part < 0 ? o->getCollisionShape()
                         : static_cast<const btCompoundShape*>(o->getCollisionShape())
                               ->getChildShape(part);
            // buildShape() marks the shape it makes with its collider. A piece inside that shape
            // may carry no mark, and then colliderOf() finds the collider through the object.
            Collider* c = shape->getUserPointer() ? static_cast<Collider*>(shape->getUserPointer())
                                                  : sys->colliderOf(o, part);
            // One collider can be pushed several times when several of its parts are hit;
            // findOverlaps() removes the repeats.
            if (c) out->push_back(c);
        }
        return true;
    }
};

struct RayQuery : btCollisionWorld::ClosestRayResultCallback {
    const PhysicsSystem* sys;
    Collider* collider = nullptr;
    RayQuery(const btVector3& a, const btVector3& b) : ClosestRayResultCallback(a, b) {}
    // Replaces Bullet's group and mask test: a ray passes triggers and switched-off objects and
    // may hit the rest.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const int g = proxy->m_collisionFilterGroup;
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return g != kGroupNone && g != kGroupTrigger &&
               !(o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        // A ray that starts inside a shape does not hit it.
        if (r.m_hitFraction <= 1e-6f) return m_closestHitFraction;
        // A hit that is no closer changes nothing, so collider and the point and normal stored by
        // the base class come from the same result.
        if (r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
        // For a compound Bullet puts the child's index into m_triangleIndex. For a triangle mesh
        // it is a triangle number, which does no harm: a concave mesh has an object of its own,
        // and colliderOf() does not look at the index there.
        const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        collider = sys->colliderOf(r.m_collisionObject, child);
        return ClosestRayResultCallback::addSingleResult(r, normalInWorld);
    }
};

// Bullet's line colour is dropped in favour of `color`, which debugLines() sets before it draws
// each object. Contact points, texts and warnings are swallowed.
struct LineCollector : btIDebugDraw {
    std::vector<DebugLine>* out;
    Color color;
    int mode = DBG_DrawWireframe;
    void drawLine(const btVector3& a, const btVector3& b, const btVector3&) override {
        out->push_back({glmv(a), glmv(b), color});
    }
    void drawContactPoint(const btVector3&, const btVector3&, btScalar, int,
                          const btVector3&) override {}
    void reportErrorWarning(const char*) override {}
    void draw3dText(const btVector3&, const char*) override {}
    void setDebugMode(int m) override { mode = m; }
    int getDebugMode() const override { return mode; }
};

}  // namespace

PhysicsSystem::PhysicsSystem(Engine& engine) : engine_(&engine), world_(std::make_unique<World>()) {
    // Bullet gets the default gravity here, so the world is usable before a scene has been loaded;
    // sceneLoaded() sets it again. The reserves below keep ordinary steps from allocating, and the
    // lists still grow when a scene needs more.
    world_->world.setGravity(bt(gravity_));
    overlaps_.reserve(256);
    scratch_.reserve(256);
    contacts_.reserve(256);
    contactScratch_.reserve(256);
    began_.reserve(64);
    parted_.reserve(64);
    parts_.reserve(16);
    movedSolids_.reserve(256);
    merged_.reserve(256);
    retested_.reserve(64);
    movedBoxes_.reserve(256);
    found_pairs_.reserve(64);
    triggers_.reserve(64);
}

// Colliders go before bodies: taking a solid off its body rebuilds that body, which must still be
// there. Both calls shorten the list they are driven by, so the loops end.
PhysicsSystem::~PhysicsSystem() {
    // Components normally leave with the scene; any still registered let go of the world.
    while (!colliders_.empty()) removeCollider(*colliders_.back());
    while (!bodies_.empty()) removeBody(*bodies_.back());
}

btDiscreteDynamicsWorld& PhysicsSystem::world() const {
    return world_->world;
}

PhysicsSystem* physicsOf(Engine& engine) {
    return engine.system<PhysicsSystem>();
}

void PhysicsSystem::warn(const GameObject& obj, const std::string& what) const {
    // The key holds the object's name and the message, so a bad value met again at each step is
    // logged once, while a different complaint about the same object still comes through.
    engine_->log().warnOnce("physics/" + obj.name() + "/" + what,
                            "physics: \"" + obj.name() + "\": " + what);
}

void PhysicsSystem::sceneLoaded(Scene& scene) {
    vec3 g(0, -9.81f, 0);
    const auto& s = scene.settings();
    if (s.contains("physics") && s["physics"].contains("gravity")) {
        const auto& j = s["physics"]["gravity"];
        bool ok = j.is_array() && j.size() == 3;
        for (std::size_t i = 0; ok && i < 3; ++i) {
            ok = j[i].is_number() && std::isfinite(j[i].get<double>());
            if (ok) g[int(i)] = j[i].get<float>();
        }
        if (!ok)
            engine_->log().warn("physics: scene \"" + scene.name() +
                                "\": gravity must be three numbers; using [0, -9.81, 0]");
    }
    setGravity(g);
    // The lists hold pointers to colliders, so pairs from before must not be compared with the new
    // scene's.
    overlaps_.clear();
    contacts_.clear();
    parted_.clear();
}

void PhysicsSystem::sceneUnloading(Scene&) {
    // Overlaps still open at this point end without onTriggerExit.
    overlaps_.clear();
    contacts_.clear();
    parted_.clear();
}

void PhysicsSystem::setGravity(vec3 g) {
    // A gravity with NaN or infinity in it is ignored and the old one stays.
    if (!isFinite(g)) return;
    gravity_ = g;
    world_->world.setGravity(bt(g));
    // Bullet keeps gravity per body, so each body that uses it is told. This also reaches bodies
    // that are not in the world at the moment.
    for (Rigidbody* b : bodies_)
        if (b->body_ && b->useGravity_) b->body_->setGravity(bt(g));
}

// --- Registration ----------------------------------------------------------------------

std::uint64_t& PhysicsSystem::c_movedStep(Collider& c) {
    return c.movedStep_;
}
std::uint64_t& PhysicsSystem::b_movedStep(Rigidbody& b) {
    return b.movedStep_;
}

bool PhysicsSystem::moved(const btCollisionObject* obj) const {
    // Null counts as unmoved, but an object that is neither a collider nor a body counts as moved,
    // so that its pairs get tested rather than skipped.
    if (!obj) return false;
    if (obj->getUserIndex() == kKindCollider)
        return static_cast<const Collider*>(obj->getUserPointer())->movedStep_ >= step_;
    if (obj->getUserIndex() == kKindBody)
        return static_cast<const Rigidbody*>(obj->getUserPointer())->movedStep_ >= step_;
    return true;
}

// Tells whether one side of a stored pair moved in this step. A collider with its own object
// answers by its own stamp; a solid on a body answers by the body's stamp, because it is the
// body's object that moves.
bool PhysicsSystem::sideMoved(const Collider& c) const {
    // moved(objectOf(c)) without the look through Bullet's user pointers.
    if (standalone(c, c.body_)) return c.object_ && c.movedStep_ >= step_;
    return c.body_->body_ && c.body_->movedStep_ >= step_;
}

// Whether the collider needs a Bullet object of its own rather than a place in the body's
// compound. A trigger on a body does, as a part of the compound would block things. The body is a
// parameter so that callers can ask about a body other than the current owner, as addBody() does
// before handing over.
bool PhysicsSystem::standalone(const Collider& c, const Rigidbody* body) {
    return !body || c.isTrigger || c.controller_;
}

Rigidbody* PhysicsSystem::findBody(const Collider& c) const {
    if (c.controller_) return nullptr;
    // The search starts at the collider's own object and climbs, so the nearest body wins: with
    // bodies on both a parent and a grandparent, the parent's owns the collider. Bodies not
    // registered here are passed over, which lets removeBody() find the next one up.
    for (const Transform* t = &c.transform(); t; t = t->parent())
        for (const auto& k : t->gameObject().components())
            if (auto* b = dynamic_cast<Rigidbody*>(k.get()); b && b->system_ == this) return b;
    return nullptr;
}

btCollisionObject* PhysicsSystem::objectOf(const Collider& c) const {
    // The result can be null: a collider whose position or shape was unusable has no object yet.
    if (standalone(c, c.body_)) return c.object_.get();
    return c.body_ ? c.body_->body_.get() : nullptr;
}

Collider* PhysicsSystem::colliderOf(const btCollisionObject* obj, int childIndex) const {
    if (!obj) return nullptr;
    if (obj->getUserIndex() == kKindCollider) return static_cast<Collider*>(obj->getUserPointer());
    if (obj->getUserIndex() == kKindBody) {
        const auto* b = static_cast<const Rigidbody*>(obj->getUserPointer());
        // childIndex is a place in the compound, and solids_ runs parallel to it: with solids {A,
        // B}, index 1 is B. A body with one solid may use that shape directly, so there any index
        // leads to that solid. With several solids and no index the answer is null.
        if (childIndex >= 0 && std::size_t(childIndex) < b->solids_.size())
            return b->solids_[std::size_t(childIndex)];
        return b->solids_.size() == 1 ? b->solids_[0] : nullptr;
    }
    return nullptr;
}

// Makes sure the collider has a shape that fits its fields and this scale. The result says whether
// there is a shape to use, so it is also true when a build failed but an earlier shape remains.
bool PhysicsSystem::buildShape(Collider& c, vec3 scale) {
    // The tolerance on the scale absorbs rounding from taking matrices apart; an exact test would
    // rebuild shapes that only turned.
    if (c.shape_ && !c.shapeDirty_ && !c.paramsChanged() &&
        glm::all(glm::epsilonEqual(scale, c.builtScale_, 1e-5f)))
        return true;
    std::string err;
    // Triggers and solids on a body need a convex shape. A MeshCollider then gives its hull; on
    // static ground it may stay concave.
    const bool convex = c.isTrigger || (c.body_ && !c.controller_);
    auto shape = isFinite(scale) ? c.makeShape(scale, convex, err) : nullptr;
    if (!isFinite(scale)) err = "scale is not finite";
    // Recorded before the result is looked at: when a build fails but an old shape remains, the
    // same bad values then pass the check at the top instead of being built and refused again at
    // each step.
    c.shapeDirty_ = false;
    c.builtScale_ = scale;
    c.paramsBuilt();
    if (!shape) {
        warn(c.gameObject(), err + (c.shape_ ? "; the collider keeps its last usable shape"
                                             : "; the collider takes part in nothing"));
        c.shapeFailed_ = true;
        // Keep the old shape if there is one: an object in use may still point at it.
        return c.shape_ != nullptr;
    }
    c.shapeFailed_ = false;
    // TriggerQuery reads this pointer to get from a shape to its collider.
    shape->setUserPointer(&c);
    // The object (or compound) takes the new shape before the old one goes.
    if (c.object_) c.object_->setCollisionShape(shape.get());
    c.shape_ = std::move(shape);
    return true;
}

void PhysicsSystem::addCollider(Collider& c) {
    // A second call for a registered collider does nothing.
    if (c.system_) return;
    c.system_ = this;
    c.transform_ = &c.transform();
    // Each registration gets a new id, so a collider switched off and on again is told apart from
    // its earlier self when events are delivered. The ids also fix the order within a pair and the
    // order of events.
    c.id_ = nextId_++;
    c.shapeDirty_ = true;
    c.lastParent_ = c.transform().parent();
    c.builtTrigger_ = c.isTrigger;
    colliders_.push_back(&c);
    c.body_ = findBody(c);
    attach(c);
}

void PhysicsSystem::attach(Collider& c) {
    // A collider with its own object is placed alone; a solid on a body means rebuilding the whole
    // body, as its compound, inertia and sweep sphere depend on all its solids.
    if (standalone(c, c.body_))
        placeStandalone(c);
    else
        rebuildBody(*c.body_);
}

// Takes the collider out of Bullet, either by dropping its own object or by rebuilding its body
// without it. The shape and body_ are kept, so the caller decides who owns it next and then calls
// attach().
void PhysicsSystem::detach(Collider& c) {
    if (c.object_) {
        if (c.object_->getBroadphaseHandle()) {
            // Read before the removal, since groupOf() reports kGroupNone afterwards. Bodies
            // asleep on a removed floor would otherwise hang in the air, so they are woken.
            const bool solidStatic = groupOf(c.object_.get()) == kGroupStatic;
            world_->world.removeCollisionObject(c.object_.get());
            if (solidStatic) wakeBodies();
        }
        c.object_.reset();
    }
    if (c.body_ && !standalone(c, c.body_)) {
        Rigidbody* b = c.body_;
        c.body_ = nullptr;  // so that the rebuild leaves it out
        rebuildBody(*b);
        // Put back because callers still compare with or replace the old owner.
        c.body_ = b;
    }
}

void PhysicsSystem::removeCollider(Collider& c) {
    if (c.system_ != this) return;
    // First of all, while the id and pointers in the lists still stand for a registered collider.
    dropPairsOf(c);
    // Ignored pairs do not outlive the registration. They are dropped before detach(), while
    // objectOf() can still find the collider's object.
    for (auto it = ignored_.begin(); it != ignored_.end();) {
        if (it->first == &c || it->second == &c) {
            Collider* other = it->first == &c ? it->second : it->first;
            btCollisionObject* mine = objectOf(c);
            if (btCollisionObject* o = objectOf(*other); o && mine)
                o->setIgnoreCollisionCheck(mine, false);
            it = ignored_.erase(it);
        } else {
            ++it;
        }
    }
    detach(c);
    colliders_.erase(std::remove(colliders_.begin(), colliders_.end(), &c), colliders_.end());
    c.system_ = nullptr;
    c.body_ = nullptr;
    // triangles_ goes after shape_, because a concave mesh shape reads its vertices from there.
    c.shape_.reset();
    c.triangles_.reset();
}

// Creates the collider's own object or refreshes it in full, group and broadphase entry included.
// It serves the first placing and changes of the body's settings; plain movement takes the cheaper
// way through syncStandalone().
void PhysicsSystem::placeStandalone(Collider& c) {
    const glm::mat4 m = c.transform().localToWorld();
    if (!finite(m)) {
        warn(c.gameObject(), "position is not finite; the collider waits for a usable one");
        // No usable pose equals an all-zero matrix, and the version is set to its starting mark,
        // so the collider keeps counting as possibly moved and each step tries again.
        c.lastWorld_ = glm::mat4(0.0f);
        c.lastVersion_ = ~0ull;
        return;
    }
    // Without a shape no object is made, and syncStandalone() comes back here at the next step.
    if (!buildShape(c, decompose(m).scale)) return;
    if (!c.object_) c.object_ = std::make_unique<btCollisionObject>();
    btCollisionObject& o = *c.object_;
    o.setCollisionShape(c.shape_.get());
    o.setUserPointer(&c);
    o.setUserIndex(kKindCollider);
    o.setContactProcessingThreshold(c.contactOffset);
    int group = kGroupStatic;
    if (c.controller_) {
        // A character controller is moved by code, so it is kinematic, and it must not fall asleep
        // while it stands still.
        o.setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT);
        o.setActivationState(DISABLE_DEACTIVATION);
        group = kGroupKinematic;
    } else if (c.isTrigger) {
        // Without contact response nothing is pushed by a trigger. Its overlaps come from
        // findOverlaps(), not from Bullet's contacts.
        o.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                            btCollisionObject::CF_NO_CONTACT_RESPONSE);
        o.setActivationState(ISLAND_SLEEPING);
        group = kGroupTrigger;
    } else {
        o.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
        o.setActivationState(ISLAND_SLEEPING);
    }
    // A trigger on a body that does not detect collisions stays in the world, but in the group
    // that takes part in nothing.
    if (c.body_ && !c.body_->detectCollisions_) group = kGroupNone;
    // The scale is already built into the shape, so position and rotation are all that goes into
    // Bullet's transform.
    o.setWorldTransform(toBt(decompose(c.shapeFrame(m))));
    c.lastWorld_ = m;
    c.lastVersion_ = c.transform().version();
    markMoved(c);
    // Bullet takes the group and mask when an object is added, so a change of group needs a
    // removal and a new entry. This also drops cached pairs.
    if (o.getBroadphaseHandle()) world_->world.removeCollisionObject(&o);
    world_->world.addCollisionObject(&o, group, maskOf(group));
    if (group == kGroupStatic) wakeBodies();
    // After the adding, because the object or its broadphase entry may be new and know nothing of
    // ignored pairs.
    applyIgnores(c);
}

void PhysicsSystem::syncCollider(Collider& c) {
    if (c.system_ != this) return;
    // Pushes the collider's state at once instead of at the next step; `true` skips the checks for
    // an unchanged pose.
    if (standalone(c, c.body_))
        syncStandalone(c, true);
    else
        rebuildBody(*c.body_);
}

// --- Bodies ----------------------------------------------------------------------------

void PhysicsSystem::addBody(Rigidbody& b) {
    if (b.system_) return;
    b.system_ = this;
    bodies_.push_back(&b);
    b.compound_ = std::make_unique<btCompoundShape>();
    // No motion state is given: poses go in through syncBefore() and come out through writeBack().
    // The empty compound is a start, which rebuildBody() replaces.
    btRigidBody::btRigidBodyConstructionInfo info(b.mass_, nullptr, b.compound_.get());
    b.body_ = std::make_unique<btRigidBody>(info);
    b.body_->setUserPointer(&b);
    b.body_->setUserIndex(kKindBody);
    // Colliders already registered below this body now belong to it.
    for (Collider* c : colliders_) {
        if (!c->transform().isChildOf(b.transform())) continue;
        // A collider with a closer body below this one keeps its owner. For the rest the old place
        // is given up before body_ changes, since detach() goes by the old owner.
        Rigidbody* owner = findBody(*c);
        if (owner == c->body_) continue;
        detach(*c);
        c->body_ = owner;
        if (standalone(*c, owner))
            attach(*c);
        else if (owner != &b)
            rebuildBody(*owner);
    }
    rebuildBody(b);
    // Comes after rebuildBody(), when mass and activation are set. A kinematic body is moved by
    // code, so for it the stored velocity is dropped.
    if (!b.kinematic_ && glm::length(b.pendingVelocity_) > 0) {
        b.body_->setLinearVelocity(bt(b.pendingVelocity_));
        b.body_->activate(true);
    }
    b.pendingVelocity_ = vec3(0);
}

void PhysicsSystem::removeBody(Rigidbody& b) {
    if (b.system_ != this) return;
    removeBodyFromWorld(b);
    bodies_.erase(std::remove(bodies_.begin(), bodies_.end(), &b), bodies_.end());
    // Cleared before the loop, so that findBody() passes this body over and finds the next one up.
    b.system_ = nullptr;
    // Its colliders go to the next body up, or become static.
    for (Collider* c : colliders_) {
        if (c->body_ != &b) continue;
        dropPairsOf(*c);
        // Asked while the collider still counts as this body's; after the change of owner the
        // answer could differ.
        const bool wasSolid = !standalone(*c, &b);
        if (c->object_ && c->object_->getBroadphaseHandle())
            world_->world.removeCollisionObject(c->object_.get());
        c->body_ = findBody(*c);
        if (wasSolid) c->shapeDirty_ = true;  // it was built convex for the body
        attach(*c);
    }
    // The Bullet body and its compound go last, once the colliders have a new place.
    b.solids_.clear();
    b.body_.reset();
    b.compound_.reset();
}

void PhysicsSystem::removeBodyFromWorld(Rigidbody& b) {
    // The flag makes a second call harmless, and rebuildBody() can call this for a body that was
    // not added yet.
    if (b.inWorld_) world_->world.removeRigidBody(b.body_.get());
    b.inWorld_ = false;
}

void PhysicsSystem::addBodyToWorld(Rigidbody& b) {
    int group = b.kinematic_ ? kGroupKinematic : kGroupDynamic;
    // Such a body still goes into the world and is stepped, so it falls and drifts, but it
    // collides with nothing.
    if (!b.detectCollisions_) group = kGroupNone;
    world_->world.addRigidBody(b.body_.get(), group, maskOf(group));
    b.group_ = group;
    b.inWorld_ = true;
}

// Builds the Bullet side of a body anew from its settings and its solid colliders. The body is out
// of the world meanwhile, because group, mask and cached pairs belong to its entry there, and it
// goes back in at the end. Changes to its scale, solids or settings come through here; plain
// movement does not.
void PhysicsSystem::rebuildBody(Rigidbody& b) {
    if (!b.body_) return;
    removeBodyFromWorld(b);
    const glm::mat4 m = b.transform().localToWorld();
    if (!finite(m)) {
        warn(b.gameObject(), "position is not finite; the body waits for a usable one");
        return;
    }
    if (!std::isfinite(b.mass_) || b.mass_ <= 0) {
        warn(b.gameObject(), "mass must be a positive number; using 1");
        b.mass_ = 1;
    }
    const Pose pose = decompose(m);
    const btTransform bodyFrame = toBt(pose);
    // Children are placed relative to the body: with the body at x = 5 and a collider at x = 7,
    // both unrotated, the child sits at x = 2.
    const btTransform toBody = bodyFrame.inverse();
    b.lastWorld_ = m;
    b.lastVersion_ = b.transform().version();
    b.builtScale_ = pose.scale;

    auto compound = std::make_unique<btCompoundShape>();
    // solids_ and the compound's children grow together, so child i belongs to solids_[i];
    // colliderOf() depends on that. A collider with an unusable pose or shape is left out of both.
    b.solids_.clear();
    for (Collider* c : colliders_) {
        if (c->body_ != &b || standalone(*c, &b)) continue;
        const glm::mat4 cm = c->transform().localToWorld();
        if (!finite(cm) || !buildShape(*c, decompose(cm).scale)) continue;
        compound->addChildShape(toBody * toBt(decompose(c->shapeFrame(cm))), c->shape_.get());
        b.solids_.push_back(c);
    }
    btRigidBody& body = *b.body_;
    // Bullet takes a mass of 0 as a body that forces cannot move.
    const btScalar mass = b.kinematic_ ? 0 : b.mass_;
    btVector3 inertia(0, 0, 0);
    if (!b.kinematic_) {
        // A body without solids gets a made-up inertia, as zero would stop Bullet from turning it
        // at all. A mass of 10 gives 1 about each axis.
        if (compound->getNumChildShapes() > 0)
            compound->calculateLocalInertia(mass, inertia);
        else
            inertia = btVector3(1, 1, 1) * (0.1f * mass);
    }
    // The body must point at the new compound before the next line destroys the old one.
    body.setCollisionShape(compound.get());
    b.compound_ = std::move(compound);
    body.setMassProps(mass, inertia);
    body.updateInertiaTensor();
    body.setWorldTransform(bodyFrame);
    // Set together with the pose, so that Bullet does not take the rebuild for a movement between
    // two poses and work out a velocity from it.
    body.setInterpolationWorldTransform(bodyFrame);
    if (b.kinematic_) {
        body.setCollisionFlags(body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        body.setLinearVelocity(btVector3(0, 0, 0));
        body.setAngularVelocity(btVector3(0, 0, 0));
        body.forceActivationState(DISABLE_DEACTIVATION);
    } else {
        if (body.isKinematicObject()) {
            // Released from code's hold: it starts at rest, whatever it was moved like.
            body.setLinearVelocity(btVector3(0, 0, 0));
            body.setAngularVelocity(btVector3(0, 0, 0));
        }
        body.setCollisionFlags(body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        // The forced call is needed because setActivationState() does not leave
        // DISABLE_DEACTIVATION, which a body that was kinematic still has.
        body.forceActivationState(ACTIVE_TAG);
        body.activate(true);
    }
    if (b.useGravity_) {
        body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(bt(gravity_));
    } else {
        // Without this flag Bullet would give the body the world's gravity again when it is added.
        body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(btVector3(0, 0, 0));
    }
    // Drag as a fraction of speed lost per second.
    body.setDamping(b.drag_ / (1 + b.drag_), b.angularDrag_ / (1 + b.angularDrag_));
    // Continuous detection sweeps the body's inscribed sphere after each step (see
    // sweepContinuous); Bullet's own only serves single convex shapes.
    b.ccdRadius_ = 0;
    if (b.compound_->getNumChildShapes() > 0) {
        btVector3 lo, hi;
        b.compound_->getAabb(btTransform::getIdentity(), lo, hi);
        const btVector3 ext = hi - lo;
        // A factor just under one half keeps the sphere inside the thinnest side: extents of 1, 2
        // and 4 give a radius of 0.45. The offset is the middle of the box, so an off-centre shape
        // is swept around its own middle.
        b.ccdRadius_ = 0.45f * float(std::min({ext.x(), ext.y(), ext.z()}));
        b.ccdOffset_ = glmv(0.5f * (lo + hi));
    }
    // A body of one collider at its origin uses that shape itself: cheaper pairs, and
    // Bullet's algorithms for the shape's own kind.
    if (b.solids_.size() == 1) {
        const btTransform& local = b.compound_->getChildTransform(0);
        // A rotation whose w is 1 or -1 is no rotation at all; both signs stand for the same one.
        if (local.getOrigin().fuzzyZero() &&
            std::abs(std::abs(local.getRotation().w()) - 1) < 1e-6f) {
            btCollisionShape* only = b.solids_[0]->shape_.get();
            body.setCollisionShape(only);
            if (!b.kinematic_) {
                // The compound worked its inertia out from its bounding box; the shape's own
                // formula suits it better.
                only->calculateLocalInertia(mass, inertia);
                body.setMassProps(mass, inertia);
                body.updateInertiaTensor();
            }
        }
    }
    b.dirty_ = false;
    // Marked as moved so that the next overlap pass tests its pairs again, whatever changed.
    markMoved(b);
    addBodyToWorld(b);
    // Needs the broadphase entry that adding the body has just made, to drop pairs that should be
    // ignored.
    for (Collider* c : b.solids_) applyIgnores(*c);
}

void PhysicsSystem::bodyChanged(Rigidbody& b) {
    if (b.system_ != this) return;
    rebuildBody(b);
    for (Collider* c : colliders_) {
        if (c->body_ != &b) continue;
        // The pairs end without exit events when detection is switched off.
        if (!b.detectCollisions_) dropPairsOf(*c);
        // Triggers on the body have objects of their own, which rebuildBody() leaves alone;
        // placing them again moves them to or from kGroupNone.
        if (standalone(*c, &b) && c->object_) placeStandalone(*c);
    }
}

// A sleeping body does not notice that static geometry under it moved or went away. All dynamic
// bodies are woken rather than searching for those nearby.
void PhysicsSystem::wakeBodies() {
    for (Rigidbody* b : bodies_)
        if (b->inWorld_ && !b->kinematic_) b->body_->activate(true);
}

// --- Ignored pairs ---------------------------------------------------------------------

void PhysicsSystem::applyIgnores(Collider& c) {
    for (auto& [x, y] : ignored_) {
        if (x != &c && y != &c) continue;
        btCollisionObject* a = objectOf(*x);
        btCollisionObject* b = objectOf(*y);
        // Two solids of one body share its object, so there is nothing to ignore between them.
        if (!a || !b || a == b) continue;
        // Set on both objects, so the answer is the same from either side. Removing the cached
        // pair below also takes its contact points away, which would otherwise linger.
        a->setIgnoreCollisionCheck(b, true);
        b->setIgnoreCollisionCheck(a, true);
        if (a->getBroadphaseHandle() && b->getBroadphaseHandle())
            world_->broadphase.getOverlappingPairCache()->removeOverlappingPair(
                a->getBroadphaseHandle(), b->getBroadphaseHandle(), &world_->dispatcher);
    }
}

void PhysicsSystem::ignoreCollision(Collider& a, Collider& b, bool ignore) {
    if (a.system_ != this || b.system_ != this || &a == &b) {
        engine_->log().warn(
            "physics: ignoreCollision needs two different colliders that are "
            "switched on; ignored");
        return;
    }
    auto it = std::find_if(ignored_.begin(), ignored_.end(), [&](const auto& p) {
        return (p.first == &a && p.second == &b) || (p.first == &b && p.second == &a);
    });
    if (ignore) {
        if (it == ignored_.end()) ignored_.emplace_back(&a, &b);
        applyIgnores(a);
        // Smaller id first, the same order as in the stored pairs, or nothing would match.
        const Pair key{std::min(a.id_, b.id_), std::max(a.id_, b.id_), nullptr, nullptr, {}};
        // The pair leaves the lists without an exit event, and erasing keeps them sorted as the
        // searches need.
        auto drop = [&](std::vector<Pair>& list) {
            list.erase(std::remove(list.begin(), list.end(), key), list.end());
        };
        drop(overlaps_);
        drop(contacts_);
        return;
    }
    // Ending an ignore that was not set changes nothing.
    if (it == ignored_.end()) return;
    ignored_.erase(it);
    btCollisionObject* oa = objectOf(a);
    btCollisionObject* ob = objectOf(b);
    if (oa && ob) {
        oa->setIgnoreCollisionCheck(ob, false);
        ob->setIgnoreCollisionCheck(oa, false);
    }
    // Fresh broadphase entries, so that the pair is found again.
    for (Collider* c : {&a, &b}) {
        // Both ways end in applyIgnores(), which sets again whatever other ignored pairs these
        // colliders are still in.
        if (standalone(*c, c->body_)) {
            if (c->object_) placeStandalone(*c);
        } else if (c->body_) {
            rebuildBody(*c->body_);
        }
    }
}

bool PhysicsSystem::collisionIgnored(const Collider& a, const Collider& b) const {
    return std::any_of(ignored_.begin(), ignored_.end(), [&](const auto& p) {
        return (p.first == &a && p.second == &b) || (p.first == &b && p.second == &a);
    });
}

// Whether `self` has to stop at `other`: not at itself, at triggers, at objects outside the world
// or in kGroupNone, nor at ignored ones.
bool PhysicsSystem::blocks(const btCollisionObject* self, const btCollisionObject* other) const {
    if (!other || other == self) return false;
    const int g = groupOf(other);
    if (g == kGroupNone || g == kGroupTrigger) return false;
    if (other->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) return false;
    return self->checkCollideWith(other);
}

// --- The step --------------------------------------------------------------------------

bool PhysicsSystem::mayHaveMoved(const Collider& c) {
    // A cheap first look: a changed version may still mean the same pose, which syncStandalone()
    // finds out by comparing matrices.
    return c.shapeDirty_ || c.transform_->version() != c.lastVersion_;
}

void PhysicsSystem::syncStandalone(Collider& c, bool force) {
    // Most colliders stand still: an unchanged transform version says so without a look at
    // the matrix.
    const std::uint64_t version = c.transform_->version();
    if (!force && !c.shapeDirty_ && version == c.lastVersion_) return;
    const glm::mat4 m = c.transform_->localToWorld();
    if (!force && mat4Equal(m, c.lastWorld_) && !c.shapeDirty_) {
        // Noted so that the next step can stop at the version check.
        c.lastVersion_ = version;
        return;
    }
    // lastVersion_ is left as it was, so the collider is looked at again until its position is
    // usable.
    if (!finite(m)) {
        warn(c.gameObject(), "position is not finite; the collider stays where it was");
        return;
    }
    if (!c.object_) {
        placeStandalone(c);  // it could not be placed before
        return;
    }
    const Pose pose = decompose(m);
    btCollisionShape* before = c.shape_.get();
    if (!buildShape(c, pose.scale)) return;
    c.lastWorld_ = m;
    c.lastVersion_ = version;
    markMoved(c);
    c.object_->setWorldTransform(toBt(decompose(c.shapeFrame(m))));
    // World switched off the regular refresh of all bounds, so without this call the broadphase
    // would go on looking in the old place.
    world_->world.updateSingleAabb(c.object_.get());
    // Cached pairs hold an algorithm chosen for the kind of the old shape. With a new shape they
    // are dropped and found afresh.
    if (before != c.shape_.get() && c.object_->getBroadphaseHandle())
        world_->broadphase.getOverlappingPairCache()->cleanProxyFromPairs(
            c.object_->getBroadphaseHandle(), &world_->dispatcher);
    if (groupOf(c.object_.get()) == kGroupStatic) wakeBodies();
}

void PhysicsSystem::followChanges(Collider* c) {
    if (c->isTrigger != c->builtTrigger_) {
        // Turned into a trigger or back: it changes sides, as if switched off and on.
        dropPairsOf(*c);
        detach(*c);
        c->builtTrigger_ = c->isTrigger;
        c->shapeDirty_ = true;
        attach(*c);
    } else if (c->paramsChanged()) {
        c->shapeDirty_ = true;
        // For a solid the whole body is rebuilt, since the centre offset sits in the compound's
        // child transform and the size in its inertia.
        if (c->body_ && !standalone(*c, c->body_)) c->body_->dirty_ = true;
    }
    // Ownership follows re-parenting (an item put into a drawer, a collider moved under
    // a body).
    const Transform* parent = c->transform_->parent();
    if (parent == c->lastParent_) return;
    c->lastParent_ = parent;
    Rigidbody* owner = findBody(*c);
    // A move within the same body changes no ownership; the collider's new pose alone is left to
    // handle.
    if (owner == c->body_) return;
    dropPairsOf(*c);
    detach(*c);
    c->body_ = owner;
    c->shapeDirty_ = true;
    attach(*c);
}

void PhysicsSystem::syncBefore() {
    // The colliders of their own that may have moved are noted on the way: the bodies'
    // pass below changes none of them.
    toSync_.clear();
    toSync_.reserve(colliders_.size());  // grows with the scene's colliders, never in play
    // followChanges() may detach and attach colliders but does not add to or erase from
    // colliders_, so the loop is sound.
    for (Collider* c : colliders_) {
        followChanges(c);
        if (standalone(*c, c->body_) && mayHaveMoved(*c)) toSync_.push_back(c);
    }
    for (Rigidbody* b : bodies_) {
        if (b->dirty_) {
            rebuildBody(*b);
            continue;
        }
        const std::uint64_t version = b->transform().version();
        if (version == b->lastVersion_) continue;
        const glm::mat4 m = b->transform().localToWorld();
        if (mat4Equal(m, b->lastWorld_)) {
            b->lastVersion_ = version;
            continue;
        }
        if (!finite(m)) {
            warn(b->gameObject(), "position is not finite; the body stays where it was");
            continue;
        }
        const Pose pose = decompose(m);
        // The scale is built into the shapes, so a change of scale cannot be pushed as a
        // transform.
        if (!glm::all(glm::epsilonEqual(pose.scale, b->builtScale_, 1e-5f))) {
            rebuildBody(*b);
            continue;
        }
        // Kinematic bodies follow their object; a dynamic one moved by code jumps there.
        b->lastWorld_ = m;
        b->lastVersion_ = version;
        markMoved(*b);
        const btTransform t = toBt(pose);
        b->body_->setWorldTransform(t);
        // For a kinematic body the interpolation transform stays at the old pose. Bullet gets the
        // body's velocity from the difference, and with it the push on what it touches: 0.1 m in a
        // step of 0.02 s is 5 m/s. A dynamic body is placed without such a velocity.
        if (!b->kinematic_) {
            b->body_->setInterpolationWorldTransform(t);
            b->body_->activate(true);
        }
        if (b->inWorld_) world_->world.updateSingleAabb(b->body_.get());
    }
    for (Collider* c : toSync_) syncStandalone(*c, false);
}

void PhysicsSystem::writeBack() {
    for (Rigidbody* b : bodies_) {
        // A sleeping body has not moved and a kinematic one takes its pose from the scene, so
        // neither has anything to write back.
        if (!b->inWorld_ || b->kinematic_ || !b->body_->isActive()) continue;
        const btTransform& t = b->body_->getWorldTransform();
        const vec3 p = glmv(t.getOrigin());
        const quat q = glmq(t.getRotation());
        // A pose that Bullet let run to NaN or infinity does not reach the scene.
        if (!isFinite(p) || !isFinite(q)) continue;
        b->transform().setPositionAndRotation(p, q);
        // Recorded as already pushed; otherwise the next syncBefore() would take Bullet's own
        // result for a move by code and wake the body at each step.
        b->lastWorld_ = b->transform().localToWorld();
        b->lastVersion_ = b->transform().version();
        markMoved(*b);
    }
}

namespace {
struct CcdQuery : btCollisionWorld::ClosestConvexResultCallback {
    const PhysicsSystem* sys;
    const btCollisionObject* self;
    CcdQuery(const btVector3& a, const btVector3& b) : ClosestConvexResultCallback(a, b) {}
    bool needsCollision(btBroadphaseProxy* p) const override {
        const auto* o = static_cast<const btCollisionObject*>(p->m_clientObject);
        // Other dynamic bodies do not stop the sweep; ignored pairs and triggers are sorted out by
        // blocks().
        return sys->blocks(self, o) && p->m_collisionFilterGroup != kGroupDynamic;
    }
};
}  // namespace

// A fast body could pass a thin wall between two steps: sweep its inscribed sphere over
// the step and stop it at the first static or kinematic surface.
void PhysicsSystem::sweepContinuous() {
    for (Rigidbody* b : bodies_) {
        if (b->detection_ != CollisionDetection::Continuous || b->kinematic_ || !b->inWorld_ ||
            b->group_ == kGroupNone || b->ccdRadius_ <= 0)
            continue;
        btRigidBody& body = *b->body_;
        const btVector3 from = bt(b->ccdFrom_);
        // The same point of the body as in ccdFrom_, so the two span its path over this step.
        const btVector3 to = body.getWorldTransform() * bt(b->ccdOffset_);
        const btVector3 motion = to - from;
        // Short moves are left to the ordinary contacts. With a radius of 0.45 and steps of 0.02 s
        // the sweep starts at 22.5 m/s.
        if (motion.length() < btScalar(b->ccdRadius_)) continue;
        btSphereShape sphere(b->ccdRadius_);
        CcdQuery q(from, to);
        q.sys = this;
        q.self = &body;
        world_->world.convexSweepTest(&sphere, btTransform(btQuaternion::getIdentity(), from),
                                      btTransform(btQuaternion::getIdentity(), to), q, 0);
        if (!q.hasHit()) continue;
        btTransform t = body.getWorldTransform();
        // Takes back the part of the path after the hit: a motion of 2 m that hits at fraction
        // 0.25 moves the body back by 1.5 m. The new rotation is kept.
        t.setOrigin(t.getOrigin() - motion * (1 - q.m_closestHitFraction));
        body.setWorldTransform(t);
        body.setInterpolationWorldTransform(t);
        const btVector3 n = q.m_hitNormalWorld.normalized();
        const btVector3 v = body.getLinearVelocity();
        // Removes just the speed into the surface, so the body slides on: (3, -10, 0) against a
        // floor with normal (0, 1, 0) becomes (3, 0, 0). A body already moving away is left as it
        // is.
        if (v.dot(n) < 0) body.setLinearVelocity(v - n * v.dot(n));
    }
}

void PhysicsSystem::fixedStep(float dt) {
    // Written this way round so that NaN is refused along with zero and negative times.
    if (!(dt > 0)) return;
    // Raised before anything else, because moved() compares the stamps with this number.
    ++step_;
    stepping_ = true;
    syncBefore();
    // Taken after syncBefore(), so a jump made by code is not swept as if it were motion.
    for (Rigidbody* b : bodies_)
        if (b->body_) b->ccdFrom_ = glmv(b->body_->getWorldTransform() * bt(b->ccdOffset_));
    // With 0 substeps allowed, Bullet takes one step of exactly dt and does no time keeping of its
    // own.
    world_->world.stepSimulation(dt, 0, dt);
    // Before writeBack(), so that the scene gets the corrected pose.
    sweepContinuous();
    writeBack();
    // Triggers on bodies follow them before the overlaps are taken.
    for (Collider* c : colliders_)
        if (c->isTrigger && c->body_ && mayHaveMoved(*c)) syncStandalone(*c, false);
    findOverlaps();
    findContacts();
    stepping_ = false;
    // Exits come before enters, and both after the passes above, so hooks can switch colliders on
    // and off without upsetting a list that is still being built.
    deliverTriggers(exited_, false);
    deliverTriggers(entered_, true);
    deliverCollisions();
}

void PhysicsSystem::findOverlaps() {
    // One pass over the colliders: the solid objects that moved this step, and the triggers
    // that ask (triggers that moved query for themselves).
    movedSolids_.clear();
    movedBoxes_.clear();
    triggers_.clear();
    triggers_.reserve(colliders_.size());
    for (Collider* c : colliders_) {
        if (!c->object_) continue;
        // A trigger that moved asks the broadphase itself and so finds the resting triggers too;
        // that is why only solids are gathered as moved.
        if (c->isTrigger) {
            if (!c->controller_ && groupOf(c->object_.get()) != kGroupNone) triggers_.push_back(c);
        } else if (c->object_->getBroadphaseHandle() && moved(c->object_.get())) {
            movedSolids_.push_back(c->object_.get());
        }
    }
    for (Rigidbody* b : bodies_)
        if (b->inWorld_ && moved(b->body_.get())) movedSolids_.push_back(b->body_.get());
    // Pairs where neither side moved since the last pass keep their state; the others are
    // tested again below.
    retested_.clear();
    for (const Pair& p : overlaps_)
        if (sideMoved(*p.ca) || sideMoved(*p.cb)) retested_.push_back(p);
    found_pairs_.clear();
    // The box around all the moved solids, once a trigger that stood still needs it.
    btVector3 movedLo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), movedHi = -movedLo;
    bool boxesTaken = false;
    for (Collider* t : triggers_) {
        found_.clear();
        TriggerQuery q;
        q.sys = this;
        q.trigger = t;
        q.self = t->object_.get();
        q.ownBody = t->body_ ? t->body_->body_.get() : nullptr;
        q.selfMoved = moved(t->object_.get());
        q.out = &found_;
        q.parts = &parts_;
        btVector3 lo, hi;
        // Taken from the shape at its present transform, which the sync passes have already
        // brought up to date.
        q.self->getCollisionShape()->getAabb(q.self->getWorldTransform(), lo, hi);
        // A moved trigger may now reach things that stood still, so it needs the whole broadphase.
        // With many moved solids the tree is also quicker than walking a list of boxes.
        if (q.selfMoved || movedSolids_.size() > kFewMoved) {
            world_->broadphase.aabbTest(lo, hi, q);
        } else {
            // A trigger that stood still can only gain or lose what moved this step; their
            // boxes lie side by side, taken once for all the triggers.
            if (!boxesTaken) {
                boxesTaken = true;
                for (const btCollisionObject* o : movedSolids_) {
                    // Not null: solids were gathered above only with a broadphase entry or as
                    // bodies in the world.
                    const btBroadphaseProxy* p = o->getBroadphaseHandle();
                    movedBoxes_.push_back({p->m_aabbMin, p->m_aabbMax, p});
                    movedLo.setMin(p->m_aabbMin);
                    movedHi.setMax(p->m_aabbMax);
                }
            }
            // If no solid moved, the box is still inside out, with its low corner above its high
            // one, so each resting trigger stops here.
            if (!TestAabbAgainstAabb2(lo, hi, movedLo, movedHi)) continue;  // nowhere near
            for (const MovedBox& m : movedBoxes_)
                if (TestAabbAgainstAabb2(lo, hi, m.lo, m.hi)) q.process(m.proxy);
        }
        for (Collider* o : found_) {
            if (o == t || &o->gameObject() == &t->gameObject()) continue;
            if (o->body_ && o->body_ == t->body_) continue;  // parts of one body
            // Smaller id first, so triggers 3 and 7 that find each other both give (3, 7), and the
            // sort and unique below leave one.
            if (t->id_ < o->id_)
                found_pairs_.push_back({t->id_, o->id_, t, o, {}});
            else
                found_pairs_.push_back({o->id_, t->id_, o, t, {}});
        }
    }
    std::sort(found_pairs_.begin(), found_pairs_.end());
    found_pairs_.erase(std::unique(found_pairs_.begin(), found_pairs_.end()), found_pairs_.end());
    // Cleared before the early return, or the events of the last step would be delivered again.
    entered_.clear();
    exited_.clear();
    // Most steps find again just what they tested again: nothing came or went.
    if (found_pairs_ == retested_) return;
    // The kept pairs (in order, as overlaps_ is) merged with the new finds.
    scratch_.clear();
    // With overlaps {1-2, 1-5, 3-4}, of which {1-5, 3-4} were tested again, and {1-5, 2-6} found,
    // 1-2 is kept and the merged list is {1-2, 1-5, 2-6}. So 2-6 entered and 3-4 exited. Every
    // list here must be sorted for this to work.
    std::set_difference(overlaps_.begin(), overlaps_.end(), retested_.begin(), retested_.end(),
                        std::back_inserter(scratch_));
    merged_.clear();
    std::merge(scratch_.begin(), scratch_.end(), found_pairs_.begin(), found_pairs_.end(),
               std::back_inserter(merged_));
    merged_.erase(std::unique(merged_.begin(), merged_.end()), merged_.end());
    std::set_difference(merged_.begin(), merged_.end(), overlaps_.begin(), overlaps_.end(),
                        std::back_inserter(entered_));
    std::set_difference(overlaps_.begin(), overlaps_.end(), merged_.begin(), merged_.end(),
                        std::back_inserter(exited_));
    overlaps_.swap(merged_);
}

namespace {
vec3 velocityOf(const Collider* c) {
    const Rigidbody* b = c->attachedRigidbody();
    // Static colliders have no body and count as standing still.
    return b ? b->velocity() : vec3(0);
}
}  // namespace

void PhysicsSystem::findContacts() {
    contactScratch_.clear();
    btCollisionDispatcher& d = world_->dispatcher;
    // Bullet keeps a manifold for pairs that are merely close, so one counts as touching when some
    // point is less than 0.01 apart; the first such point is the one reported.
    for (int i = 0; i < d.getNumManifolds(); ++i) {
        const btPersistentManifold* m = d.getManifoldByIndexInternal(i);
        int touching = -1;
        for (int k = 0; k < m->getNumContacts() && touching < 0; ++k)
            if (m->getContactPoint(k).getDistance() < 0.01f) touching = k;
        if (touching < 0) continue;
        const btManifoldPoint& pt = m->getContactPoint(touching);
        // For a compound the contact's index is the child's, which colliderOf() turns into the
        // collider.
        Collider* a = colliderOf(m->getBody0(), pt.m_index0);
        Collider* b = colliderOf(m->getBody1(), pt.m_index1);
        // A character controller does not report collisions, as it is moved by code.
        if (!a || !b || a == b || a->controller_ || b->controller_) continue;
        const vec3 point = glmv(pt.getPositionWorldOnB());
        if (a->id_ < b->id_)
            contactScratch_.push_back({a->id_, b->id_, a, b, point});
        else
            contactScratch_.push_back({b->id_, a->id_, b, a, point});
    }
    std::sort(contactScratch_.begin(), contactScratch_.end());
    // Several manifolds can name the same two colliders; one entry is enough.
    contactScratch_.erase(std::unique(contactScratch_.begin(), contactScratch_.end()),
                          contactScratch_.end());
    // What stopped touching this step is remembered for a few steps.
    parted_.erase(std::remove_if(parted_.begin(), parted_.end(),
                                 [&](const Parted& p) { return step_ - p.step >= kPartedSteps; }),
                  parted_.end());
    // Both lists are sorted, so one walk finds what is gone: old {1-2, 3-4} against new {1-2, 2-5}
    // leaves 3-4 as parted.
    auto o = contactScratch_.begin();
    for (const Pair& p : contacts_) {
        while (o != contactScratch_.end() && *o < p) ++o;
        if (o == contactScratch_.end() || !(*o == p)) parted_.push_back({p.a, p.b, step_});
    }
    began_.clear();
    std::set_difference(contactScratch_.begin(), contactScratch_.end(), contacts_.begin(),
                        contacts_.end(), std::back_inserter(began_));
    // Keeps a resting body that jitters from reporting again and again: a pair that parted within
    // the last few steps and comes back slower than kRestingSpeed is not news. A pair without a
    // recent parting is reported at any speed.
    began_.erase(std::remove_if(began_.begin(), began_.end(),
                                [&](const Pair& p) {
                                    const auto it = std::find_if(
                                        parted_.begin(), parted_.end(),
                                        [&](const Parted& q) { return q.a == p.a && q.b == p.b; });
                                    if (it == parted_.end()) return false;
                                    const vec3 v = velocityOf(p.ca) - velocityOf(p.cb);
                                    return glm::length(v) < kRestingSpeed;
                                }),
                 began_.end());
    // All touching pairs are kept, those held back above included, so they do not look new at the
    // next step.
    contacts_.swap(contactScratch_);
}

bool PhysicsSystem::stillPaired(const std::vector<Pair>& list, const Pair& p) const {
    // Needs a sorted list; the hooks' ways of removing pairs erase in place and keep the order.
    return std::binary_search(list.begin(), list.end(), p);
}

void PhysicsSystem::deliverTriggers(const std::vector<Pair>& events, bool enter) {
    // Hooks may switch colliders off or on; a pair whose collider left meanwhile is skipped.
    auto valid = [this](const Collider* c, std::uint64_t id) {
        // removeCollider() clears system_, and a new registration brings a new id, so a collider
        // that was switched off and on between is not taken for the one in the pair.
        return c->system_ == this && c->id_ == id;
    };
    for (const Pair& p : events) {
        if (!valid(p.ca, p.a) || !valid(p.cb, p.b)) continue;
        // An earlier hook may have ended the overlap, for instance through ignoreCollision().
        // Exits have no such check, as their pairs have already left overlaps_.
        if (enter && !stillPaired(overlaps_, p)) continue;
        sendTrigger(p.ca->gameObject(), *p.cb, enter);
        // Checked again because the first side's hooks may have switched off either collider.
        if (!valid(p.ca, p.a) || !valid(p.cb, p.b)) continue;
        if (enter && !stillPaired(overlaps_, p)) continue;
        sendTrigger(p.cb->gameObject(), *p.ca, enter);
    }
}

void PhysicsSystem::deliverCollisions() {
    auto valid = [this](const Collider* c, std::uint64_t id) {
        return c->system_ == this && c->id_ == id;
    };
    // dropPairsOf() edits contacts_ but not began_, so hooks can switch colliders off while this
    // loop runs.
    for (const Pair& p : began_) {
        if (!valid(p.ca, p.a) || !valid(p.cb, p.b)) continue;
        // Each side hears its own velocity relative to the other body.
        sendCollision(p.ca->gameObject(), Collision{p.cb, &p.cb->gameObject(),
                                                    velocityOf(p.ca) - velocityOf(p.cb), p.point});
        if (!valid(p.ca, p.a) || !valid(p.cb, p.b)) continue;
        sendCollision(p.cb->gameObject(), Collision{p.ca, &p.ca->gameObject(),
                                                    velocityOf(p.cb) - velocityOf(p.ca), p.point});
    }
}

void PhysicsSystem::dropPairsOf(const Collider& c) {
    // Ends the collider's overlaps and contacts without events.
    auto drop = [&](std::vector<Pair>& list) {
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](const Pair& p) { return p.ca == &c || p.cb == &c; }),
                   list.end());
    };
    drop(overlaps_);
    drop(contacts_);
    // These entries hold ids without pointers, so they are matched by id.
    parted_.erase(std::remove_if(parted_.begin(), parted_.end(),
                                 [&](const Parted& p) { return p.a == c.id_ || p.b == c.id_; }),
                  parted_.end());
}

// --- Queries ---------------------------------------------------------------------------

bool PhysicsSystem::raycast(vec3 origin, vec3 direction, float maxDistance, RaycastHit& hit) const {
    // Reset first, so that a miss leaves nothing from an earlier cast in it.
    hit = RaycastHit{};
    if (!isFinite(origin) || !isFinite(direction) || std::isnan(maxDistance)) {
        engine_->log().warnOnce("physics/raycast",
                                "physics: a ray cast with non-finite values; "
                                "nothing is hit");
        return false;
    }
    const float len = glm::length(direction);
    // A direction without length cannot be normalized and counts as a miss.
    if (len < 1e-9f || maxDistance <= 0) return false;
    // An infinite distance is allowed and cut to a million, which keeps the end point finite.
    const float reach = std::min(maxDistance, 1e6f);
    const vec3 dir = direction / len;
    const btVector3 from = bt(origin), to = bt(origin + dir * reach);
    RayQuery q(from, to);
    q.sys = this;
    world_->world.rayTest(from, to, q);
    if (!q.hasHit() || !q.collider) return false;
    hit.collider = q.collider;
    hit.gameObject = &q.collider->gameObject();
    hit.point = glmv(q.m_hitPointWorld);
    hit.normal = glm::normalize(glmv(q.m_hitNormalWorld));
    // The fraction is of the cut length: 0.25 of a reach of 40 is 10.
    hit.distance = float(q.m_closestHitFraction) * reach;
    return true;
}

void PhysicsSystem::debugLines(std::vector<DebugLine>& out) const {
    LineCollector draw;
    draw.out = &out;
    for (const Collider* c : colliders_) {
        // Solids on a body have no object of their own and are drawn with the body below.
        if (!c->object_ || !c->shape_ || groupOf(c->object_.get()) == kGroupNone) continue;
        draw.color = c->isTrigger ? Color(0.2f, 0.9f, 1.0f) : Color(0.2f, 1.0f, 0.2f);
        world_->world.setDebugDrawer(&draw);
        world_->world.debugDrawObject(c->object_->getWorldTransform(), c->shape_.get(),
                                      btVector3(0, 0, 0));
    }
    for (const Rigidbody* b : bodies_) {
        if (!b->inWorld_ || b->group_ == kGroupNone) continue;
        draw.color = b->kinematic_ ? Color(1.0f, 0.8f, 0.2f) : Color(1.0f, 0.4f, 0.2f);
        world_->world.setDebugDrawer(&draw);
        world_->world.debugDrawObject(b->body_->getWorldTransform(), b->body_->getCollisionShape(),
                                      btVector3(0, 0, 0));
    }
    // The collector is a local variable, so the world must not keep pointing at it.
    world_->world.setDebugDrawer(nullptr);
}

// --- Installation ----------------------------------------------------------------------

void installPhysics(Engine& engine) {
    ComponentRegistry& r = engine.registry();
    r.add<Rigidbody>("Rigidbody");
    // Registered as abstract since it has no shape of its own to build.
    r.addAbstract<Collider>("Collider");
    r.add<BoxCollider>("BoxCollider");
    r.add<SphereCollider>("SphereCollider");
    r.add<CapsuleCollider>("CapsuleCollider");
    r.add<MeshCollider>("MeshCollider");
    r.add<CharacterController>("CharacterController");
    // A second call does not add a second system.
    if (!engine.system<PhysicsSystem>()) engine.addSystem(std::make_unique<PhysicsSystem>(engine));
}

}  // namespace nw
