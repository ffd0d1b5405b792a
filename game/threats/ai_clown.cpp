#include "game/threats/ai_clown.h"

#include "engine/core/engine.h"
#include "engine/core/events.h"
#include "engine/core/game_object.h"
#include "engine/nav/navigation.h"
#include "engine/physics/physics.h"

namespace nw {

void ai_clown::describe(FieldTable<ai_clown>& t) {
    t.field("player", &ai_clown::player).required();
    t.field("dist", &ai_clown::dist);
    t.field("nav", &ai_clown::nav);  // replaced on creation by the own agent
    t.field("radius", &ai_clown::radius);
    t.field("angleV", &ai_clown::angleV);
    t.field("angle", &ai_clown::angle);
    t.field("speed", &ai_clown::speed);
    t.field("povorot", &ai_clown::povorot);
    t.field("startRun", &ai_clown::startRun);
    t.field("save", &ai_clown::save);
}

void ai_clown::onCreate() {
    // A peaceful run: the clown takes no part.
    if (engine().config().peaceful) {
        gameObject().setActive(false);
        return;
    }
    nav = gameObject().getComponent<NavMeshAgent>();
    if (!nav)
        engine().log().warn("clown \"" + gameObject().name() +
                            "\": no NavMeshAgent on its object, it only turns");
}

void ai_clown::update() {
    if (!player) return;
    const float dt = engine().time().deltaTime;
    const vec3 self = transform().position();
    const vec3 target = player->transform().position();

    // 1. Distance.
    dist = glm::distance(target, self);

    // 2. Turning, in the ground plane.
    if (povorot) {
        const vec3 flat(target.x - self.x, 0, target.z - self.z);
        transform().setRotation(
            slerpClamped(transform().rotation(), lookRotation(flat, vec3(0, 1, 0)), speed * dt));
    }

    // 3. Chase, or stand still. The destination is set every frame while chasing.
    if (startRun) {
        povorot = true;
        if (nav) {
            nav->setEnabled(true);
            nav->setDestination(target);
        }
    } else if (nav) {
        nav->setEnabled(false);
    }

    // 4. The view test, strictly inside the radius.
    if (dist < radius) viewTest(self, target);

    // 5. Held off: after the view test, so a clown close to a player in a safe zone stays
    // stopped even though it keeps seeing them.
    if (dist <= kHoldRange && save) {
        startRun = false;
        if (nav) nav->setEnabled(false);
    }
    logState();
}

// Where a frame leaves the clown: never started, chasing, or stopped by a safe zone (it
// keeps turning then). Told to the event log when it changes.
void ai_clown::logState() {
    EventLog* ev = engine().events();
    if (!ev) return;
    const std::string_view state = startRun ? "chasing" : povorot ? "held" : "standing";
    if (state == loggedState_) return;
    loggedState_ = state;
    ev->stalker(gameObject(), state, dist);
}

void ai_clown::viewTest(vec3 self, vec3 target) {
    const vec3 toPlayer = target - self;
    angle = angleBetween(transform().rotation(), lookRotation(toPlayer, vec3(0, 1, 0)));
    if (!(angle < angleV)) return;
    const float len = glm::length(toPlayer);
    PhysicsSystem* physics = physicsOf(engine());
    if (!physics || len < 1e-5f) return;
    RaycastHit hit;
    if (!physics->raycast(self, toPlayer / len, radius, hit)) return;
    // Anything else in the way hides the player.
    if (hit.gameObject == player) startRun = true;
}

}  // namespace nw
