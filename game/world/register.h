/*
 * Declares the call that registers the door and padlock components.
 */
#pragma once

namespace nw {
struct ComponentRegistry;
void registerWorldComponents(ComponentRegistry& registry);
}  // namespace nw
