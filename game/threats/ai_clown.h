#pragma once
// The clown figure: it stands still until it sees the player, then follows them on the
// navigation mesh for good and keeps turning to face them. It never harms the player. A
// player standing in a safe zone (savezone) holds it off once it has come within 3 units;
// it sets off again on its next sight of the player outside a zone.
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/math.h"

namespace nw {

class GameObject;
class NavMeshAgent;

class ai_clown : public Component {
  public:
    static constexpr float kHoldRange = 3.0f;  // units; within it a safe zone stops the chase

    GameObject* player = nullptr;  // the player
    float dist = 0;                // distance from the player, measured each frame (units)
    NavMeshAgent* nav = nullptr;   // run time: the clown's own agent
    float radius = 0;              // view radius in units; 0 leaves the clown standing
    float angleV = 180;            // largest angle (degrees) at which it sees the player
    float angle = 0;               // the angle measured this frame (degrees)
    float speed = 6;               // turning: interpolation factor per second
    bool povorot = false;          // turns toward the player every frame; never cleared
    bool startRun = false;         // chasing the player
    bool save = false;             // the player is in a safe zone; written by savezone

    static void describe(FieldTable<ai_clown>& t);

    void onCreate() override;
    void update() override;

  private:
    void viewTest(vec3 self, vec3 target);
    void logState();

    std::string_view loggedState_ = "standing";  // the state the event log last heard
};

}  // namespace nw
