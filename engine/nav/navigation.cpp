/*
 * Turns a scene's static colliders into a Detour navigation mesh, answers nearest-point and path
 * queries on it, and walks agents over it with a Detour crowd. rebuild() gathers triangles and
 * settings, build() takes the mesh from the cache or runs Recast, and adopt() installs it and
 * places the waiting agents. Each lateUpdate() then checks for moved objects and arrivals, steps
 * the crowd and copies the results to the transforms. index_ links an agent to its crowd slot; -1
 * means it has none, and it must be reset whenever mesh_ goes, since the crowd goes too.
 */
#include "engine/nav/navigation.h"

#include <cstring>

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/physics/physics.h"

namespace nw {

namespace {

// Owners of Recast and Detour objects, freed by their own functions.
template <class T, void (*Free)(T*)>
struct Freer {
    void operator()(T* p) const { Free(p); }
};
template <class T, void (*Free)(T*)>
using Owned = std::unique_ptr<T, Freer<T, Free>>;

using Heightfield = Owned<rcHeightfield, rcFreeHeightField>;
using CompactHeightfield = Owned<rcCompactHeightfield, rcFreeCompactHeightfield>;
using ContourSet = Owned<rcContourSet, rcFreeContourSet>;
using PolyMesh = Owned<rcPolyMesh, rcFreePolyMesh>;
using PolyMeshDetail = Owned<rcPolyMeshDetail, rcFreePolyMeshDetail>;
using NavMesh = Owned<dtNavMesh, dtFreeNavMesh>;
using NavQuery = Owned<dtNavMeshQuery, dtFreeNavMeshQuery>;
using Crowd = Owned<dtCrowd, dtFreeCrowd>;

constexpr unsigned short kWalkFlag = 1;
constexpr int kMaxAgents = 64;
constexpr int kMaxPath = 256;
const float kNearExtents[3] = {2, 4, 2};
const float kFarExtents[3] = {50, 100, 50};  // a destination far off the mesh still snaps

// Zero, negative, infinite and non-numeric values fall back with a warning; a missing key falls
// back silently.
float readSetting(const nlohmann::json& j, const char* key, float fallback, Log& log) {
    if (!j.contains(key)) return fallback;
    const auto& v = j[key];
    if (v.is_number() && std::isfinite(v.get<double>()) && v.get<double>() > 0)
        return v.get<float>();
    log.warn(std::string("navigation: setting \"") + key + "\" must be a positive number; using " +
             std::to_string(fallback));
    return fallback;
}

}  // namespace

// Members are destroyed in reverse order, so the crowd and the query go before the mesh they were
// initialised with; keep nav first. findPath() calls share the scratch arrays, so two must not run
// at once.
struct NavigationSystem::Mesh {
    NavMesh nav;
    NavQuery query;
    Crowd crowd;
    dtQueryFilter filter;
    // Scratch for path queries, so that a query allocates nothing.
    mutable dtPolyRef path[kMaxPath];
    mutable float straight[kMaxPath * 3];
    mutable unsigned char straightFlags[kMaxPath];
    mutable dtPolyRef straightRefs[kMaxPath];
};

NavigationSystem::NavigationSystem(Engine& engine) : engine_(&engine) {}
// Agents can outlive the system; with system_ cleared, their destructors and onDisable() do not
// call back into it.
NavigationSystem::~NavigationSystem() {
    for (NavMeshAgent* a : agents_) a->system_ = nullptr, a->index_ = -1;
}

NavigationSystem* navigationOf(Engine& engine) {
    return engine.system<NavigationSystem>();
}

bool NavigationSystem::ready() const {
    return mesh_ != nullptr;
}

void NavigationSystem::sceneLoaded(Scene& scene) {
    rebuild(scene);
}

void NavigationSystem::sceneUnloading(Scene&) {
    for (NavMeshAgent* a : agents_) a->index_ = -1;
    mesh_.reset();
}

// --- Building ----------------------------------------------------------------------

void collectStaticGeometry(Scene& scene, std::vector<vec3>& positions,
                           std::vector<std::uint32_t>& indices) {
    // Whatever can move is left out, because the mesh is not rebuilt when something moves.
    for (const auto& o : scene.objects()) {
        if (!o->activeInHierarchy()) continue;
        bool onBody = false;
        // A Rigidbody on the object or on an ancestor carries the collider along, so the whole
        // chain is searched.
        for (const Transform* t = &o->transform(); t && !onBody; t = t->parent())
            onBody = t->gameObject().getComponent<Rigidbody>() != nullptr;
        if (onBody) continue;
        for (const auto& k : o->components()) {
            const auto* c = dynamic_cast<const Collider*>(k.get());
            if (!c || !c->enabled() || c->isTrigger) continue;
            // A character's own shape would otherwise be baked in as an obstacle where it happens
            // to stand.
            if (dynamic_cast<const CharacterController*>(c)) continue;
            // One non-finite vertex would spoil the bounds, and with them the grid for the whole
            // scene.
            if (!isFinite(o->transform().position())) continue;
            c->appendTriangles(positions, indices);
        }
    }
}

// A setting that is not given keeps its NavSettings default. False means that no mesh stands, and
// the scene runs on without one.
bool NavigationSystem::rebuild(Scene& scene) {
    NavSettings s;
    const auto& all = scene.settings();
    if (all.contains("navigation") && all["navigation"].is_object()) {
        const auto& j = all["navigation"];
        Log& log = engine_->log();
        s.agentRadius = readSetting(j, "agentRadius", s.agentRadius, log);
        s.agentHeight = readSetting(j, "agentHeight", s.agentHeight, log);
        s.agentClimb = readSetting(j, "agentClimb", s.agentClimb, log);
        s.maxSlope = readSetting(j, "maxSlope", s.maxSlope, log);
        s.cellSize = readSetting(j, "cellSize", s.cellSize, log);
        // Read after cellSize, because its fallback is half of that: a cellSize of 0.3 gives 0.15.
        s.cellHeight = readSetting(j, "cellHeight", s.cellSize / 2, log);
    }
    std::vector<vec3> positions;
    std::vector<std::uint32_t> indices;
    collectStaticGeometry(scene, positions, indices);
    const bool ok = build(positions, indices, s, "navmesh-" + scene.name());
    // A scene without agents (the menu) needs no mesh, and its lack is nobody's problem.
    if (!ok && scene.findComponent<NavMeshAgent>())
        engine_->log().warnOnce("navigation/" + scene.name(),
                                "navigation: scene \"" + scene.name() +
                                    "\" has no walkable geometry; agents stand still");
    return ok;
}

// On false no mesh is left: the old one is dropped before anything can fail, so queries do not go
// on answering for other geometry. An empty cacheName turns the cache off.
bool NavigationSystem::build(const std::vector<vec3>& positions,
                             const std::vector<std::uint32_t>& indices, const NavSettings& s,
                             std::string_view cacheName) {
    for (NavMeshAgent* a : agents_) a->index_ = -1;
    mesh_.reset();
    fromCache_ = false;
    settings_ = s;
    if (positions.empty() || indices.size() < 3) return false;
    Log& log = engine_->log();

    // The same triangles and settings give the same mesh: take it from the cache if it is
    // there. Bump the version when the build below changes what it makes.
    constexpr std::uint32_t kBuildVersion = 1;
    BuildCache& cache = engine_->buildCache();
    const bool cached = !cacheName.empty() && cache.enabled();
    std::uint64_t key = 0;
    if (cached) {
        Hasher h;
        // The key covers what shapes the result: the build version, Detour's data format, the
        // settings, the vertices and the indices. A change to one of them changes the key.
        h.add("navmesh").addValue(kBuildVersion).addValue(DT_NAVMESH_VERSION).addValue(s);
        h.add(positions.data(), positions.size() * sizeof(vec3));
        h.add(indices.data(), indices.size() * sizeof(std::uint32_t));
        key = h.value();
        std::vector<std::uint8_t> bytes;
        if (cache.load(cacheName, key, bytes)) {
            // Detour frees the block itself with dtFree once it has taken it over, so it must come
            // from dtAlloc; the vector's own memory cannot be handed on.
            auto* data = static_cast<unsigned char*>(dtAlloc(int(bytes.size()), DT_ALLOC_PERM));
            if (data) {
                std::memcpy(data, bytes.data(), bytes.size());
                // On failure adopt() has already freed data, so control just falls through to a
                // full build.
                if (adopt(data, int(bytes.size()), s)) {
                    fromCache_ = true;
                    return true;
                }
            }
            log.warn("navigation: the cached mesh " + cache.file(cacheName).string() +
                     " does not load; building it again");
        }
    }
    rcContext ctx(false);

    // Step 1. Configuration, in cells.
    std::vector<float> verts(positions.size() * 3);
    for (std::size_t i = 0; i < positions.size(); ++i) {
        verts[3 * i] = positions[i].x;
        verts[3 * i + 1] = positions[i].y;
        verts[3 * i + 2] = positions[i].z;
    }
    const int nv = int(positions.size()), nt = int(indices.size() / 3);
    // Recast takes int indices; a trailing one or two that make no triangle are cut off, so 11
    // indices give 3 triangles and 9 entries.
    std::vector<int> tris(indices.begin(), indices.begin() + std::ptrdiff_t(nt) * 3);
    rcConfig cfg{};
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.maxSlope;
    // Height rounds up and climb rounds down, so rounding errs against the agent and not through a
    // ceiling. With cells 0.25 high, a height of 1.8 is 7.2 cells, taken as 8, and a climb of 0.4
    // is 1.6 cells, taken as 1.
    cfg.walkableHeight = int(std::ceil(s.agentHeight / cfg.ch));
    cfg.walkableClimb = int(std::floor(s.agentClimb / cfg.ch));
    cfg.walkableRadius = int(std::ceil(s.agentRadius / cfg.cs));
    cfg.maxEdgeLen = int(12 / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    // Areas count cells: at a cell size of 0.25, an isolated region under 64 cells (4 square
    // metres) is dropped, and one under 400 (25 square metres) is merged into a neighbour where
    // possible.
    cfg.minRegionArea = 8 * 8;
    cfg.mergeRegionArea = 20 * 20;
    cfg.maxVertsPerPoly = 6;
    cfg.detailSampleDist = cfg.cs * 6;
    cfg.detailSampleMaxError = cfg.ch;
    rcCalcBounds(verts.data(), nv, cfg.bmin, cfg.bmax);
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    // The product is taken in double because int could overflow: 50000 by 50000 is 2.5e9. A grid
    // of 4000 by 4000 is the largest square let through.
    if (cfg.width <= 0 || cfg.height <= 0 || double(cfg.width) * cfg.height > 16e6) {
        log.warn("navigation: the level's bounds do not make a usable grid");
        return false;
    }

    // Step 2. Rasterise the triangles, walkable ones marked.
    Heightfield hf(rcAllocHeightfield());
    if (!hf ||
        !rcCreateHeightfield(&ctx, *hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return log.warn("navigation: could not create the height field"), false;
    std::vector<unsigned char> areas(std::size_t(nt), 0);
    // Triangles that are too steep stay at area 0 and are still rasterised, so that walls block
    // although nobody walks on them.
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts.data(), nv, tris.data(), nt,
                            areas.data());
    if (!rcRasterizeTriangles(&ctx, verts.data(), nv, tris.data(), areas.data(), nt, *hf,
                              cfg.walkableClimb))
        return log.warn("navigation: could not rasterise the level"), false;

    // Step 3. Drop spans an agent cannot stand on.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *hf);
    // Runs after the low-obstacle filter, which may mark spans walkable again; ledges and low
    // ceilings must have the last word.
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *hf);

    // Step 4. Compact, erode by the agent radius, partition into regions.
    CompactHeightfield chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf, *chf))
        return log.warn("navigation: could not build the compact height field"), false;
    hf.reset();
    // Taking the radius off the walkable area lets the agent be treated as a point from here on: a
    // path along a mesh edge keeps its body clear of the wall.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf))
        return log.warn("navigation: could not erode"), false;
    if (!rcBuildDistanceField(&ctx, *chf) ||
        !rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea))
        return log.warn("navigation: could not build regions"), false;

    // Step 5. Contours, polygons and their detail.
    ContourSet cset(rcAllocContourSet());
    if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset))
        return log.warn("navigation: could not build contours"), false;
    PolyMesh pmesh(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh))
        return log.warn("navigation: could not build polygons"), false;
    // No warning here: rebuild() decides whether a scene without walkable ground matters.
    if (pmesh->npolys == 0) return false;
    PolyMeshDetail dmesh(rcAllocPolyMeshDetail());
    if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist,
                                         cfg.detailSampleMaxError, *dmesh))
        return log.warn("navigation: could not build the detail mesh"), false;
    // Polygon vertex indices are 16 bits wide, with 0xffff kept as the null index.
    if (pmesh->nverts >= 0xffff)
        return log.warn("navigation: the level has too many navigation vertices"), false;
    // The flag is what queries filter by: a polygon with flags 0 passes no include mask, so paths
    // do not cross it.
    for (int i = 0; i < pmesh->npolys; ++i)
        pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? kWalkFlag : 0;

    // Step 6. The Detour mesh, its query and the crowd.
    dtNavMeshCreateParams params{};
    params.verts = pmesh->verts;
    params.vertCount = pmesh->nverts;
    params.polys = pmesh->polys;
    params.polyAreas = pmesh->areas;
    params.polyFlags = pmesh->flags;
    params.polyCount = pmesh->npolys;
    params.nvp = pmesh->nvp;
    params.detailMeshes = dmesh->meshes;
    params.detailVerts = dmesh->verts;
    params.detailVertsCount = dmesh->nverts;
    params.detailTris = dmesh->tris;
    params.detailTriCount = dmesh->ntris;
    params.walkableHeight = s.agentHeight;
    params.walkableRadius = s.agentRadius;
    params.walkableClimb = s.agentClimb;
    rcVcopy(params.bmin, pmesh->bmin);
    rcVcopy(params.bmax, pmesh->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&params, &data, &size))
        return log.warn("navigation: could not create the navigation mesh data"), false;
    // Stored before adopt(), which takes data over and may free it.
    if (cached) cache.store(cacheName, key, data, std::size_t(size));
    return adopt(data, size, s);
}

// Takes ownership of data, whatever the outcome. mesh_ is set only when mesh, query and crowd all
// stand, so a failure leaves no half-built state.
bool NavigationSystem::adopt(unsigned char* data, int size, const NavSettings& s) {
    Log& log = engine_->log();
    auto m = std::make_unique<Mesh>();
    m->nav.reset(dtAllocNavMesh());
    if (!m->nav || dtStatusFailed(m->nav->init(data, size, DT_TILE_FREE_DATA))) {
        // A failed init() has not taken the block, so it is freed here; after success the mesh
        // frees it, also when the query or crowd fails below.
        dtFree(data);
        return log.warn("navigation: could not initialise the navigation mesh"), false;
    }
    m->query.reset(dtAllocNavMeshQuery());
    m->crowd.reset(dtAllocCrowd());
    if (!m->query || dtStatusFailed(m->query->init(m->nav.get(), 2048)) || !m->crowd ||
        !m->crowd->init(kMaxAgents, std::max(s.agentRadius, 2.0f), m->nav.get()))
        return log.warn("navigation: could not initialise the crowd"), false;
    m->filter.setIncludeFlags(kWalkFlag);
    mesh_ = std::move(m);
    // Agents that were enabled before the mesh existed, or lost their slot with the old one, get
    // one now.
    for (NavMeshAgent* a : agents_) place(*a);
    return true;
}

std::size_t NavigationSystem::polygonCount() const {
    if (!mesh_) return 0;
    const dtNavMesh& nav = *mesh_->nav;
    std::size_t n = 0;
    for (int i = 0; i < nav.getMaxTiles(); ++i)
        if (const dtMeshTile* t = nav.getTile(i); t && t->header)
            n += std::size_t(t->header->polyCount);
    return n;
}

// --- Queries -----------------------------------------------------------------------

bool NavigationSystem::nearestPoly(vec3 p, vec3& out, std::uint64_t& ref) const {
    ref = 0;
    if (!mesh_ || !isFinite(p)) return false;
    dtPolyRef r = 0;
    float nearest[3];
    const float at[3] = {p.x, p.y, p.z};
    mesh_->query->findNearestPoly(at, kNearExtents, &mesh_->filter, &r, nearest);
    // The small box goes first so that a point near the mesh does not pay for the large search.
    // The extents are half sizes, so the first box is 4 by 8 by 4.
    if (!r) mesh_->query->findNearestPoly(at, kFarExtents, &mesh_->filter, &r, nearest);
    if (!r) return false;
    ref = r;
    out = vec3(nearest[0], nearest[1], nearest[2]);
    return true;
}

bool NavigationSystem::nearestPoint(vec3 p, vec3& out) const {
    std::uint64_t ref;
    return nearestPoly(p, out, ref);
}

// True also for a path that stops short: compare the last corner with the goal when reaching it
// matters. The first corner is the start as snapped to the mesh.
bool NavigationSystem::findPath(vec3 from, vec3 to, std::vector<vec3>& corners) const {
    corners.clear();
    vec3 a, b;
    std::uint64_t ra, rb;
    if (!nearestPoly(from, a, ra) || !nearestPoly(to, b, rb)) return false;
    Mesh& m = *mesh_;
    const float pa[3] = {a.x, a.y, a.z};
    float pb[3] = {b.x, b.y, b.z};
    int n = 0;
    m.query->findPath(ra, rb, pa, pb, &m.filter, m.path, &n, kMaxPath);
    if (n == 0) return false;
    // A partial path ends at the point nearest the goal on its last polygon.
    if (m.path[n - 1] != rb) m.query->closestPointOnPoly(m.path[n - 1], pb, pb, nullptr);
    int ns = 0;
    m.query->findStraightPath(pa, pb, m.path, n, m.straight, m.straightFlags, m.straightRefs, &ns,
                              kMaxPath, 0);
    for (int i = 0; i < ns; ++i)
        corners.emplace_back(m.straight[3 * i], m.straight[3 * i + 1], m.straight[3 * i + 2]);
    return ns > 0;
}

void NavigationSystem::debugLines(std::vector<DebugLine>& out) const {
    if (!mesh_) return;
    const dtNavMesh& nav = *mesh_->nav;
    const Color colour(0.3f, 0.6f, 1.0f);
    for (int i = 0; i < nav.getMaxTiles(); ++i) {
        const dtMeshTile* t = nav.getTile(i);
        if (!t || !t->header) continue;
        for (int p = 0; p < t->header->polyCount; ++p) {
            const dtPoly& poly = t->polys[p];
            for (int k = 0; k < poly.vertCount; ++k) {
                const float* va = &t->verts[poly.verts[k] * 3];
                const float* vb = &t->verts[poly.verts[(k + 1) % poly.vertCount] * 3];
                out.push_back({vec3(va[0], va[1], va[2]), vec3(vb[0], vb[1], vb[2]), colour});
            }
        }
    }
}

// --- Agents ------------------------------------------------------------------------

NavMeshAgent::~NavMeshAgent() {
    if (system_) system_->removeAgent(*this);
}

void NavMeshAgent::describe(FieldTable<NavMeshAgent>& t) {
    t.field("speed", &NavMeshAgent::speed).range(0, kSpeedRange);
    t.field("acceleration", &NavMeshAgent::acceleration).range(0, 100000);
    t.field("angularSpeed", &NavMeshAgent::angularSpeed).range(0, 100000);
    t.field("stoppingDistance", &NavMeshAgent::stoppingDistance).range(0, 1000);
    t.field("radius", &NavMeshAgent::radius).range(0, 100);
    t.field("height", &NavMeshAgent::height).range(0, 100);
    t.field("baseOffset", &NavMeshAgent::baseOffset);
}

void NavMeshAgent::onEnable() {
    if (NavigationSystem* n = navigationOf(engine())) n->addAgent(*this);
}

void NavMeshAgent::onDisable() {
    if (system_) system_->removeAgent(*this);
}

bool NavMeshAgent::setDestination(vec3 p) {
    if (!isFinite(p)) {
        engine().log().warn("navigation: destination of \"" + gameObject().name() +
                            "\" is not finite; ignored");
        return false;
    }
    // The monster sets its destination every frame; the same one again changes nothing.
    if (hasDestination_ && glm::length(p - destination_) < 1e-4f) return true;
    // Kept without a slot too: place() starts the move once the agent is on a mesh.
    destination_ = p;
    hasDestination_ = true;
    if (system_) system_->requestMove(*this);
    return true;
}

// 0 stands for no slot and no destination as well as for arrival; hasPath() tells them apart.
// Corners are summed from the agent on: from (0, 0, 0) over (3, 0, 0) to (3, 0, 4) gives 3 + 4 =
// 7.
float NavMeshAgent::remainingDistance() const {
    if (!system_ || index_ < 0 || !hasDestination_ || !system_->mesh_) return 0;
    const dtCrowdAgent* ag = system_->mesh_->crowd->getAgent(index_);
    vec3 at(ag->npos[0], ag->npos[1], ag->npos[2]);
    if (stopped_ || ag->targetState != DT_CROWDAGENT_TARGET_VALID || ag->ncorners == 0)
        return glm::length(target_ - at);
    float d = 0;
    for (int i = 0; i < ag->ncorners; ++i) {
        const vec3 c(ag->cornerVerts[3 * i], ag->cornerVerts[3 * i + 1],
                     ag->cornerVerts[3 * i + 2]);
        d += glm::length(c - at);
        at = c;
    }
    // The crowd keeps only the next few corners; if they end before the goal, the rest is added as
    // a straight line, which may be shorter than the walk.
    if (!(ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END)) d += glm::length(target_ - at);
    return d;
}

vec3 NavMeshAgent::velocity() const {
    if (!system_ || index_ < 0 || !system_->mesh_) return vec3(0);
    const dtCrowdAgent* ag = system_->mesh_->crowd->getAgent(index_);
    return vec3(ag->vel[0], ag->vel[1], ag->vel[2]);
}

bool NavMeshAgent::hasPath() const {
    if (!system_ || index_ < 0 || !hasDestination_ || !system_->mesh_) return false;
    const dtCrowdAgent* ag = system_->mesh_->crowd->getAgent(index_);
    // An arrived agent and one whose search is still running count as having a path; a failed or
    // absent request does not.
    return stopped_ || ag->targetState == DT_CROWDAGENT_TARGET_VALID ||
           ag->targetState == DT_CROWDAGENT_TARGET_REQUESTING ||
           ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
           ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

void NavigationSystem::addAgent(NavMeshAgent& a) {
    if (a.system_) return;
    a.system_ = this;
    agents_.push_back(&a);
    place(a);
}

void NavigationSystem::removeAgent(NavMeshAgent& a) {
    if (a.system_ != this) return;
    if (mesh_ && a.index_ >= 0) mesh_->crowd->removeAgent(a.index_);
    a.index_ = -1;
    a.system_ = nullptr;
    agents_.erase(std::remove(agents_.begin(), agents_.end(), &a), agents_.end());
}

// Puts the agent on the mesh where its object stands (again, after code moved it).
void NavigationSystem::place(NavMeshAgent& a) {
    if (!mesh_) return;
    // Taken out and added again, so the crowd forgets the old path and velocity along with the old
    // position.
    if (a.index_ >= 0) mesh_->crowd->removeAgent(a.index_);
    a.index_ = -1;
    const vec3 feet = a.transform().position() - vec3(0, a.baseOffset, 0);
    vec3 on;
    std::uint64_t ref;
    if (!nearestPoly(feet, on, ref)) {
        engine_->log().warnOnce("navigation/off/" + a.gameObject().name(),
                                "navigation: \"" + a.gameObject().name() +
                                    "\" is nowhere near the navigation mesh; it stands still");
        return;
    }
    dtCrowdAgentParams p{};
    // The floor keeps the two ranges below above zero; a radius of 0.5 gives a collision range of
    // 6 and a path range of 15.
    p.radius = std::max(a.radius, 0.05f);
    p.height = std::max(a.height, 0.1f);
    p.maxAcceleration = std::max(a.acceleration, 0.0f);
    p.maxSpeed = std::max(a.speed, 0.0f);
    p.collisionQueryRange = p.radius * 12;
    p.pathOptimizationRange = p.radius * 30;
    p.separationWeight = 2;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                    DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
    const float pos[3] = {on.x, on.y, on.z};
    a.index_ = mesh_->crowd->addAgent(pos, &p);
    if (a.index_ < 0) {
        engine_->log().warnOnce("navigation/full", "navigation: too many agents; some stand still");
        return;
    }
    a.transform().setPosition(on + vec3(0, a.baseOffset, 0));
    // Read back rather than reused: under a parent the position goes through a matrix and its
    // inverse, and lateUpdate() compares against this same rounded value.
    a.placed_ = a.transform().position();
    a.stopped_ = false;
    // The new crowd agent has no target yet, so followTarget() declines and a full search starts.
    if (a.hasDestination_) requestMove(a);
}

void NavigationSystem::requestMove(NavMeshAgent& a) {
    if (!mesh_ || a.index_ < 0) return;
    vec3 on;
    std::uint64_t ref;
    if (!nearestPoly(a.destination_, on, ref)) return;
    const float p[3] = {on.x, on.y, on.z};
    const double now = engine_->time().time;
    if (followTarget(a, on, ref, now)) return;
    a.target_ = on;
    a.stopped_ = false;
    // Set only by a full search, so carrying the target over does not put off the next one.
    a.plannedAt_ = now;
    mesh_->crowd->requestMoveTarget(a.index_, dtPolyRef(ref), p);
}

// A destination set every frame (a chase) moves a little each time. Searching a path for
// each would leave the searches of the frames before unfinished in the crowd's queue, where
// they hold the places of new ones; instead the agent's plan is carried over to the new
// point: a walked path is extended to it along the mesh, and a search under way gets it as
// its goal when it ends on the same polygon. A new search starts at most every
// kReplanSeconds, or at once when the point is not reached that way (beyond a wall, on
// another polygon than the search under way).
bool NavigationSystem::followTarget(NavMeshAgent& a, vec3 on, std::uint64_t ref, double now) {
    constexpr float kReach = 1.0f;          // metres the target may move between frames
    constexpr double kReplanSeconds = 0.5;  // a full search at least this often
    // target_ advances with each carried move, so kReach bounds a single step: a chase at 6 metres
    // a second moves 0.1 in a frame of 1/60 s, while a jump of 5 needs a new search.
    if (a.stopped_ || !a.hasDestination_ || now - a.plannedAt_ >= kReplanSeconds ||
        glm::length(on - a.target_) > kReach)
        return false;
    dtCrowd& crowd = *mesh_->crowd;
    dtCrowdAgent* ag = crowd.getEditableAgent(a.index_);
    if (!ag) return false;
    const float p[3] = {on.x, on.y, on.z};
    switch (ag->targetState) {
        case DT_CROWDAGENT_TARGET_VALID: {
            if (ag->corridor.getPathCount() == 0) return false;
            if (ag->partial) {
                // The goal is out of reach: the path goes as near as it can, and a goal on the
                // same polygon leaves it so.
                if (dtPolyRef(ref) != ag->targetRef) return false;
                dtVcopy(ag->targetPos, p);
                break;
            }
            // A failed move leaves the start of the corridor as it was, which is all a new
            // search starts from.
            dtPathCorridor& path = ag->corridor;
            if (!path.moveTargetPosition(p, mesh_->query.get(),
                                         crowd.getFilter(ag->params.queryFilterType)))
                return false;
            const float* t = path.getTarget();
            // A wall can stop the move short without an error, which shows as a gap between the
            // corridor's end and the wanted point.
            if (glm::length(vec3(t[0], t[1], t[2]) - on) > 1e-3f) return false;
            dtVcopy(ag->targetPos, t);
            ag->targetRef = path.getLastPoly();
            break;
        }
        case DT_CROWDAGENT_TARGET_REQUESTING:
        case DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE:
        case DT_CROWDAGENT_TARGET_WAITING_FOR_PATH:
            if (dtPolyRef(ref) != ag->targetRef) return false;
            dtVcopy(ag->targetPos, p);
            break;
        default:
            return false;
    }
    a.target_ = on;
    return true;
}

void NavigationSystem::steer(NavMeshAgent& a, float dt) {
    const dtCrowdAgent* ag = mesh_->crowd->getAgent(a.index_);
    const vec3 pos(ag->npos[0], ag->npos[1], ag->npos[2]);
    a.transform().setPosition(pos + vec3(0, a.baseOffset, 0));
    a.placed_ = a.transform().position();
    // Turn toward the motion, about the vertical only, at the agent's angular speed.
    const vec2 v(ag->vel[0], ag->vel[2]);
    // Near rest the direction is mostly noise, and turning toward it would make the agent jitter.
    if (glm::length(v) < 0.05f) return;
    // Yaw 0 faces +z, hence x before z in atan2; v.y holds the z part.
    const float want = std::atan2(v.x, v.y) * kRad2Deg;
    const vec3 f = a.transform().forward();
    const float have = std::atan2(f.x, f.z) * kRad2Deg;
    // Takes the short way round: want -170 and have 170 differ by -340, which becomes a turn of
    // +20. At 120 degrees a second and a dt of 0.02 the clamp then allows 2.4 of it.
    float turn = std::remainder(want - have, 360.0f);
    const float most = std::max(a.angularSpeed, 0.0f) * dt;
    turn = std::clamp(turn, -most, most);
    a.transform().setRotation(eulerToQuat(vec3(0, have + turn, 0)));
}

void NavigationSystem::lateUpdate(float dt) {
    // Written as !(dt > 0) so that NaN is refused as well as the 0 of stopped time.
    if (!mesh_ || !(dt > 0)) return;
    dtCrowd& crowd = *mesh_->crowd;
    for (NavMeshAgent* a : agents_) {
        if (a->index_ < 0) continue;
        // An object moved by code takes its agent along.
        if (glm::length(a->transform().position() - a->placed_) > 1e-3f) place(*a);
        // index_ is tested again because place() may have failed just now.
        if (a->index_ < 0 || !a->hasDestination_ || a->stopped_) continue;
        const dtCrowdAgent* ag = crowd.getAgent(a->index_);
        const vec3 at(ag->npos[0], ag->npos[1], ag->npos[2]);
        // The floor of 0.05 lets an agent with a stopping distance of 0 arrive, since it seldom
        // lands on the point exactly.
        if (glm::length(a->target_ - at) <= std::max(a->stoppingDistance, 0.05f)) {
            const float zero[3] = {0, 0, 0};
            // Zero velocity replaces the path request, so the agent brakes but stays in the crowd
            // for others to avoid.
            crowd.requestMoveVelocity(a->index_, zero);
            a->stopped_ = true;
        }
    }
    crowd.update(dt, nullptr);
    for (NavMeshAgent* a : agents_)
        if (a->index_ >= 0) steer(*a, dt);
}

void installNavigation(Engine& engine) {
    engine.registry().add<NavMeshAgent>("NavMeshAgent");
    // The test keeps a second call from adding a second system.
    if (!engine.system<NavigationSystem>())
        engine.addSystem(std::make_unique<NavigationSystem>(engine));
}

}  // namespace nw
