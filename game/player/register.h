/*
 * Declares the player registration function; a forward declaration suffices for the reference
 * parameter.
 */
#pragma once

namespace nw {
struct ComponentRegistry;
void registerPlayerComponents(ComponentRegistry& registry);
}  // namespace nw
