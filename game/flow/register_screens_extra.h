#pragma once

namespace nw {
struct ComponentRegistry;
// The map view (Mapp, PhoneMap), the opening cutscene (catscenes, sleshka, sleshka2), the
// start screen (startScreen) and the level timer (timer).
void registerMapAndCutsceneComponents(ComponentRegistry& registry);
}  // namespace nw
