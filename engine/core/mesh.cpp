#include "engine/core/mesh.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace nw {

// Winding: for every triangle (a, b, c), cross(b - a, c - a) points out of the solid, so
// floors face up for the navigation builder and the renderer can cull the far side.

vec3 Mesh::boundsMin() const {
    if (positions.empty()) return vec3(0);
    vec3 m(std::numeric_limits<float>::max());
    for (const vec3& p : positions) m = glm::min(m, p);
    return m;
}

vec3 Mesh::boundsMax() const {
    if (positions.empty()) return vec3(0);
    vec3 m(std::numeric_limits<float>::lowest());
    for (const vec3& p : positions) m = glm::max(m, p);
    return m;
}

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr int kSegments = 16;  // around the round primitives: low-poly on purpose

class Builder {
  public:
    explicit Builder(Mesh& m) : m_(m) {}
    std::uint32_t vertex(vec3 p, vec3 n, vec2 uv) {
        m_.positions.push_back(p);
        m_.normals.push_back(glm::normalize(n));
        m_.uvs.push_back(uv);
        return static_cast<std::uint32_t>(m_.positions.size() - 1);
    }
    // Adds (a, b, c), flipped if needed so that its face normal agrees with `out`.
    void triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c, vec3 out) {
        const vec3 n =
            glm::cross(m_.positions[b] - m_.positions[a], m_.positions[c] - m_.positions[a]);
        if (glm::dot(n, out) < 0) std::swap(b, c);
        m_.indices.insert(m_.indices.end(), {a, b, c});
    }
    // A flat quad from four corners in order around it; `n` is its outward normal.
    void quad(vec3 p0, vec3 p1, vec3 p2, vec3 p3, vec3 n) {
        const auto a = vertex(p0, n, {0, 0}), b = vertex(p1, n, {1, 0});
        const auto c = vertex(p2, n, {1, 1}), d = vertex(p3, n, {0, 1});
        triangle(a, b, c, n);
        triangle(a, c, d, n);
    }
    // A flat disc at height y facing up (facing = 1) or down (-1).
    void disc(float y, float radius, float facing) {
        const vec3 n(0, facing, 0);
        const auto centre = vertex({0, y, 0}, n, {0.5f, 0.5f});
        std::uint32_t prev = 0;
        for (int i = 0; i <= kSegments; ++i) {
            const float a = 2 * kPi * static_cast<float>(i) / kSegments;
            const float c = std::cos(a), s = std::sin(a);
            const auto v =
                vertex({c * radius, y, s * radius}, n, {0.5f + 0.5f * c, 0.5f + 0.5f * s});
            if (i > 0) triangle(centre, prev, v, n);
            prev = v;
        }
    }
    // A ring of latitude rows (a lathe): profile points (radius, y) with their normals'
    // (radial, y) parts, from bottom to top; u wraps around, v follows the profile.
    void lathe(const std::vector<vec2>& profile, const std::vector<vec2>& normals,
               int segments = kSegments) {
        const auto base = static_cast<std::uint32_t>(m_.positions.size());
        const int rows = static_cast<int>(profile.size());
        for (int r = 0; r < rows; ++r)
            for (int i = 0; i <= segments; ++i) {
                const float a = 2 * kPi * static_cast<float>(i) / segments;
                const float c = std::cos(a), s = std::sin(a);
                const vec3 p(c * profile[r].x, profile[r].y, s * profile[r].x);
                const vec3 n(c * normals[r].x, normals[r].y, s * normals[r].x);
                vertex(p, n,
                       {static_cast<float>(i) / segments, static_cast<float>(r) / (rows - 1)});
            }
        const int stride = segments + 1;
        for (int r = 0; r + 1 < rows; ++r)
            for (int i = 0; i < segments; ++i) {
                const auto a = base + static_cast<std::uint32_t>(r * stride + i);
                const auto b = a + 1, c = a + static_cast<std::uint32_t>(stride), d = c + 1;
                const vec3 out = m_.normals[a] + m_.normals[d];
                // Degenerate triangles at the poles (radius 0) are skipped.
                if (glm::length(m_.positions[b] - m_.positions[a]) > 1e-6f) triangle(a, b, d, out);
                if (glm::length(m_.positions[d] - m_.positions[c]) > 1e-6f) triangle(a, d, c, out);
            }
    }

  private:
    Mesh& m_;
};

void makeBox(Builder& b) {
    const float h = 0.5f;
    b.quad({-h, -h, -h}, {h, -h, -h}, {h, h, -h}, {-h, h, -h}, {0, 0, -1});  // back (-Z)
    b.quad({h, -h, h}, {-h, -h, h}, {-h, h, h}, {h, h, h}, {0, 0, 1});       // front (+Z)
    b.quad({-h, -h, h}, {-h, -h, -h}, {-h, h, -h}, {-h, h, h}, {-1, 0, 0});  // left
    b.quad({h, -h, -h}, {h, -h, h}, {h, h, h}, {h, h, -h}, {1, 0, 0});       // right
    b.quad({-h, h, -h}, {h, h, -h}, {h, h, h}, {-h, h, h}, {0, 1, 0});       // top
    b.quad({-h, -h, h}, {h, -h, h}, {h, -h, -h}, {-h, -h, -h}, {0, -1, 0});  // bottom
}

void makeWedge(Builder& b) {
    // Ramp: full height at +Z, nothing at -Z; bottom, back wall, slope and two sides.
    const float h = 0.5f;
    b.quad({-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}, {0, -1, 0});  // bottom
    b.quad({-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}, {0, 0, 1});       // back wall
    b.quad({-h, -h, -h}, {h, -h, -h}, {h, h, h}, {-h, h, h}, glm::normalize(vec3(0, 1, -1)));
    for (float x : {-h, h}) {
        const vec3 n(x > 0 ? 1.0f : -1.0f, 0, 0);
        const auto p = b.vertex({x, -h, -h}, n, {0, 0});
        const auto q = b.vertex({x, -h, h}, n, {1, 0});
        const auto r = b.vertex({x, h, h}, n, {1, 1});
        b.triangle(p, q, r, n);
    }
}

void makeTube(Builder& b) {
    b.lathe({{0.5f, -0.5f}, {0.5f, 0.5f}}, {{1, 0}, {1, 0}});
}

void makeCylinder(Builder& b) {
    makeTube(b);
    b.disc(0.5f, 0.5f, 1);
    b.disc(-0.5f, 0.5f, -1);
}

void makeDisc(Builder& b) {
    b.disc(0, 0.5f, 1);
}

void makeCone(Builder& b) {
    // Slant normal of a cone of radius 0.5 and height 1: (1, 0.5) normalised.
    const vec2 n = glm::normalize(vec2(1.0f, 0.5f));
    b.lathe({{0.5f, -0.5f}, {0.0f, 0.5f}}, {n, n});
    b.disc(-0.5f, 0.5f, -1);
}

// Rows of a sphere cap from angle a0 to a1 (radians from the south pole), radius r,
// centred at height cy.
void sphereRows(float r, float cy, float a0, float a1, int rows, std::vector<vec2>& prof,
                std::vector<vec2>& norm) {
    for (int i = 0; i <= rows; ++i) {
        const float a = a0 + (a1 - a0) * static_cast<float>(i) / rows;
        const vec2 n(std::sin(a), -std::cos(a));
        prof.push_back({std::max(0.0f, r * n.x), cy + r * n.y});
        norm.push_back(n);
    }
}

void makeSphere(Builder& b) {
    std::vector<vec2> prof, norm;
    sphereRows(0.5f, 0, 0, kPi, 10, prof, norm);
    b.lathe(prof, norm);
}

// For what never covers more than a few pixels (a fly): an eighth of the triangles.
void makeSphereLow(Builder& b) {
    std::vector<vec2> prof, norm;
    sphereRows(0.5f, 0, 0, kPi, 4, prof, norm);
    b.lathe(prof, norm, 8);
}

void makeCapsule(Builder& b) {
    std::vector<vec2> prof, norm;
    sphereRows(0.25f, -0.25f, 0, kPi / 2, 4, prof, norm);
    sphereRows(0.25f, 0.25f, kPi / 2, kPi, 4, prof, norm);
    b.lathe(prof, norm);
}

void makePlane(Builder& b) {
    const float h = 0.5f;
    b.quad({-h, 0, -h}, {-h, 0, h}, {h, 0, h}, {h, 0, -h}, {0, 1, 0});
}

}  // namespace

std::shared_ptr<Mesh> makePrimitiveMesh(std::string_view name) {
    using Make = void (*)(Builder&);
    static constexpr std::pair<std::string_view, Make> kPrimitives[] = {
        {"box", makeBox},           {"plane", makePlane},
        {"cylinder", makeCylinder}, {"cone", makeCone},
        {"sphere", makeSphere},     {"capsule", makeCapsule},
        {"wedge", makeWedge},       {"disc", makeDisc},
        {"tube", makeTube},         {"sphereLow", makeSphereLow},
    };
    for (const auto& [n, make] : kPrimitives)
        if (n == name) {
            auto mesh = std::make_shared<Mesh>();
            Builder b(*mesh);
            make(b);
            return mesh;
        }
    return nullptr;
}

}  // namespace nw
