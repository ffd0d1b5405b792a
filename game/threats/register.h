/*
 * Declares the function that registers the siren monster's components.
 */
#pragma once

namespace nw {
struct ComponentRegistry;
void registerThreatComponents(ComponentRegistry& registry);
}  // namespace nw
