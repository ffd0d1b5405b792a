#include "game/world/comod.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/physics/physics.h"
#include "engine/ui/ui.h"

namespace nw {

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
    // Intended: a new slide sequence starts on every frame while a slide is asked for, each
    // moving the drawer by one frame's worth; the first to end its wait sets the end state.
    if (open == kOpening) start(startopen(), "startopen");
    if (open == kClosing) start(startopen2(), "startopen2");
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
