#include "game/threats/register.h"

#include "engine/core/registry.h"
#include "game/threats/Ai_Sirenna.h"

namespace nw {

void registerThreatComponents(ComponentRegistry& r) {
    r.add<Ai_Sirenna>("Ai_Sirenna");
}

}  // namespace nw
