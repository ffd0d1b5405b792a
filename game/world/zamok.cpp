/*
 * Tells whether the door key is in hand by reading takeDrop from the key object's podborKey.
 */
#include "game/world/zamok.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "game/items/podbor.h"

namespace nw {

void zamok::describe(FieldTable<zamok>& t) {
    describePadlock(t);
}

bool zamok::keyInHand() const {
    const podborKey* k = key ? key->getComponent<podborKey>() : nullptr;
    // An unset key and an object without podborKey both end here, and both count as not in hand.
    if (!k)
        engine().log().warnOnce("padlock-key:" + gameObject().name(),
                                "padlock \"" + gameObject().name() +
                                    "\": `key` names no door key (podborKey); it never opens");
    return k && k->takeDrop;
}

}  // namespace nw
