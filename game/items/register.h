/*
 * Adds the item components, boards and rope to a registry by name.
 */
#pragma once

namespace nw {
struct ComponentRegistry;
void registerItemComponents(ComponentRegistry& registry);
}  // namespace nw
