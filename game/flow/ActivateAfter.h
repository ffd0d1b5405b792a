#pragma once
// Switches an object on after a time: a level keeps what must not run during its opening
// (the monster, whose patrol clock starts when it first runs) off until control passes.
#include "engine/core/component.h"
#include "engine/core/fields.h"

namespace nw {

class GameObject;

class ActivateAfter : public Component {
  public:
    GameObject* target = nullptr;  // authored inactive; switched on after `seconds`
    float seconds = 17.0f;         // of game time from the scene's start

    static void describe(FieldTable<ActivateAfter>& t);

    void onCreate() override;

  private:
    Sequence Wake();
};

}  // namespace nw
