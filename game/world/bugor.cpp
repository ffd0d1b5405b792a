#include "game/world/bugor.h"

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/physics/physics.h"
#include "engine/ui/ui.h"
#include "game/items/podbor.h"

namespace nw {

void bugor::describe(FieldTable<bugor>& t) {
    t.field("lopata", &bugor::lopata).required();
    t.field("lopataImage", &bugor::lopataImage).required();
    t.field("lopatacrest", &bugor::lopatacrest).required();
    t.field("alpha", &bugor::alpha);
    t.field("alpha2", &bugor::alpha2);
    t.field("ghost", &bugor::ghost);
    t.field("sourse", &bugor::sourse);  // replaced on creation by the own source
}

void bugor::onCreate() {
    sourse = gameObject().getComponent<AudioSource>();
    if (!sourse)
        engine().log().warn("mound \"" + gameObject().name() +
                            "\": no AudioSource on its object, digging is silent");
}

void bugor::setIcons(float a) {
    // Red, green and blue are authored as 255 on the 0-to-1 scale: they draw as white.
    const Color c(255, 255, 255, a);
    if (lopataImage) lopataImage->setColor(c);
    if (lopatacrest) lopatacrest->setColor(c);
}

void bugor::onTriggerEnter(Collider& other) {
    if (!other.gameObject().compareTag("MainCamera")) return;
    const auto* shovel = lopata ? lopata->getComponent<podborLopata>() : nullptr;
    if (lopata && !shovel)
        engine().log().warnOnce(
            "bugor.lopata:" + gameObject().id(),
            "mound \"" + gameObject().name() + "\": lopata carries no podborLopata");
    if (shovel && shovel->takeDrop) {
        // A second entry within the wait digs again; the end state is the same (intended).
        start(startBugor(), "startBugor");
        if (sourse) sourse->play();
    } else {
        alpha = 1;
        setIcons(1);
    }
}

void bugor::onTriggerExit(Collider& other) {
    if (other.gameObject().compareTag("MainCamera")) ghost = true;
}

Sequence bugor::startBugor() {
    co_await wait(kDigDelay);
    // The mound, its trigger volume and its sound go together.
    gameObject().setActive(false);
}

void bugor::update() {
    if (ghost) {
        alpha -= engine().time().deltaTime;
        setIcons(alpha);
    }
    if (alpha <= 0) ghost = false;
}

}  // namespace nw
