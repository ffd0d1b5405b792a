/*
 * Tells whether the chapter-two key is in hand, from takeDrop of the key object's podborKey2.
 */
#include "game/world/zamok2.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "game/items/podbor.h"

namespace nw {

void zamok2::describe(FieldTable<zamok2>& t) {
    describePadlock(t);
}

bool zamok2::keyInHand() const {
    const podborKey2* k = key ? key->getComponent<podborKey2>() : nullptr;
    if (!k)
        engine().log().warnOnce(
            "padlock-key:" + gameObject().name(),
            "padlock \"" + gameObject().name() +
                "\": `key` names no chapter-two key (podborKey2); it never opens");
    // The warning above does not return, so k may still be null and is tested before takeDrop.
    return k && k->takeDrop;
}

}  // namespace nw
