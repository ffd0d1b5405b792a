#pragma once

namespace nw {
class Engine;
// Registers every game component type with the engine, so that scene files can name them.
void installGame(Engine& engine);
}  // namespace nw
