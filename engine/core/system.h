#pragma once

namespace nw {

class Scene;

// A facility that takes part in the frame (physics, navigation, audio, animation, rendering,
// user interface). The engine calls each phase on every system in order of `order()`,
// lowest first. The frame, in order:
//   1. input is polled (by the host)
//   2. fixed steps of 0.02 s while enough scaled time has accumulated: the fixed-step hooks,
//      then fixedStep() of every system (the physics step and the events it produced)
//   3. per-frame hooks
//   4. timed sequences whose waits have ended
//   5. lateUpdate(): navigation agents, animation controllers, audio listener and sources
//   6. render(): each camera by depth, then the user interface on top
//   7. a scene load asked for during the frame
class System {
public:
    virtual ~System() = default;
    virtual int order() const { return 0; }
    // The scene's objects and fields exist; creation hooks have not run yet.
    virtual void sceneLoaded(Scene&) {}
    // Before the scene's components are destroyed.
    virtual void sceneUnloading(Scene&) {}
    // Start of every frame, after input is polled and before any hook runs.
    virtual void beginFrame() {}
    virtual void fixedStep(float /*dt*/) {}
    virtual void lateUpdate(float /*dt*/) {}
    virtual void render() {}
    virtual void endFrame() {}
};

}  // namespace nw
