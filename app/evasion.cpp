#include "app/evasion.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/nav/navigation.h"
#include "engine/physics/colliders.h"
#include "engine/physics/physics.h"
#include "game/player/SitScript.h"
#include "game/player/crimmer_script.h"
#include "game/threats/Ai_Sirenna.h"
#include "game/threats/ai_clown.h"
#include "game/threats/savezone.h"

namespace nw {

namespace {
// A patrolling monster is only worth a detour once it is about as near as it sees (20 m):
// turning aside from every distant siren costs time, and time brings more hunts.
constexpr float kHearSiren = 20;       // a patrol siren this close is a warning
constexpr float kHearHunt = 90;        // the hunting siren is heard this far
constexpr float kSeeFar = 24;          // lamps in front of the player this close
constexpr float kSeeAround = 22;       // ...and this close wherever the player looks
constexpr float kEyeHeight = 2.6f;     // above the player's origin
constexpr float kQuietFor = 5;         // seconds of calm before the route goes on
constexpr float kQuietAt = 38;         // ...with the monster at least this far
constexpr float kClownNear = 9;        // a following clown this close is led away
constexpr float kRefugeReach = 1.6f;   // arrived at a refuge
constexpr float kGrid = 8;             // spacing of the open-ground refuges
constexpr float kRunWithin = 30;       // a hunt this close: run (from a full bar, for 10 s)
constexpr float kWalkSpeed = 3.7f;     // the player's walk
constexpr float kMonsterSpeed = 3.8f;  // the monster is taken to be as fast, a little faster

float flat(vec3 a, vec3 b) {
    return glm::distance(vec2(a.x, a.z), vec2(b.x, b.z));
}

// The middle of a trigger volume on that object, in the world.
vec3 volumeCentre(GameObject& o) {
    vec3 c = o.transform().position();
    if (const auto* box = o.getComponent<BoxCollider>())
        c += o.transform().rotation() * box->center;
    return c;
}
}  // namespace

float Evasion::pathLength(vec3 from, vec3 to) const {
    auto* nav = engine_.system<NavigationSystem>();
    auto& corners = const_cast<std::vector<vec3>&>(corners_);
    corners.clear();
    if (!nav || !nav->findPath(from, to, corners) || corners.empty()) return -1;
    if (flat(corners.back(), to) > 2.0f) return -1;  // it does not get there
    float len = 0;
    vec3 at = from;
    for (const vec3& c : corners) {
        len += flat(at, c);
        at = c;
    }
    return len;
}

// What the scene offers: the threats, its hiding places and safe zones, and open ground on
// a grid over the navigation mesh, each kept only if the player can walk there.
void Evasion::scan() {
    monster_ = nullptr;
    clown_ = nullptr;
    refuges_.clear();
    refuge_ = nullptr;
    mode_ = Mode::Calm;
    GameObject* player = engine_.scene().findWithTag("Player");
    if (!player) return;
    const vec3 start = player->transform().position();
    vec3 lo(1e9f), hi(-1e9f);
    for (const auto& o : engine_.scene().objects()) {
        if (auto* m = o->getComponent<Ai_Sirenna>()) monster_ = m;
        if (auto* c = o->getComponent<ai_clown>()) clown_ = c;
        const bool hiding = o->getComponent<bunker>() != nullptr;
        const bool safe = o->getComponent<savezone>() != nullptr;
        if (hiding || safe) refuges_.push_back({volumeCentre(*o), hiding, safe});
        if (o->getComponent<Collider>()) {
            lo = glm::min(lo, o->transform().position());
            hi = glm::max(hi, o->transform().position());
        }
    }
    auto* nav = engine_.system<NavigationSystem>();
    if (!nav) return;
    for (float x = lo.x; x <= hi.x; x += kGrid)
        for (float z = lo.z; z <= hi.z; z += kGrid) {
            vec3 p;
            if (nav->nearestPoint(vec3(x, start.y, z), p) && flat(p, vec3(x, 0, z)) < 1.0f)
                refuges_.push_back({p, false, false});
        }
    // Only where the player can go; that is the level's extent too.
    std::erase_if(refuges_, [&](const Refuge& r) { return pathLength(start, r.at) < 0; });
    if (refuges_.empty()) return;
    lo_ = hi_ = vec2(refuges_.front().at.x, refuges_.front().at.z);
    for (const Refuge& r : refuges_) {
        lo_ = glm::min(lo_, vec2(r.at.x, r.at.z));
        hi_ = glm::max(hi_, vec2(r.at.x, r.at.z));
    }
}

bool Evasion::caught() const {
    GameObject* player = engine_.scene().findWithTag("Player");
    const auto* s = player ? player->getComponent<crimmer_script>() : nullptr;
    return s && s->screamer;
}

// Nothing solid between the player's eyes and the monster's lamps.
bool Evasion::inSight(vec3 eye, vec3 target) const {
    auto* physics = physicsOf(engine_);
    if (!physics) return true;
    vec3 d = target - eye;
    const float len = glm::length(d);
    if (len < 1.0f) return true;
    d /= len;
    RaycastHit hit;
    // From a little ahead of the eyes, clear of the player's own body.
    return !physics->raycast(eye + d * 0.6f, d, len - 0.6f, hit);
}

// The hunting siren: it comes after the player wherever they are until it falls silent.
bool Evasion::hunted(vec3 self) const {
    if (!monster_ || !monster_->gameObject().activeInHierarchy()) return false;
    const AudioSource* siren = monster_->sirenSound;
    return siren && siren->isPlaying() && siren->clip() == monster_->sirenAttack &&
           flat(self, monster_->transform().position()) < kHearHunt;
}

bool Evasion::danger(vec3 self, vec3 eye) const {
    if (!monster_ || !monster_->gameObject().activeInHierarchy()) return false;
    const vec3 m = monster_->transform().position();
    const float d = flat(self, m);
    if (d < 20) return true;  // the heartbeat
    if (hunted(self)) return true;
    if (const AudioSource* siren = monster_->sirenSound; siren && siren->isPlaying())
        if (d < kHearSiren) return true;
    if (d > kSeeFar) return false;
    const vec3 head = m + vec3(0, 2.5f, 0);
    GameObject* player = engine_.scene().findWithTag("Player");
    const vec3 fwd = player ? player->transform().forward() : vec3(0, 0, 1);
    const vec2 to = glm::normalize(vec2(m.x - self.x, m.z - self.z));
    const bool inFront = glm::dot(glm::normalize(vec2(fwd.x, fwd.z) + vec2(1e-6f)), to) > 0.5f;
    return (inFront || d < kSeeAround) && inSight(eye, head);
}

// How good a refuge is against a monster now at `now`, soon at `soon`: how far the monster
// still is from it when the player gets there (its way round what is in between counted),
// better out of its sight or in a hiding place, worse in a corner by the level's edge. Below
// -1e8: no good (the way there passes where the monster can be first, or sets off the way
// the player just got stuck).
float Evasion::score(const Refuge& r, vec3 self, vec3 now, vec3 soon) {
    constexpr float kNone = -1e9f;
    const float d = flat(self, now);
    const float mine = pathLength(self, r.at);
    if (mine < 0) return kNone;
    mine_ = corners_;
    if (!mine_.empty() && now_ < blockedUntil_ && flat(self, blockedAt_) < 3) {
        const vec3 first = mine_.front() - self;
        const vec2 dir = glm::length(vec2(first.x, first.z)) > 1e-3f
                             ? glm::normalize(vec2(first.x, first.z))
                             : vec2(0);
        if (glm::dot(dir, blockedDir_) > 0.77f) return kNone;
    }
    // Along the way, the monster must not be able to get anywhere first.
    const float keep = std::min(8.0f, 0.7f * d);
    vec3 a = self;
    float along = 0;
    for (const vec3& c : mine_) {
        const float seg = flat(a, c);
        for (float s = 1.5f; s < seg + 1.5f; s += 1.5f) {
            const float u = std::min(s, seg);
            const vec3 p = a + (c - a) * (seg > 1e-3f ? u / seg : 1.0f);
            const float ahead = kMonsterSpeed * (along + u) / kWalkSpeed;
            if (std::min(flat(p, soon), flat(p, now)) - ahead < keep) return kNone;
        }
        along += seg;
        a = c;
    }
    float theirs = pathLength(soon, r.at);
    if (theirs < 0) theirs = 200;  // it cannot get there at all
    const float t = mine / kWalkSpeed;
    const float margin = theirs - kMonsterSpeed * t;
    const float edge = std::min({r.at.x - lo_.x, hi_.x - r.at.x, r.at.z - lo_.y, hi_.y - r.at.z});
    const float cornered = std::max(0.0f, 14.0f - edge) * 1.5f;
    const bool hidden = !inSight(r.at + vec3(0, kEyeHeight, 0), now + vec3(0, 2.5f, 0));
    float sc = margin + 0.4f * std::min(t, 12.0f) - cornered + (r.hiding ? 12.0f : 0.0f) +
               (hidden ? 8.0f : 0.0f);
    if (&r == refuge_) sc += 3;  // keep to the way chosen: dithering gets caught
    return sc;
}

// Where to flee a monster on open ground: straight away from it, clear of the level's edges,
// sliding along an edge rather than into a corner.
vec3 Evasion::awayFrom(vec3 self, vec3 monster) {
    vec2 away = vec2(self.x - monster.x, self.z - monster.z);
    away = glm::length(away) > 1e-3f ? glm::normalize(away) : vec2(1, 0);
    constexpr float kRoom = 18;  // edges closer than this push back
    vec2 push = away;
    push.x += std::max(0.0f, kRoom - (self.x - lo_.x)) / kRoom * 1.6f;
    push.x -= std::max(0.0f, kRoom - (hi_.x - self.x)) / kRoom * 1.6f;
    push.y += std::max(0.0f, kRoom - (self.z - lo_.y)) / kRoom * 1.6f;
    push.y -= std::max(0.0f, kRoom - (hi_.y - self.z)) / kRoom * 1.6f;
    // Pushed back at it: go round it, always on the same side.
    if (glm::dot(push, away) < 0.2f) push = vec2(-away.y, away.x);
    if (glm::length(push) < 1e-3f) push = away;
    push = glm::normalize(push);
    return onMesh(self + vec3(push.x, 0, push.y) * 10.0f);
}

vec3 Evasion::onMesh(vec3 p) const {
    vec3 q;
    auto* nav = engine_.system<NavigationSystem>();
    return nav && nav->nearestPoint(p, q) ? q : p;
}

bool Evasion::chooseRefuge(vec3 self) {
    const vec3 now = monster_->transform().position();
    // Where it will be in a moment: a walk across the level is not to be met halfway.
    const auto* agent = monster_->nav;
    const vec3 soon = now + (agent && agent->enabled() ? agent->velocity() * 2.0f : vec3(0));
    // A first cut by straight lines keeps the path queries few.
    shortlist_.clear();
    for (const Refuge& r : refuges_) {
        const float mine = flat(self, r.at), theirs = flat(soon, r.at);
        if (mine > 45) continue;
        const float edge =
            std::min({r.at.x - lo_.x, hi_.x - r.at.x, r.at.z - lo_.y, hi_.y - r.at.z});
        shortlist_.push_back(
            {theirs - mine - std::max(0.0f, 14.0f - edge) * 1.5f + (r.hiding ? 12.0f : 0.0f), &r});
    }
    std::sort(shortlist_.begin(), shortlist_.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    if (shortlist_.size() > 32) shortlist_.resize(32);
    const Refuge* best = nullptr;
    float bestScore = -1e8f;
    for (const auto& [rough, r] : shortlist_) {
        const float sc = score(*r, self, now, soon);
        if (sc > bestScore) {
            bestScore = sc;
            best = r;
        }
    }
    if (refuge_ && std::find_if(shortlist_.begin(), shortlist_.end(), [&](const auto& e) {
                       return e.second == refuge_;
                   }) == shortlist_.end()) {
        const float sc = score(*refuge_, self, now, soon);
        if (sc > bestScore) best = refuge_;
    }
    refuge_ = best;
    return best != nullptr;
}

const Evasion::Refuge* Evasion::nearestSafeZone(vec3 self) const {
    const Refuge* best = nullptr;
    float bestLen = 30;
    for (const Refuge& r : refuges_) {
        if (!r.safe) continue;
        const float len = pathLength(self, r.at);
        if (len >= 0 && len < bestLen) {
            bestLen = len;
            best = &r;
        }
    }
    return best;
}

Evasion::Order Evasion::update(float dt) {
    if (engine_.sceneHistory().size() != scenesSeen_) {
        scenesSeen_ = engine_.sceneHistory().size();
        scan();
    }
    Order o;
    GameObject* player = engine_.scene().findWithTag("Player");
    if (!player || !player->activeInHierarchy() || engine_.time().timeScale <= 0 || caught())
        return o;
    const double now = engine_.time().time;
    now_ = now;
    const vec3 self = player->transform().position();
    const vec3 eye = self + vec3(0, kEyeHeight, 0);
    const bool threatened = danger(self, eye);
    if (threatened) quietSince_ = now;
    if (threatened && mode_ != Mode::Flee && mode_ != Mode::Hide) {
        mode_ = Mode::Flee;
        replanAt_ = 0;
    }
    if (mode_ == Mode::Flee || mode_ == Mode::Hide) {
        const vec3 m = monster_->transform().position();
        const float d = flat(self, m);
        // Quiet: nothing seen or heard for a while, and the siren, if any, well away.
        if (!threatened && d > kQuietAt && now - quietSince_ >= kQuietFor) {
            mode_ = Mode::Calm;  // all quiet: the route goes on
            refuge_ = nullptr;
            return o;
        }
        // A hunt follows the player wherever they hide: keep moving away from it, by ways the
        // player can take, until its siren stops. Otherwise get out of its sight and keep
        // still.
        const bool approaching = d < lastDistance_ - 0.5f * dt;
        lastDistance_ = d;
        const bool chased = hunted(self) || (threatened && approaching && d < 30);
        if (chased != wasChased_) replanAt_ = 0;
        wasChased_ = chased;
        if (chased && mode_ == Mode::Hide) mode_ = Mode::Flee;
        // Held up on the way (a crate, a chained gate, a low deck): not that way again for a
        // while, and plan again at once.
        if (mode_ == Mode::Flee) {
            if (flat(self, movedFrom_) > 1.0f) {
                movedFrom_ = self;
                movedAt_ = now;
            } else if (now - movedAt_ > 1.0) {
                const vec3 goal = refuge_ ? refuge_->at : lastGoal_;
                const vec3 to = goal - self;
                if (glm::length(vec2(to.x, to.z)) > 1e-3f) {
                    blockedAt_ = self;
                    blockedDir_ = glm::normalize(vec2(to.x, to.z));
                    if (pathLength(self, goal) >= 0 && !corners_.empty()) {
                        const vec3 first = corners_.front() - self;
                        if (glm::length(vec2(first.x, first.z)) > 1e-3f)
                            blockedDir_ = glm::normalize(vec2(first.x, first.z));
                    }
                    blockedUntil_ = now + 10;
                }
                // Step straight back and aside for a moment, out of whatever holds it.
                vec2 back = -blockedDir_;
                back = glm::normalize(back + vec2(-back.y, back.x) * unstickSide_);
                unstickSide_ = -unstickSide_;
                unstickTo_ = self + vec3(back.x, 0, back.y) * 3.0f;
                unstickUntil_ = now + 0.6;
                refuge_ = nullptr;
                movedAt_ = now;
                replanAt_ = 0;
            }
        }
        if (now < unstickUntil_) {
            o.act = true;
            o.direct = true;
            o.goal = unstickTo_;
            o.run = (chased && d < kRunWithin) || (threatened && d < 12);
            return o;
        }
        if (!chased && now >= replanAt_) {
            replanAt_ = now + (threatened ? 1.0 : 3.0);
            if (threatened || !refuge_) {
                const Refuge* before = refuge_;
                if (chooseRefuge(self) && refuge_ != before) mode_ = Mode::Flee;
            }
        }
        o.act = true;
        // The bar is kept for a hunt that comes near, or a monster about to be within reach.
        // No hiding from a hunt.
        o.run = (chased && d < kRunWithin) || (threatened && d < 12);
        if (chased) refuge_ = nullptr;
        if (!refuge_) {  // nowhere better to be: away from it
            o.goal = lastGoal_ = awayFrom(self, m);
            return o;
        }
        o.goal = lastGoal_ = refuge_->at;
        if (!chased && flat(self, refuge_->at) < kRefugeReach) mode_ = Mode::Hide;
        o.hold = mode_ == Mode::Hide;
        o.crouch = !chased && refuge_->hiding && flat(self, refuge_->at) < 5;
        return o;
    }

    // The clown: harmless and slow, but it follows; lead it into a safe zone and leave it there.
    if (clown_ && clown_->gameObject().activeInHierarchy() && now >= clownFreeUntil_) {
        const bool following = clown_->startRun && clown_->dist < kClownNear;
        if (mode_ == Mode::Clown) {
            if (!clown_->startRun || clown_->dist > 2 * kClownNear) {
                // Held off (or left behind): walk on and let it trail.
                mode_ = Mode::Calm;
                refuge_ = nullptr;
                clownFreeUntil_ = now + 40;
                return o;
            }
        } else if (following) {
            refuge_ = nearestSafeZone(self);
            if (refuge_) mode_ = Mode::Clown;
        }
        if (mode_ == Mode::Clown && refuge_) {
            o.act = true;
            o.goal = refuge_->at;
            o.hold = flat(self, refuge_->at) < kRefugeReach;
            return o;
        }
    }
    return o;
}

}  // namespace nw
