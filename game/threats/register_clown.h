#pragma once
// The clown stalker and the safe zones that hold it off.

namespace nw {
struct ComponentRegistry;
void registerClownComponents(ComponentRegistry& registry);
}  // namespace nw
