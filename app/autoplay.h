#pragma once
#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/evasion.h"
#include "engine/core/math.h"

namespace nw {

class Engine;
class GameObject;

// The walkthrough player: plays a scene the way a person would, only through the input
// layer (the joystick, the look area and taps on on-screen buttons). What to do is data: a
// route per scene in content/autoplay/ (index.json maps scene names to route files), a list
// of steps:
//   {"press": "ID"}                 tap that on-screen button once it shows
//   {"walk": "ID", "within": 1.5}   walk there along the navigation mesh
//   {"look": "ID"}                  turn the view toward it
//   {"wait": 2.0}                   stand still that many seconds of game time
//   {"waitActive": "ID"} / {"waitInactive": "ID"}
//   {"key": "e"}                    tap a key
//   {"quit": true}                  end the run (headless only)
// A step that cannot finish within its "timeout" (default 90 s) is skipped with a warning.
// With evasion on, the threats come first (see evasion.h): while it runs from them or hides,
// the route waits, its step's timeout included. Once the monster has caught the player, a
// headless run ends a few seconds later.
class Autoplay {
  public:
    Autoplay(Engine& engine, std::filesystem::path routeDir, bool evade = true);
    // Decides this frame's input; call after input is polled and before Engine::frame.
    void drive(float dt);
    bool finished() const { return finished_; }
    // Why there is nothing to play: the scene loaded has no readable route. Empty otherwise.
    const std::string& error() const { return error_; }

  private:
    void loadRoute();
    void nextStep();
    bool walk(const std::string& targetId, float within, float dt);
    // `direct`: straight at the goal, not along the navigation mesh.
    bool walkTo(vec3 goal, float within, float dt, bool direct = false);
    bool evade(float dt);
    void holdKey(const char* key, bool down);
    bool look(vec3 target, float dt);
    void tap(vec2 at);
    GameObject* find(const std::string& id) const;
    GameObject* player() const;

    Engine& engine_;
    std::filesystem::path routeDir_;
    std::string lookArea_;  // the scene object of the touch-look area
    std::string lastWalk_;  // where the last walk step went
    std::string error_;
    std::size_t scenesSeen_ = 0;
    std::vector<nlohmann::json> steps_;
    std::size_t step_ = 0;
    double stepTime_ = 0;
    bool finished_ = false;
    // Walking.
    std::vector<vec3> path_;
    std::size_t corner_ = 0;
    double replanAt_ = 0;
    vec3 lastPos_{0};
    double stuckSince_ = 0;
    // Touches this player holds: a tap lifted next frame, a drag on the look area.
    std::optional<vec2> tapHeld_;
    std::optional<vec2> lookTouch_;
    // Keeping alive.
    Evasion evasion_;
    bool evade_ = true;
    bool evading_ = false;
    bool runHeld_ = false;
    const char* tapKey_ = nullptr;  // a key put down last frame, lifted this one
    vec3 evadeGoal_{0};
    double caughtAt_ = -1;
};

}  // namespace nw
