/*
 * Adds four chapter-two components to the registry passed in; each string is written out, so
 * renaming a class leaves it unchanged.
 */
#include "game/world/register_chapter2.h"

#include "engine/core/registry.h"
#include "game/world/ElectroEnd.h"
#include "game/world/Generator.h"
#include "game/world/Well.h"
#include "game/world/bugor.h"

namespace nw {

void registerChapterTwoComponents(ComponentRegistry& r) {
    r.add<Generator>("Generator");
    r.add<ElectroEnd>("ElectroEnd");
    r.add<Well>("Well");
    r.add<bugor>("bugor");
}

}  // namespace nw
