#pragma once
// A safe zone on a trigger volume: while the player's body is inside, the clown on `Salli`
// knows it and stops once it has come close. Zones that drive the same clown share its one
// flag: leaving any of them clears it (intended).
#include "engine/core/component.h"
#include "engine/core/fields.h"

namespace nw {

class GameObject;

class savezone : public Component {
  public:
    GameObject* Salli = nullptr;  // carries the ai_clown this zone drives

    static void describe(FieldTable<savezone>& t);

    void onTriggerEnter(Collider& other) override;
    void onTriggerExit(Collider& other) override;

  private:
    void setSave(Collider& other, bool on);
};

}  // namespace nw
