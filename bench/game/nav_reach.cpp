// How close the monster's navigation mesh lets it come to every place a player can be, in
// both chapters, and where its patrol starts. A caught player (within 7 m) is killed within
// 6; a place the monster can come within 7 of but not within 6 is one where it used to hold
// the player frozen, so the table counts them and names the first few.
//
//     build/release/bench/game/nav_reach            # both chapters, a 0.5 m grid
//     build/release/bench/game/nav_reach 1.0 "test 2"
//
// The player's places are the grid points on a second mesh built from the same static
// colliders for the player's own size (0.45 m round, 1.1 m crouched in a hiding place,
// 0.45 m steps) that a walk from the start reaches. The distance is the monster's root (a
// metre over its mesh) to a standing player's feet, as the monster measures it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/nav/navigation.h"
#include "game/install.h"
#include "game/threats/Ai_Sirenna.h"

namespace {

using namespace nw;

float flat(vec3 a, vec3 b) {
    return glm::distance(vec2(a.x, a.z), vec2(b.x, b.z));
}

// The end of the path from `from` to `to` reaches `to`.
bool reaches(const NavigationSystem& nav, vec3 from, vec3 to, std::vector<vec3>& corners) {
    return nav.findPath(from, to, corners) && !corners.empty() && flat(corners.back(), to) < 0.5f &&
           std::abs(corners.back().y - to.y) < 0.6f;
}

// Grid points on a mesh, one per grid cell and floor (the basement under the house), each
// within `within` of a point reached from `from`.
std::vector<vec3> pointsOn(const NavigationSystem& nav, vec3 from, float step, float half) {
    std::vector<vec3> out, corners;
    for (float y : {0.0f, -3.5f})
        for (float x = -half; x <= half; x += step)
            for (float z = -half; z <= half; z += step) {
                vec3 q;
                if (!nav.nearestPoint(vec3(x, y, z), q) || flat(q, vec3(x, 0, z)) > 0.05f ||
                    std::abs(q.y - y) > 1.5f)
                    continue;
                if (reaches(nav, from, q, corners)) out.push_back(q);
            }
    return out;
}

void chapter(const char* scene, float step) {
    EngineConfig cfg;
    cfg.contentDir = std::string(NW_SOURCE_DIR) + "/content";
    cfg.headless = true;
    cfg.peaceful = true;  // nothing moves: the monster stays where it is authored
    auto e = std::make_unique<Engine>(cfg);
    e->log().quiet = true;
    installFacilities(*e, true);
    installGame(*e);
    e->renderEnabled = false;
    std::string err;
    if (!e->loadSceneIndex(err) || !e->loadSceneNow(scene, err)) {
        std::fprintf(stderr, "nav_reach: %s\n", err.c_str());
        std::exit(1);
    }
    NavigationSystem* monsterNav = navigationOf(*e);
    Scene& s = e->scene();
    GameObject* player = s.findWithTag("Player");
    auto* monster = s.findComponent<Ai_Sirenna>();
    if (!monsterNav || !player || !monster) {
        std::fprintf(stderr, "nav_reach: %s has no navigation, player or monster\n", scene);
        std::exit(1);
    }
    const vec3 start = player->transform().position();
    const vec3 lair = monster->transform().position();

    NavigationSystem playerNav(*e);
    std::vector<vec3> positions;
    std::vector<std::uint32_t> indices;
    collectStaticGeometry(s, positions, indices);
    NavSettings ps = monsterNav->settings();
    ps.agentRadius = 0.45f;
    ps.agentHeight = 1.1f;
    ps.agentClimb = 0.45f;
    if (!playerNav.build(positions, indices, ps)) {
        std::fprintf(stderr, "nav_reach: the player's mesh of %s did not build\n", scene);
        std::exit(1);
    }

    constexpr float kHalf = 70;
    const std::vector<vec3> places = pointsOn(playerNav, start, step, kHalf);
    const std::vector<vec3> reach = pointsOn(*monsterNav, lair, 1.0f, kHalf);
    int within6 = 0, band = 0, beyond = 0;
    float worst = 0;
    std::vector<vec3> bandAt;
    std::vector<vec3> corners;
    for (const vec3& p : places) {
        // The mesh right by the place when the monster gets there, else the nearest of the
        // points it reaches.
        float best = 1e9f;
        vec3 q;
        if (monsterNav->nearestPoint(p, q) && flat(q, p) < 1.5f &&
            reaches(*monsterNav, lair, q, corners))
            best = glm::distance(p, q + vec3(0, 1, 0));
        else
            for (const vec3& r : reach) best = std::min(best, glm::distance(p, r + vec3(0, 1, 0)));
        if (best < Ai_Sirenna::kKillRange) {
            ++within6;
            worst = std::max(worst, best);
        } else if (best < Ai_Sirenna::kCatchRange) {
            ++band;
            if (bandAt.size() < 8) bandAt.push_back(p);
        } else {
            ++beyond;
        }
    }
    std::printf("| %s | %zu | %d | %.2f | %d | %d |\n", scene, places.size(), within6, worst, band,
                beyond);
    for (const vec3& p : bandAt)
        std::printf("|   within 7, not 6: (%.1f, %.1f, %.1f) | | | | | |\n", p.x, p.y, p.z);

    // The patrol: its points against the start, and the first (silent) walk to tree4.
    float nearest = 1e9f;
    for (GameObject* t : {monster->tree1, monster->tree2, monster->tree3, monster->tree4,
                          monster->tree5, monster->tree6, monster->tree7})
        if (t) nearest = std::min(nearest, flat(t->transform().position(), start));
    float closest = flat(lair, start);
    if (monster->tree4 &&
        monsterNav->findPath(lair, monster->tree4->transform().position(), corners)) {
        vec3 a = lair;
        for (const vec3& c : corners) {
            for (float t = 0; t <= 1; t += 0.05f)
                closest = std::min(closest, flat(a + (c - a) * t, start));
            a = c;
        }
    }
    std::printf(
        "|   patrol: nearest point %.1f m from the start; the first walk starts %.1f m away "
        "and comes no nearer than %.1f m | | | | | |\n",
        nearest, flat(lair, start), closest);
}

}  // namespace

int main(int argc, char** argv) {
    const float step = argc > 1 ? std::strtof(argv[1], nullptr) : 0.5f;
    std::vector<const char*> scenes;
    for (int i = 2; i < argc; ++i) scenes.push_back(argv[i]);
    if (scenes.empty()) scenes = {"test 2", "test 3"};
    std::printf("Monster's reach over a %.2f m grid of the player's places\n", step);
    std::printf(
        "| scene | player's places | monster within 6 | farthest of those, m | within 7 "
        "only | beyond 7 |\n|---|---|---|---|---|---|\n");
    for (const char* s : scenes) chapter(s, step);
}
