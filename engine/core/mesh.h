#pragma once
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/assets.h"
#include "engine/core/math.h"

namespace nw {

// Triangle geometry on the CPU, shared by the renderer (which uploads it), the physics
// (mesh colliders) and the navigation-mesh builder. Scenes name meshes "asset:mesh/NAME".
//
// Primitives, each centred at the origin and fitting the unit cube [-0.5, 0.5]^3:
// "box", "plane" (1 x 1 in XZ at y = 0, facing +Y), "cylinder" and "cone" (diameter 1,
// height 1, along Y), "sphere" (diameter 1), "capsule" (diameter 0.5, height 1, along Y),
// "wedge" (a ramp rising toward +Z). Lighter ones for what shows only a part or a few pixels:
// "disc" (the cylinder's top face, at y = 0), "tube" (the cylinder's side, open at both
// ends: a trunk whose ends are in the ground and the crown), "sphereLow" (8 segments round
// and 4 rows, 48 triangles instead of 288: flies). Composite models are built from
// primitives in prefabs.
class Mesh : public Asset {
  public:
    static constexpr const char* kKind = "mesh";

    std::vector<vec3> positions;
    std::vector<vec3> normals;
    std::vector<vec2> uvs;
    std::vector<std::uint32_t> indices;  // three per triangle, counter-clockwise seen from outside

    std::size_t triangleCount() const { return indices.size() / 3; }
    vec3 boundsMin() const;
    vec3 boundsMax() const;
};

// A primitive by name (see above), or null for an unknown name.
std::shared_ptr<Mesh> makePrimitiveMesh(std::string_view name);

}  // namespace nw
