#pragma once
// A floor that gives way into the basement: once armed (startbreak), the player's body
// entering the volume swaps the intact floor for the one with a hole, for good.
#include "engine/core/component.h"
#include "engine/core/fields.h"

namespace nw {

class GameObject;

class Proval_podval : public Component {
  public:
    GameObject* pol = nullptr;        // the intact floor; deactivated when it gives way
    GameObject* pol_dirka = nullptr;  // the floor with a hole; activated when it gives way
    bool startbreak = false;          // arms the collapse

    static void describe(FieldTable<Proval_podval>& t);

    void onTriggerEnter(Collider& other) override;
};

}  // namespace nw
