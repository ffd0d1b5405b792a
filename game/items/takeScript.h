#pragma once
// The candy: a take control while the player stands at it; taking it plays its animation
// and the candy goes 0.7 s later.
#include "engine/core/component.h"
#include "engine/core/fields.h"

namespace nw {

class Animator;
class GameObject;
class Image;

class takeScript : public Component {
  public:
    static constexpr float kVanishDelay = 0.7f;  // seconds from the take

    Animator* takeAnim = nullptr;  // receives the trigger "ttrigger"
    GameObject* player = nullptr;  // carries FPScontroller
    GameObject* take = nullptr;    // the take control, active while the player is at the candy
    Image* TakeUI = nullptr;       // the take image

    static void describe(FieldTable<takeScript>& t);

    void takes();
    Sequence destroycandy();

    void update() override;  // the use key takes it while its image shows
    void onTriggerEnter(Collider& other) override;
    void onTriggerExit(Collider& other) override;
};

}  // namespace nw
