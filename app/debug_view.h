#pragma once
#include <vector>

#include "engine/core/system.h"
#include "engine/physics/physics_system.h"

namespace nw {

class Engine;

// The F3 debug view: while the renderer shows debug lines, the colliders, triggers and the
// navigation mesh are handed to it each frame. It lives in the app because the engine's
// facilities do not know each other.
class DebugViewSystem final : public System {
  public:
    explicit DebugViewSystem(Engine& engine) : engine_(engine) {}
    int order() const override { return 45; }  // after the agents and bodies, before drawing
    void lateUpdate(float dt) override;

  private:
    Engine& engine_;
    std::vector<DebugLine> lines_;  // reused every frame
};

}  // namespace nw
