/*
 * Turns collider components into Bullet shapes for the physics and into plain triangles for the
 * navigation mesh. The two paths are separate: makeShape bakes the scale it is given into a new
 * shape, or returns null with the reason in err, while appendTriangles works from the object's
 * current world matrix and adds to shared buffers through appendLocal. Spheres and capsules take
 * the second path as eight-sided prisms. The base class ties registration to the component's life:
 * enabling adds the collider to the physics system, disabling or destroying it takes it out, and a
 * null system_ means there is nothing to take out.
 */
#include "engine/physics/colliders.h"

#include <algorithm>
#include <cmath>

#include <btBulletDynamicsCommon.h>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/engine.h"
#include "engine/core/mesh.h"
#include "engine/physics/bullet_util.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"

namespace nw {

using namespace phys;

namespace {

// Zero passes, despite the name: flat boxes are allowed and get their minimum thickness later.
// Negative, infinite and NaN values fail.
bool finitePositive(float v) {
    return std::isfinite(v) && v >= 0;
}
// Degenerate sizes still make a (tiny) shape: scene authors use flat boxes for floors.
constexpr float kMinExtent = 0.001f;

// Unit cube, outward-facing triangles (Recast's convention: cross(b - a, c - a) points out).
const std::vector<vec3> kCubeCorners = {
    {-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, -0.5f}, {-0.5f, 0.5f, -0.5f},
    {-0.5f, -0.5f, 0.5f},  {0.5f, -0.5f, 0.5f},  {0.5f, 0.5f, 0.5f},  {-0.5f, 0.5f, 0.5f}};
std::vector<std::uint32_t> cubeIndices() {
    // Each face: four corners and its outward normal; winding is fixed against the normal.
    struct Face {
        int v[4];
        vec3 n;
    };
    const Face faces[] = {{{0, 1, 2, 3}, {0, 0, -1}}, {{4, 5, 6, 7}, {0, 0, 1}},
                          {{0, 4, 7, 3}, {-1, 0, 0}}, {{1, 5, 6, 2}, {1, 0, 0}},
                          {{0, 1, 5, 4}, {0, -1, 0}}, {{3, 2, 6, 7}, {0, 1, 0}}};
    std::vector<std::uint32_t> idx;
    for (const Face& f : faces)
        for (int t = 0; t < 2; ++t) {
            // Splits the face into a fan around its first corner: 0,1,2 and then 0,2,3. On the -Z
            // face, corners 0,1,2 give a cross product of (0,0,1), which opposes the outward
            // normal, so b and c swap and 0,2,1 is stored.
            std::uint32_t a = f.v[0], b = f.v[1 + t], c = f.v[2 + t];
            const vec3 n =
                glm::cross(kCubeCorners[b] - kCubeCorners[a], kCubeCorners[c] - kCubeCorners[a]);
            if (glm::dot(n, f.n) < 0) std::swap(b, c);
            idx.insert(idx.end(), {a, b, c});
        }
    return idx;
}
// Must stay below kCubeCorners: globals in one source file are initialised in order of definition,
// and cubeIndices() reads the corners.
const std::vector<std::uint32_t> kCubeIdx = cubeIndices();

// A closed prism of `sides` around Y, radius 1, from y = -0.5 to 0.5: the navigation
// mesh only needs the rough volume of round shapes.
void prism(int sides, std::vector<vec3>& v, std::vector<std::uint32_t>& idx) {
    // Needs at least three sides. With two, neighbouring rim points are opposite each other, their
    // sum is about zero, and the outward direction below cannot be normalised.
    v.clear();
    idx.clear();
    for (int i = 0; i < sides; ++i) {
        const float a = 6.2831853f * float(i) / float(sides);
        v.push_back({std::cos(a), -0.5f, std::sin(a)});
        v.push_back({std::cos(a), 0.5f, std::sin(a)});
    }
    // Rim vertices come in pairs, bottom at 2i and top at 2i + 1, so the two cap centres follow
    // them: with 8 sides they are 16 and 17.
    const std::uint32_t bottom = std::uint32_t(v.size()), top = bottom + 1;
    v.push_back({0, -0.5f, 0});
    v.push_back({0, 0.5f, 0});
    auto tri = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c, vec3 out) {
        const vec3 n = glm::cross(v[b] - v[a], v[c] - v[a]);
        if (glm::dot(n, out) < 0) std::swap(b, c);
        idx.insert(idx.end(), {a, b, c});
    };
    for (int i = 0; i < sides; ++i) {
        // The modulo closes the ring: with 8 sides, side 7 joins back to vertex pair 0.
        const std::uint32_t j = std::uint32_t((i + 1) % sides);
        const std::uint32_t b0 = 2 * i, t0 = 2 * i + 1, b1 = 2 * j, t1 = 2 * j + 1;
        // The middle of the side's edge, seen from the axis, serves as the outward direction that
        // tri() checks the winding against.
        const vec3 out = glm::normalize(vec3(v[b0].x + v[b1].x, 0, v[b0].z + v[b1].z));
        tri(b0, b1, t1, out);
        tri(b0, t1, t0, out);
        tri(bottom, b1, b0, {0, -1, 0});
        tri(top, t0, t1, {0, 1, 0});
    }
}

}  // namespace

// --- Collider ------------------------------------------------------------------------

Collider::~Collider() {
    if (system_) system_->removeCollider(*this);
}

void Collider::setContactOffset(float metres) {
    if (!std::isfinite(metres) || metres <= 0) {
        engine().log().warn("physics: contact offset of \"" + gameObject().name() +
                            "\" must be a positive number; ignored");
        return;
    }
    // Kept in the field even while there is no Bullet object; an existing object gets the new
    // threshold at once.
    contactOffset = metres;
    if (object_) object_->setContactProcessingThreshold(metres);
}

// True for a registered collider, unless it belongs to a body whose collision detection is
// switched off.
bool Collider::participating() const {
    return system_ && (!body_ || body_->detectCollisions());
}

void Collider::onEnable() {
    // Without a physics system the collider simply stays unregistered, and the other methods test
    // system_ for that.
    if (PhysicsSystem* p = physicsOf(engine())) p->addCollider(*this);
}

void Collider::onDisable() {
    if (system_) system_->removeCollider(*this);
}

// The centre is in the object's own space, so it turns and scales with the object: a centre of
// (0,1,0) under a scale of 2 lies 2 units from the origin. CharacterController overrides this to
// stay upright.
glm::mat4 Collider::shapeFrame(const glm::mat4& objectWorld) const {
    return glm::translate(objectWorld, center);
}

void Collider::appendLocal(const glm::mat4& frame, const std::vector<vec3>& local,
                           const std::vector<std::uint32_t>& localIdx, std::vector<vec3>& positions,
                           std::vector<std::uint32_t>& indices) {
    // Taken before the vertices are added, because local indices count from 0: with 18 positions
    // already present, local index 3 becomes 21.
    const auto base = std::uint32_t(positions.size());
    for (const vec3& p : local) positions.push_back(vec3(frame * vec4(p, 1)));
    // A mirroring transform turns the triangles inside out; keep them facing out.
    const bool mirrored = glm::determinant(glm::mat3(frame)) < 0;
    // Stops before an incomplete last triple, so 7 indices give two triangles. Swapping the second
    // and third index reverses the winding.
    for (std::size_t i = 0; i + 2 < localIdx.size(); i += 3) {
        indices.push_back(base + localIdx[i]);
        indices.push_back(base + localIdx[i + (mirrored ? 2 : 1)]);
        indices.push_back(base + localIdx[i + (mirrored ? 1 : 2)]);
    }
}

// --- Box -----------------------------------------------------------------------------

void BoxCollider::describe(FieldTable<BoxCollider>& t) {
    describeBase(t);
    t.field("size", &BoxCollider::size).range(0, kSizeRange);
}

std::unique_ptr<btCollisionShape> BoxCollider::makeShape(vec3 scale, bool, std::string& err) {
    if (!isFinite(size) || !finitePositive(size.x) || !finitePositive(size.y) ||
        !finitePositive(size.z))
        return err = "box size must be finite and not negative", nullptr;
    // Bullet takes half extents, so a 10 x 0 x 10 box at scale 1 becomes (5, 0.001, 5). The margin
    // below is then 0.0005 instead of 0.04.
    const vec3 half = glm::max(0.5f * size * scale, vec3(kMinExtent));
    auto box = std::make_unique<btBoxShape>(bt(half));
    // Bullet keeps the margin inside the box; a thin box needs a thin margin.
    box->setMargin(std::min(0.04f, 0.5f * std::min({half.x, half.y, half.z})));
    return box;
}

void BoxCollider::appendTriangles(std::vector<vec3>& p, std::vector<std::uint32_t>& i) const {
    // Size goes in as the innermost scale, stretching the unit cube about the collider's centre
    // and not about the object's origin.
    const glm::mat4 frame = glm::scale(shapeFrame(transform().localToWorld()), size);
    appendLocal(frame, kCubeCorners, kCubeIdx, p, i);
}

// --- Sphere --------------------------------------------------------------------------

void SphereCollider::describe(FieldTable<SphereCollider>& t) {
    describeBase(t);
    t.field("radius", &SphereCollider::radius).range(0, kSizeRange);
}

std::unique_ptr<btCollisionShape> SphereCollider::makeShape(vec3 scale, bool, std::string& err) {
    if (!finitePositive(radius))
        return err = "sphere radius must be finite and not negative", nullptr;
    const float s = std::max({scale.x, scale.y, scale.z});
    // The largest axis wins: radius 0.5 under scale (1,3,2) gives 1.5.
    return std::make_unique<btSphereShape>(std::max(radius * s, kMinExtent));
}

void SphereCollider::appendTriangles(std::vector<vec3>& p, std::vector<std::uint32_t>& i) const {
    std::vector<vec3> v;
    std::vector<std::uint32_t> idx;
    prism(8, v, idx);
    // Uniform radius whatever the scale, as the physics shape.
    const glm::mat4 world = transform().localToWorld();
    const Pose pose = decompose(world);
    const float r = radius * std::max({pose.scale.x, pose.scale.y, pose.scale.z});
    glm::mat4 frame =
        glm::translate(glm::mat4(1), vec3(world * vec4(center, 1))) * glm::mat4_cast(pose.rotation);
    // The prism has radius 1 but height 1, hence the doubled Y: for r = 1 it runs from -1 to 1,
    // the sphere's full height.
    frame = glm::scale(frame, vec3(r, 2 * r, r));
    appendLocal(frame, v, idx, p, i);
}

// --- Capsule -------------------------------------------------------------------------

void CapsuleCollider::describe(FieldTable<CapsuleCollider>& t) {
    describeBase(t);
    t.field("radius", &CapsuleCollider::radius).range(0, kSizeRange);
    t.field("height", &CapsuleCollider::height).range(0, kSizeRange);
    t.field("direction", &CapsuleCollider::direction);
}

std::unique_ptr<btCollisionShape> CapsuleCollider::makeShape(vec3 scale, bool, std::string& err) {
    if (!finitePositive(radius) || !finitePositive(height))
        return err = "capsule radius and height must be finite and not negative", nullptr;
    if (direction < 0 || direction > 2) return err = "capsule direction must be 0, 1 or 2", nullptr;
    // a is the capsule's long axis, b and c the two across it; direction 2 gives b = 0 and c = 1.
    const int a = direction, b = (a + 1) % 3, c = (a + 2) % 3;
    const float r = std::max(radius * std::max(scale[b], scale[c]), kMinExtent);
    // height is measured end to end, while Bullet wants only the part between the cap centres.
    // Radius 0.5 and height 2 along an axis scaled by 3 leave 6 - 1 = 5. A height below the
    // diameter leaves 0, which is a sphere.
    const float cylinder = std::max(height * scale[a] - 2 * r, 0.0f);
    if (a == 0) return std::make_unique<btCapsuleShapeX>(r, cylinder);
    if (a == 2) return std::make_unique<btCapsuleShapeZ>(r, cylinder);
    return std::make_unique<btCapsuleShape>(r, cylinder);
}

void CapsuleCollider::appendTriangles(std::vector<vec3>& p, std::vector<std::uint32_t>& i) const {
    std::vector<vec3> v;
    std::vector<std::uint32_t> idx;
    prism(8, v, idx);
    const glm::mat4 world = transform().localToWorld();
    const Pose pose = decompose(world);
    // There is no error to return here, so the direction is clamped to keep the scale lookups in
    // range.
    const int a = std::clamp(direction, 0, 2), b = (a + 1) % 3, c = (a + 2) % 3;
    const float r = radius * std::max(pose.scale[b], pose.scale[c]);
    const float h = std::max(height * pose.scale[a], 2 * r);
    glm::mat4 frame =
        glm::translate(glm::mat4(1), vec3(world * vec4(center, 1))) * glm::mat4_cast(pose.rotation);
    // The prism runs along Y; turn it onto the capsule's axis.
    if (a == 0) frame = glm::rotate(frame, -1.5707963f, vec3(0, 0, 1));
    // Both turns are applied before the scale in the matrix chain, so vertices are scaled first
    // and h always stretches the prism's own Y, whichever axis it ends up on.
    if (a == 2) frame = glm::rotate(frame, 1.5707963f, vec3(1, 0, 0));
    frame = glm::scale(frame, vec3(r, h, r));
    appendLocal(frame, v, idx, p, i);
}

// --- Mesh ----------------------------------------------------------------------------

void MeshCollider::describe(FieldTable<MeshCollider>& t) {
    describeBase(t);
    t.field("mesh", &MeshCollider::mesh);
    t.field("convex", &MeshCollider::convex);
}

std::unique_ptr<btCollisionShape> MeshCollider::makeShape(vec3 scale, bool wantConvex,
                                                          std::string& err) {
    if (!mesh || mesh->positions.empty()) return err = "mesh collider has no mesh", nullptr;
    for (const vec3& p : mesh->positions)
        if (!isFinite(p))
            return err = "mesh \"" + mesh->assetName() + "\" has a non-finite vertex", nullptr;
    // A hull is also the fallback for a mesh without a single whole triangle, since it needs only
    // the points.
    if (convex || wantConvex || mesh->indices.size() < 3) {
        auto hull = std::make_unique<btConvexHullShape>();
        // Passing false puts off the bounding box update for each point; the single
        // recalcLocalAabb() after the loop is therefore required.
        for (const vec3& p : mesh->positions) hull->addPoint(bt(p * scale), false);
        hull->recalcLocalAabb();
        hull->setMargin(0.01f);
        return hull;
    }
    auto tris = std::make_unique<btTriangleMesh>();
    const auto& ix = mesh->indices;
    const std::size_t n = mesh->positions.size();
    for (std::size_t i = 0; i + 2 < ix.size(); i += 3) {
        // Checked before the positions are read. One bad index rejects the whole shape.
        if (ix[i] >= n || ix[i + 1] >= n || ix[i + 2] >= n)
            return err = "mesh \"" + mesh->assetName() + "\" has an index out of range", nullptr;
        tris->addTriangle(bt(mesh->positions[ix[i]] * scale),
                          bt(mesh->positions[ix[i + 1]] * scale),
                          bt(mesh->positions[ix[i + 2]] * scale), false);
    }
    auto shape = std::make_unique<btBvhTriangleMeshShape>(tris.get(), true);
    triangles_ = std::move(tris);  // the shape reads the vertex data; it must outlive it
    return shape;
}

void MeshCollider::appendTriangles(std::vector<vec3>& p, std::vector<std::uint32_t>& i) const {
    if (!mesh || mesh->indices.size() < 3) return;
    const glm::mat4 frame = shapeFrame(transform().localToWorld());
    const std::size_t n = mesh->positions.size();
    std::vector<std::uint32_t> idx;
    idx.reserve(mesh->indices.size());
    for (std::size_t k = 0; k + 2 < mesh->indices.size(); k += 3) {
        std::uint32_t a = mesh->indices[k], b = mesh->indices[k + 1], c = mesh->indices[k + 2];
        // Nothing has reached the output buffers yet, so a bad index leaves the whole mesh out and
        // never a part of it.
        if (a >= n || b >= n || c >= n) return;
        // Meshes wind counter-clockwise seen from outside in our left-handed world, which is
        // the reverse of what the navigation builder reads; the stored normals decide.
        const vec3 fn = glm::cross(mesh->positions[b] - mesh->positions[a],
                                   mesh->positions[c] - mesh->positions[a]);
        if (mesh->normals.size() == n) {
            // The sum need not be normalised, as only the sign of the dot product matters: a face
            // normal of (0,-1,0) against a sum of (0,3,0) gives -3, and the triangle is flipped.
            const vec3 vn = mesh->normals[a] + mesh->normals[b] + mesh->normals[c];
            if (glm::dot(fn, vn) < 0) std::swap(b, c);
        }
        idx.insert(idx.end(), {a, b, c});
    }
    // Mirroring is handled in there, after the winding has been settled in the mesh's own space.
    appendLocal(frame, mesh->positions, idx, p, i);
}

}  // namespace nw
