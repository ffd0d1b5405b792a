#pragma once

namespace nw {
struct ComponentRegistry;
// The drawers (comod) and the zones and notices (exitToZone, Proval_podval, boxdamage).
void registerZoneComponents(ComponentRegistry& registry);
}  // namespace nw
