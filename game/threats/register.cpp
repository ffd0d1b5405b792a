/*
 * Registers the siren monster and its lamps under the type names given as strings.
 */
#include "game/threats/register.h"

#include "engine/core/registry.h"
#include "game/threats/Ai_Sirenna.h"
#include "game/threats/SirenLamps.h"

namespace nw {

void registerThreatComponents(ComponentRegistry& r) {
    r.add<Ai_Sirenna>("Ai_Sirenna");
    r.add<SirenLamps>("SirenLamps");
}

}  // namespace nw
