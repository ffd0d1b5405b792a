/*
 * Registers car and EndLVL, each under a string equal to its class name.
 */
#include "engine/core/registry.h"
#include "game/flow/EndLVL.h"
#include "game/flow/car.h"
#include "game/flow/register.h"

namespace nw {

void registerChapterEndComponents(ComponentRegistry& r) {
    r.add<car>("car");
    r.add<EndLVL>("EndLVL");
}

}  // namespace nw
