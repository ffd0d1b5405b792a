#pragma once

namespace nw {
class Engine;
// Adds every engine facility the game runs on: physics, navigation, rendering, the user
// interface, audio (silent: no device, same timing) and animation.
void installFacilities(Engine& engine, bool silentAudio);
// Registers every game component type with the engine, so that scene files can name them,
// and binds the gamepad's buttons to the game's keys.
void installGame(Engine& engine);
}  // namespace nw
