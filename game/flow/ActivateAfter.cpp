/*
 * Starts one coroutine at creation that waits `seconds` and then switches the target on, doing
 * nothing if the target is null.
 */
#include "game/flow/ActivateAfter.h"

#include "engine/core/game_object.h"

namespace nw {

void ActivateAfter::describe(FieldTable<ActivateAfter>& t) {
    t.field("target", &ActivateAfter::target).required();
    t.field("seconds", &ActivateAfter::seconds).range(0, 3600);
}

void ActivateAfter::onCreate() {
    start(Wake(), "Wake");
}

Sequence ActivateAfter::Wake() {
    co_await wait(seconds);
    if (target) target->setActive(true);
}

}  // namespace nw
