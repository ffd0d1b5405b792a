// Building the navigation mesh of a 120 x 120 m level, and a crowd update with the two
// agents a chapter has.
#include <benchmark/benchmark.h>

#include "engine/core/engine.h"
#include "engine/nav/navigation.h"
#include "engine/physics/physics.h"

namespace {

using namespace nw;

// Floor plus 250 obstacles (houses, fences, crates) on a fixed pattern.
void level(Engine& e) {
    auto box = [&](vec3 p, vec3 s, float yaw) {
        GameObject& o = e.scene().createObject("box");
        o.transform().setPosition(p);
        o.transform().setEulerAngles({0, yaw, 0});
        e.registry().create<BoxCollider>(o, "BoxCollider").size = s;
    };
    // The slab is 1 thick and centred at -0.5, so its top face lies at y = 0, the height the
    // agents start and walk at.
    box({0, -0.5f, 0}, {120, 1, 120}, 0);
    for (int i = 0; i < 250; ++i) {
        // Both multipliers share no factor with 110, so 110 boxes in a row get different places
        // before the pattern repeats. Box 3 gives 111 % 110 - 55 = -54 and 183 % 110 - 55 = 18.
        // Centres stay within -55 to 54, inside the floor's edge at 60.
        const float x = float((i * 37) % 110) - 55, z = float((i * 61) % 110) - 55;
        box({x, 1, z}, {1.0f + float(i % 4), 2, 1.0f + float(i % 3)}, float(i * 17 % 90));
    }
}

void BM_BuildNavMesh120m(benchmark::State& state) {
    Engine e{EngineConfig{}};
    e.log().quiet = true;
    installPhysics(e);
    installNavigation(e);
    level(e);
    NavigationSystem* nav = navigationOf(e);
    std::vector<vec3> positions;
    std::vector<std::uint32_t> indices;
    // Collected once ahead of the loop, so the timing covers the build alone and each iteration
    // gets the same input.
    collectStaticGeometry(e.scene(), positions, indices);
    for (auto _ : state) benchmark::DoNotOptimize(nav->build(positions, indices, NavSettings{}));
    state.counters["polygons"] = double(nav->polygonCount());
}
BENCHMARK(BM_BuildNavMesh120m)->Unit(benchmark::kMillisecond);

void BM_CrowdUpdateTwoAgents(benchmark::State& state) {
    Engine e{EngineConfig{}};
    e.log().quiet = true;
    installPhysics(e);
    installNavigation(e);
    level(e);
    NavigationSystem* nav = navigationOf(e);
    nav->rebuild(e.scene());
    NavMeshAgent* agents[2];
    for (int i = 0; i < 2; ++i) {
        GameObject& o = e.scene().createObject("agent");
        o.transform().setPosition({-50.0f + 4 * float(i), 0, -50});
        agents[i] = &e.registry().create<NavMeshAgent>(o, "NavMeshAgent");
    }
    e.scene().begin();
    // The counter is raised inside the test, so the division below sees it one higher: frame 0
    // sends both agents to (50, 0, 50), frame 600 back to (-50, 0, -50). At 1/60 s a step that is
    // a new trip every 10 simulated seconds.
    int frame = 0;
    for (auto _ : state) {
        // New far destinations now and then, as the monster's patrol draws them.
        if (frame++ % 600 == 0)
            for (int i = 0; i < 2; ++i)
                agents[i]->setDestination((frame / 600) % 2 ? vec3(-50, 0, -50) : vec3(50, 0, 50));
        nav->lateUpdate(1 / 60.f);
    }
}
BENCHMARK(BM_CrowdUpdateTwoAgents)->Unit(benchmark::kMicrosecond);

}  // namespace
