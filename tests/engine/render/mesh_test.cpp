#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <tuple>

#include "engine/core/mesh.h"

namespace nw {
namespace {

// Positions welded on a fine grid, so that seams (the same corner with other normals or
// texture coordinates) count as one vertex.
std::tuple<int, int, int> weld(vec3 p) {
    return {static_cast<int>(std::lround(p.x * 1e4f)), static_cast<int>(std::lround(p.y * 1e4f)),
            static_cast<int>(std::lround(p.z * 1e4f))};
}

class PrimitiveMesh : public ::testing::TestWithParam<const char*> {};

TEST_P(PrimitiveMesh, IsWellFormedAndFitsTheUnitCube) {
    const auto mesh = makePrimitiveMesh(GetParam());
    ASSERT_TRUE(mesh);
    ASSERT_GT(mesh->triangleCount(), 0u);
    ASSERT_EQ(mesh->indices.size() % 3, 0u);
    ASSERT_EQ(mesh->normals.size(), mesh->positions.size());
    ASSERT_EQ(mesh->uvs.size(), mesh->positions.size());
    for (std::uint32_t i : mesh->indices) ASSERT_LT(i, mesh->positions.size());
    for (const vec3& n : mesh->normals) EXPECT_NEAR(glm::length(n), 1.0f, 1e-4f);

    const vec3 lo = mesh->boundsMin(), hi = mesh->boundsMax();
    for (int a = 0; a < 3; ++a) {
        EXPECT_GE(lo[a], -0.5f - 1e-5f);
        EXPECT_LE(hi[a], 0.5f + 1e-5f);
    }
    // Centred: the bounds are symmetric in x and z for every primitive.
    EXPECT_NEAR(lo.x, -hi.x, 1e-5f);
    EXPECT_NEAR(lo.z + hi.z, 0.0f, 1e-5f);
}

TEST_P(PrimitiveMesh, FacesPointOutwardAndAgreeWithTheirNormals) {
    const auto mesh = makePrimitiveMesh(GetParam());
    ASSERT_TRUE(mesh);
    // Every primitive is convex, so its vertex average lies inside (or on the plane, for
    // the flat one) and every face looks away from it.
    vec3 inside(0);
    for (const vec3& p : mesh->positions) inside += p;
    inside /= static_cast<float>(mesh->positions.size());
    const bool flat = std::string(GetParam()) == "plane" || std::string(GetParam()) == "disc";
    for (std::size_t t = 0; t < mesh->indices.size(); t += 3) {
        const std::uint32_t a = mesh->indices[t], b = mesh->indices[t + 1],
                            c = mesh->indices[t + 2];
        const vec3 pa = mesh->positions[a], pb = mesh->positions[b], pc = mesh->positions[c];
        const vec3 n = glm::cross(pb - pa, pc - pa);
        ASSERT_GT(glm::length(n), 1e-7f) << "degenerate triangle " << t / 3;
        const vec3 centroid = (pa + pb + pc) / 3.0f;
        if (flat)
            EXPECT_GT(n.y, 0) << "triangle " << t / 3;
        else
            EXPECT_GT(glm::dot(n, centroid - inside), 0) << "triangle " << t / 3 << " faces inward";
        for (std::uint32_t v : {a, b, c})
            EXPECT_GT(glm::dot(glm::normalize(n), mesh->normals[v]), 0.2f) << "triangle " << t / 3;
    }
}

TEST_P(PrimitiveMesh, SolidsAreClosed) {
    for (const char* open : {"plane", "disc", "tube"})
        if (std::string(GetParam()) == open) GTEST_SKIP() << "an open surface";
    const auto mesh = makePrimitiveMesh(GetParam());
    ASSERT_TRUE(mesh);
    // Closed and consistently wound: every directed edge is matched by exactly one edge
    // running the other way.
    std::map<std::pair<std::tuple<int, int, int>, std::tuple<int, int, int>>, int> edges;
    for (std::size_t t = 0; t < mesh->indices.size(); t += 3)
        for (int k = 0; k < 3; ++k) {
            const auto p = weld(mesh->positions[mesh->indices[t + k]]);
            const auto q = weld(mesh->positions[mesh->indices[t + (k + 1) % 3]]);
            ++edges[{p, q}];
        }
    for (const auto& [e, count] : edges) {
        EXPECT_EQ(count, 1) << "an edge is used twice in the same direction";
        const auto back = edges.find({e.second, e.first});
        EXPECT_TRUE(back != edges.end() && back->second == 1) << "an open edge";
    }
}

INSTANTIATE_TEST_SUITE_P(All, PrimitiveMesh,
                         ::testing::Values("box", "plane", "cylinder", "cone", "sphere", "capsule",
                                           "wedge", "disc", "tube", "sphereLow"));

TEST(PrimitiveMeshNames, ShapesHaveTheirDocumentedSizes) {
    struct Case {
        const char* name;
        vec3 lo, hi;
    };
    const Case cases[] = {
        {"box", vec3(-0.5f), vec3(0.5f)},
        {"plane", {-0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}},
        {"cylinder", vec3(-0.5f), vec3(0.5f)},
        {"sphere", vec3(-0.5f), vec3(0.5f)},
        {"capsule", {-0.25f, -0.5f, -0.25f}, {0.25f, 0.5f, 0.25f}},
        {"wedge", vec3(-0.5f), vec3(0.5f)},
        {"disc", {-0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}},
        {"tube", vec3(-0.5f), vec3(0.5f)},
        {"sphereLow", vec3(-0.5f), vec3(0.5f)},
    };
    for (const Case& c : cases) {
        const auto m = makePrimitiveMesh(c.name);
        ASSERT_TRUE(m) << c.name;
        for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(m->boundsMin()[a], c.lo[a], 1e-4f) << c.name << " axis " << a;
            EXPECT_NEAR(m->boundsMax()[a], c.hi[a], 1e-4f) << c.name << " axis " << a;
        }
    }
    // The wedge rises toward +Z: its top edge is at the far end.
    const auto wedge = makePrimitiveMesh("wedge");
    for (const vec3& p : wedge->positions)
        if (p.y > 0.4f) {
            EXPECT_GT(p.z, 0.4f);
        }
    EXPECT_EQ(makePrimitiveMesh("teapot"), nullptr);
    EXPECT_LE(makePrimitiveMesh("sphereLow")->triangleCount() * 6,
              makePrimitiveMesh("sphere")->triangleCount());
    const Mesh empty;
    EXPECT_EQ(empty.boundsMin(), vec3(0));
}

// The map draws a round shape as a disc and the trees stand on tubes where they were cylinders:
// each must be exactly the cylinder's own faces (the disc its top moved down by half), or the
// picture changes.
TEST(PrimitiveMeshNames, DiscAndTubeAreTheCylindersFaces) {
    const auto cyl = makePrimitiveMesh("cylinder");
    using Corner = std::tuple<std::tuple<int, int, int>, std::tuple<int, int, int>, int, int>;
    std::map<std::tuple<Corner, Corner, Corner>, int> faces;
    const auto corner = [](const Mesh& m, std::uint32_t i, vec3 shift) {
        return Corner{weld(m.positions[i] + shift), weld(m.normals[i]),
                      static_cast<int>(std::lround(m.uvs[i].x * 1e4f)),
                      static_cast<int>(std::lround(m.uvs[i].y * 1e4f))};
    };
    const auto faceAt = [&](const Mesh& m, std::size_t t, vec3 shift) {
        return std::tuple{corner(m, m.indices[t], shift), corner(m, m.indices[t + 1], shift),
                          corner(m, m.indices[t + 2], shift)};
    };
    for (std::size_t t = 0; t < cyl->indices.size(); t += 3) ++faces[faceAt(*cyl, t, vec3(0))];
    for (const auto& [name, shift] : {std::pair{"disc", vec3(0, 0.5f, 0)}, {"tube", vec3(0)}}) {
        const auto m = makePrimitiveMesh(name);
        ASSERT_TRUE(m) << name;
        for (std::size_t t = 0; t < m->indices.size(); t += 3)
            EXPECT_TRUE(faces.count(faceAt(*m, t, shift))) << name << " triangle " << t / 3;
    }
    EXPECT_EQ(makePrimitiveMesh("disc")->triangleCount() +
                  makePrimitiveMesh("tube")->triangleCount() + 16,
              cyl->triangleCount());  // and the bottom, which nobody sees on a map or a trunk
}

}  // namespace
}  // namespace nw
