#include "game/flow/EndLVL.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"

namespace nw {

void EndLVL::describe(FieldTable<EndLVL>& t) {
    t.field("lvlInt", &EndLVL::lvlInt);
    t.field("lvl2", &EndLVL::lvl2).required();
    t.field("lvl2Locked", &EndLVL::lvl2Locked);
}

void EndLVL::onCreate() {
    lvlInt = engine().settings().getInt("LVLComplite", 0);
    // Only a finished chapter (3) opens chapter two; any other stored value keeps it shut.
    if (lvl2) lvl2->setActive(lvlInt == 3);
    if (lvl2Locked) lvl2Locked->setActive(lvlInt != 3);
}

}  // namespace nw
