/*
 * Enters the presentation components in the registry, each under a string equal to its class name.
 */
#include "game/presentation/register.h"

#include "engine/core/registry.h"
#include "game/presentation/CameraRotate.h"
#include "game/presentation/ResolutionScaler.h"
#include "game/presentation/moshki.h"

namespace nw {

void registerPresentationComponents(ComponentRegistry& r) {
    r.add<ResolutionScaler>("ResolutionScaler");
    r.add<CameraRotate>("CameraRotate");
    r.add<moshki>("moshki");
}

}  // namespace nw
