#pragma once
// Navigation on Recast, Detour and DetourCrowd. At scene load the NavigationSystem builds
// a navigation mesh from the scene's static colliders (non-trigger colliders with no
// Rigidbody on their object or above it); NavMeshAgent components walk it as crowd agents
// in frame step 5.
//
// Scene fields:
//   NavMeshAgent  speed, acceleration, angularSpeed, stoppingDistance, radius, height,
//                 baseOffset
// Scene settings: "navigation": {"agentRadius": 0.5, "agentHeight": 2, "agentClimb": 0.4,
//                                "maxSlope": 45, "cellSize": 0.2, "cellHeight": 0.1}
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/system.h"
#include "engine/physics/physics_system.h"

namespace nw {

class Engine;
class NavigationSystem;

// An actor that walks the navigation mesh toward its destination, turning (yaw only) toward
// its motion. Switched off (enabled flag) it stands where it is.
class NavMeshAgent : public Component {
  public:
    ~NavMeshAgent() override;
    static void describe(FieldTable<NavMeshAgent>& t);

    float speed = 3.5f;          // metres per second
    float acceleration = 8;      // metres per second squared
    float angularSpeed = 120;    // degrees per second
    float stoppingDistance = 0;  // metres from the destination where it stops
    float radius = 0.5f;         // for avoiding other agents
    float height = 2;
    float baseOffset = 0;  // the object's height above the mesh

    // Walks toward the point on the mesh nearest to p. False (with a message) for a point
    // that is not finite.
    bool setDestination(vec3 p);
    vec3 destination() const { return destination_; }
    // Along the path, to the destination; 0 without one.
    float remainingDistance() const;
    vec3 velocity() const;
    bool hasPath() const;

    void onEnable() override;
    void onDisable() override;

  private:
    friend class NavigationSystem;
    NavigationSystem* system_ = nullptr;
    int index_ = -1;  // crowd agent, -1 while not on the mesh
    vec3 destination_{0, 0, 0};
    vec3 target_{0, 0, 0};  // the destination snapped to the mesh
    bool hasDestination_ = false;
    bool stopped_ = false;     // within stopping distance: held still
    vec3 placed_{0, 0, 0};     // object position last written
    double plannedAt_ = -1e9;  // game time of the last full path search
};

struct NavSettings {
    float agentRadius = 0.5f;
    float agentHeight = 2;
    float agentClimb = 0.4f;
    float maxSlope = 45;  // degrees
    float cellSize = 0.2f;
    float cellHeight = 0.1f;
};

class NavigationSystem : public System {
  public:
    explicit NavigationSystem(Engine& engine);
    ~NavigationSystem() override;

    // After the physics (0), before animation and audio, which read the agents' poses.
    int order() const override { return 10; }
    void sceneLoaded(Scene& scene) override;
    void sceneUnloading(Scene& scene) override;
    void lateUpdate(float dt) override;

    // Builds from the scene's static colliders and its settings (done at scene load; code
    // that builds a scene by hand calls it itself).
    bool rebuild(Scene& scene);
    // Builds from triangles (outward facing, cross(b - a, c - a) up for floors). With a
    // cache name the mesh is taken from the engine's build cache when one was made from the
    // same triangles and settings, and kept there after a build.
    bool build(const std::vector<vec3>& positions, const std::vector<std::uint32_t>& indices,
               const NavSettings& settings, std::string_view cacheName = {});
    // Whether the current mesh came from the build cache.
    bool fromCache() const { return fromCache_; }
    bool ready() const;
    const NavSettings& settings() const { return settings_; }

    // Corners of the path from the mesh point nearest `from` to the one nearest `to`.
    bool findPath(vec3 from, vec3 to, std::vector<vec3>& corners) const;
    bool nearestPoint(vec3 p, vec3& out) const;
    // Edges of the mesh's polygons.
    void debugLines(std::vector<DebugLine>& out) const;
    std::size_t polygonCount() const;

    // --- Used by the agents ---
    void addAgent(NavMeshAgent& a);
    void removeAgent(NavMeshAgent& a);
    void requestMove(NavMeshAgent& a);

  private:
    friend class NavMeshAgent;
    struct Mesh;
    bool nearestPoly(vec3 p, vec3& out, std::uint64_t& ref) const;
    void place(NavMeshAgent& a);
    void steer(NavMeshAgent& a, float dt);
    bool followTarget(NavMeshAgent& a, vec3 on, std::uint64_t ref, double now);

    Engine* engine_;
    NavSettings settings_;
    std::unique_ptr<Mesh> mesh_;
    bool fromCache_ = false;
    // Takes the Detour mesh data (dtAlloc'd; owned from here on) and makes the query and
    // the crowd over it.
    bool adopt(unsigned char* data, int size, const NavSettings& s);
    std::vector<NavMeshAgent*> agents_;
};

NavigationSystem* navigationOf(Engine& engine);
// The scene's static collider geometry as triangles, as the builder reads it.
void collectStaticGeometry(Scene& scene, std::vector<vec3>& positions,
                           std::vector<std::uint32_t>& indices);
void installNavigation(Engine& engine);

}  // namespace nw
