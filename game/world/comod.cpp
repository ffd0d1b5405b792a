#include "game/world/comod.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/physics/physics.h"
#include "engine/ui/ui.h"
#include "game/player/use_key.h"

namespace nw {

namespace {
// Where a volume is kept while the drawer is not open, in the volume's own space: far below
// the level, so the player's view leaves it (and meets it again once the drawer is open).
constexpr vec3 kOutOfReach{0, -1000, 0};
}  // namespace

void comod::describe(FieldTable<comod>& t) {
    t.field("toPosition", &comod::toPosition);
    t.field("startPosition", &comod::startPosition);
    t.field("open", &comod::open);
    t.field("openbool", &comod::openbool);
    t.field("opencomod", &comod::opencomod).required();
    t.field("closecomod", &comod::closecomod).required();
    t.field("comods", &comod::comods).required();
    t.operation("onClick", &comod::onClick);
    t.operation("onClick2", &comod::onClick2);
}

void comod::onClick() {
    open = kOpening;
}

void comod::onClick2() {
    open = kClosing;
}

void comod::onCreate() {
    if (comods)
        transform().setParent(&comods->transform(), true);
    else
        engine().log().warnOnce(
            "comod.chest." + gameObject().name(),
            "comod on \"" + gameObject().name() + "\" has no chest (comods); it slides on its own");
    reach(open == kOpen);
}

void comod::reach(bool on) {
    if (on == reachable_) return;
    reachable_ = on;
    for (Transform* child : transform().children()) reachBelow(*child, on);
}

// A volume moved out of reach rather than switched off makes the physics report that the view
// left it, so the item hides its take button as if the player had walked away. Only what
// still lies in the drawer is moved: a volume goes out of reach while its item is in the
// drawer, and the item can be taken out only once it is back.
void comod::reachBelow(Transform& t, bool on) {
    for (const auto& c : t.gameObject().components()) {
        auto* volume = dynamic_cast<Collider*>(c.get());
        if (!volume || !volume->isTrigger) continue;
        volume->center += on ? -kOutOfReach : kOutOfReach;
        volume->markShapeDirty();
    }
    for (Transform* child : t.children()) reachBelow(*child, on);
}

void comod::onTriggerEnter(Collider& other) {
    if (other.gameObject().compareTag("MainCamera")) openbool = true;
}

void comod::onTriggerExit(Collider& other) {
    if (other.gameObject().compareTag("MainCamera")) openbool = false;
}

void comod::update() {
    auto show = [](Image* img, bool on) {
        if (img) img->setEnabled(on);
    };
    if (openbool) {
        if (open == kClosed) {
            show(opencomod, true);
            show(closecomod, false);
        } else if (open == kOpen) {
            show(closecomod, true);
            show(opencomod, false);
        }
    } else {
        show(opencomod, false);
        show(closecomod, false);
    }
    // The use key opens the drawer while its open button shows, as a tap would. It never
    // closes one: the close button comes back with the take button of what lies inside, and
    // one press would take the item and shut the drawer on it in the same frame.
    if (useKeyWorks(engine(), opencomod)) onClick();
    // Intended: a new slide sequence starts on every frame while a slide is asked for, each
    // moving the drawer by one frame's worth; the first to end its wait sets the end state.
    if (open == kOpening) start(startopen(), "startopen");
    if (open == kClosing) start(startopen2(), "startopen2");
    reach(open == kOpen);
}

Sequence comod::startopen() {
    return slide(-1.0f, kOpen);
}

Sequence comod::startopen2() {
    return slide(+1.0f, kClosed);
}

Sequence comod::slide(float direction, int endState) {
    vec3 p = transform().localPosition();
    p.z += engine().time().deltaTime * direction * kSlideSpeed;
    transform().setLocalPosition(p);
    openbool = false;  // intended: the buttons stay hidden until the view enters again
    co_await wait(kSlideTime);
    open = endState;
}

}  // namespace nw
