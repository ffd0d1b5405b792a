#include "game/items/register.h"

#include "engine/core/registry.h"
#include "game/items/CarriedItem.h"
#include "game/items/cepo4ka.h"
#include "game/items/pizza.h"
#include "game/items/podbor.h"
#include "game/items/takeScript.h"
#include "game/world/Doski.h"
#include "game/world/Doski1.h"
#include "game/world/Doski2.h"
#include "game/world/verevka.h"

namespace nw {

void registerItemComponents(ComponentRegistry& r) {
    // The shared core, so that scenes can name any carried item as "#id:CarriedItem".
    r.addAbstract<CarriedItem>("CarriedItem");
    r.add<podborKey>("podborKey");
    r.add<podborAutokey>("podborAutokey");
    r.add<podborBolt>("podborBolt");
    r.add<podborCanistra>("podborCanistra");
    r.add<podborElectro>("podborElectro");
    r.add<podborMont>("podborMont");
    r.add<podborStone>("podborStone");
    r.add<podborCanistra2>("podborCanistra2");
    r.add<podborKey2>("podborKey2");
    r.add<podborKran>("podborKran");
    r.add<podborLopata>("podborLopata");
    r.add<podborSecator>("podborSecator");
    r.add<takeScript>("takeScript");
    r.add<pizza>("pizza");
    r.add<cepo4ka>("cepo4ka");
    // The boards and the rope the items write into.
    r.add<Doski>("Doski");
    r.add<Doski1>("Doski1");
    r.add<Doski2>("Doski2");
    r.add<verevka>("verevka");
}

}  // namespace nw
