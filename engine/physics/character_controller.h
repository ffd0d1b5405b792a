#pragma once
#include "engine/physics/colliders.h"

namespace nw {

// What a move touched, as bits.
enum CollisionFlags : unsigned {
    kCollisionNone = 0,
    kCollisionSides = 1u << 0,
    kCollisionAbove = 1u << 1,
    kCollisionBelow = 1u << 2,
};
inline CollisionFlags operator|(CollisionFlags a, CollisionFlags b) {
    return CollisionFlags(unsigned(a) | unsigned(b));
}

// An upright capsule moved by code, not by forces: move() sweeps it through the world and
// slides it along what it meets (collide and slide, keeping skinWidth clear), climbs steps
// up to stepOffset and slopes up to slopeLimit, and reports where it touched. It is itself
// a collider (never a trigger): triggers see it, tagged as its object, and bodies bump
// into it. The capsule's world centre is the object's position plus `center` times scale.
class CharacterController : public Collider {
  public:
    CharacterController();
    static void describe(FieldTable<CharacterController>& t);

    float height = 2;  // metres end to end, at least twice the radius
    float radius = 0.5f;
    float skinWidth = 0.08f;  // gap kept to surfaces
    float stepOffset = 0.3f;  // highest step climbed
    float slopeLimit = 45;    // degrees; steeper surfaces are walls

    // Moves by a world displacement at once (the object and the capsule, so triggers see
    // it at the next physics step). Meant for per-frame hooks.
    CollisionFlags move(vec3 displacement);
    bool isGrounded() const { return grounded_; }
    CollisionFlags collisionFlags() const { return flags_; }
    // Velocity of the last move (displacement actually made over the frame time).
    vec3 velocity() const { return velocity_; }
    // Changes the height about the capsule's centre; gravity then brings the body down.
    void setHeight(float h);
    float getHeight() const { return height; }
    void setRadius(float r);
    // World centre of the capsule.
    vec3 worldCenter() const;

    void appendTriangles(std::vector<vec3>&, std::vector<std::uint32_t>&) const override;

  protected:
    bool paramsChanged() const override {
        return Collider::paramsChanged() || radius != builtRadius_ || height != builtHeight_;
    }
    void paramsBuilt() override {
        Collider::paramsBuilt(), builtRadius_ = radius, builtHeight_ = height;
    }
    std::unique_ptr<btCollisionShape> makeShape(vec3 scale, bool wantConvex,
                                                std::string& err) override;
    glm::mat4 shapeFrame(const glm::mat4& objectWorld) const override;

  private:
    friend class PhysicsSystem;
    struct Sweep;
    Sweep sweep(vec3 from, vec3 to) const;
    enum class Pass { Up, Side, Down };
    vec3 slide(vec3 pos, vec3 motion, Pass pass, float feetY, unsigned& flags) const;
    bool surfaceBelow(vec3 contact, vec3 normal, vec3& surface) const;
    float radiusWorld() const;
    float halfCylinder() const;
    vec3 depenetrate(vec3 pos, unsigned& flags) const;
    void placeObject(vec3 pos) const;
    bool walkable(vec3 normal) const;
    void resizeShape();

    float builtRadius_ = 0, builtHeight_ = 0;
    bool grounded_ = false;
    CollisionFlags flags_ = kCollisionNone;
    vec3 velocity_{0, 0, 0};
};

}  // namespace nw
