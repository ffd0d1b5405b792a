#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/math.h"

class btCollisionShape;
class btCollisionObject;
class btTriangleMesh;

namespace nw {

class PhysicsSystem;
class Rigidbody;
class Mesh;

// A collision as the hooks see it: the other collider and its object, the velocity of the
// other body relative to this one, and one contact point in world space.
struct Collision {
    Collider* collider = nullptr;
    GameObject* gameObject = nullptr;
    vec3 relativeVelocity{0, 0, 0};
    vec3 point{0, 0, 0};
};

// A collision shape on a scene object. A collider on an object with a Rigidbody, or below
// one in the hierarchy, belongs to that body and moves with it; any other collider is
// static and follows its object when code moves it. Scale applies. A trigger collider
// never blocks anything; it reports overlaps through onTriggerEnter / onTriggerExit.
// The component's enabled flag switches the collider on and off.
class Collider : public Component {
  public:
    ~Collider() override;

    bool isTrigger = false;
    vec3 center{0, 0, 0};         // offset of the shape in the object's space, before scale
    float contactOffset = 0.01f;  // metres; contacts are kept up to this far apart

    // Refuses values that are not finite or not positive.
    void setContactOffset(float metres);
    // The body this collider belongs to (null: static).
    Rigidbody* attachedRigidbody() const { return body_; }
    // In the physics world right now: registered, and its body (if any) detects collisions.
    bool participating() const;
    // Rebuild the shape at the next physics step (after code changed a size).
    void markShapeDirty() { shapeDirty_ = true; }

    // The shape as world-space triangles (outward facing), for the navigation mesh.
    virtual void appendTriangles(std::vector<vec3>& positions,
                                 std::vector<std::uint32_t>& indices) const = 0;

    void onEnable() override;
    void onDisable() override;

    template <class C>
    static void describeBase(FieldTable<C>& t) {
        t.field("isTrigger", &Collider::isTrigger);
        t.field("center", &Collider::center).range(-kPositionRange, kPositionRange);
        t.field("contactOffset", &Collider::contactOffset).range(0, 1);
    }

  protected:
    Collider() = default;
    std::unique_ptr<btTriangleMesh> triangles_;  // vertex data of a concave mesh shape
    // The Bullet shape at this world scale, or null with a reason when the values are
    // unusable. `convex` asks for a convex shape (triggers, shapes on bodies).
    virtual std::unique_ptr<btCollisionShape> makeShape(vec3 scale, bool wantConvex,
                                                        std::string& err) = 0;
    // Whether the fields the shape was built from changed since (code may set them at any
    // time); paramsBuilt() records them.
    virtual bool paramsChanged() const { return center != builtCenter_; }
    virtual void paramsBuilt() { builtCenter_ = center; }
    // The shape's local frame (centre offset applied) as a matrix, from the object's
    // world matrix; the character controller stays upright and overrides it.
    virtual glm::mat4 shapeFrame(const glm::mat4& objectWorld) const;
    // Adds the triangles of a unit shape given in the shape's own frame.
    static void appendLocal(const glm::mat4& frame, const std::vector<vec3>& local,
                            const std::vector<std::uint32_t>& localIdx,
                            std::vector<vec3>& positions, std::vector<std::uint32_t>& indices);

  private:
    friend class PhysicsSystem;
    friend class Rigidbody;
    friend class CharacterController;

    PhysicsSystem* system_ = nullptr;
    const Transform* transform_ = nullptr;       // its object's, kept while registered
    std::uint64_t id_ = 0;                       // registration order, for stable event order
    Rigidbody* body_ = nullptr;                  // owning body
    const Transform* lastParent_ = nullptr;      // ownership is re-checked when it changes
    std::unique_ptr<btCollisionShape> shape_;    // built at builtScale_
    std::unique_ptr<btCollisionObject> object_;  // own object unless a solid on a body
    vec3 builtScale_{1, 1, 1};
    vec3 builtCenter_{0, 0, 0};
    bool builtTrigger_ = false;          // isTrigger when it was attached
    glm::mat4 lastWorld_{0.0f};          // object pose last pushed to Bullet
    std::uint64_t lastVersion_ = ~0ull;  // transform version lastWorld_ is known to match
    bool shapeDirty_ = true;
    bool shapeFailed_ = false;     // the last build failed (warned once)
    std::uint64_t movedStep_ = 0;  // last physics step it moved in
    bool controller_ = false;      // a CharacterController: own object, never a trigger
};

class BoxCollider : public Collider {
  public:
    vec3 size{1, 1, 1};
    static void describe(FieldTable<BoxCollider>& t);
    void appendTriangles(std::vector<vec3>&, std::vector<std::uint32_t>&) const override;

  protected:
    bool paramsChanged() const override { return Collider::paramsChanged() || size != built_; }
    void paramsBuilt() override { Collider::paramsBuilt(), built_ = size; }
    vec3 built_{1, 1, 1};
    std::unique_ptr<btCollisionShape> makeShape(vec3 scale, bool wantConvex,
                                                std::string& err) override;
};

class SphereCollider : public Collider {
  public:
    float radius = 0.5f;
    static void describe(FieldTable<SphereCollider>& t);
    void appendTriangles(std::vector<vec3>&, std::vector<std::uint32_t>&) const override;

  protected:
    bool paramsChanged() const override { return Collider::paramsChanged() || radius != built_; }
    void paramsBuilt() override { Collider::paramsBuilt(), built_ = radius; }
    float built_ = 0.5f;
    std::unique_ptr<btCollisionShape> makeShape(vec3 scale, bool wantConvex,
                                                std::string& err) override;
};

class CapsuleCollider : public Collider {
  public:
    float radius = 0.5f;
    float height = 2;   // end to end, caps included
    int direction = 1;  // axis: 0 = X, 1 = Y, 2 = Z
    static void describe(FieldTable<CapsuleCollider>& t);
    void appendTriangles(std::vector<vec3>&, std::vector<std::uint32_t>&) const override;

  protected:
    bool paramsChanged() const override {
        return Collider::paramsChanged() || vec3(radius, height, float(direction)) != built_;
    }
    void paramsBuilt() override {
        Collider::paramsBuilt(), built_ = vec3(radius, height, float(direction));
    }
    vec3 built_{0, 0, 0};
    std::unique_ptr<btCollisionShape> makeShape(vec3 scale, bool wantConvex,
                                                std::string& err) override;
};

// A triangle mesh. Concave meshes serve static geometry only: on a body or as a trigger
// the mesh's convex hull is used instead (convex or not).
class MeshCollider : public Collider {
  public:
    Mesh* mesh = nullptr;  // "asset:mesh/NAME"
    bool convex = false;
    static void describe(FieldTable<MeshCollider>& t);
    void appendTriangles(std::vector<vec3>&, std::vector<std::uint32_t>&) const override;

  protected:
    bool paramsChanged() const override {
        return Collider::paramsChanged() || mesh != builtMesh_ || convex != builtConvex_;
    }
    void paramsBuilt() override {
        Collider::paramsBuilt(), builtMesh_ = mesh, builtConvex_ = convex;
    }
    const Mesh* builtMesh_ = nullptr;
    bool builtConvex_ = false;
    std::unique_ptr<btCollisionShape> makeShape(vec3 scale, bool wantConvex,
                                                std::string& err) override;
};

}  // namespace nw
