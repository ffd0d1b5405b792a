#pragma once
// The chain: gives way when the player walks into it with the bolt in the hand.
#include "engine/core/component.h"
#include "engine/core/fields.h"

namespace nw {

class Animator;
class AudioSource;
class GameObject;
class Rigidbody;

class cepo4ka : public Component {
  public:
    GameObject* cepo4ka1 = nullptr;  // the chain itself
    Rigidbody* zamok = nullptr;      // the padlock, kinematic until the chain gives way
    bool bolt = false;               // the bolt is in the hand (written by podborBolt)
    Animator* anim = nullptr;        // receives "GoalT"

    static void describe(FieldTable<cepo4ka>& t);

    void onCreate() override;
    void onTriggerEnter(Collider& other) override;

  private:
    Collider* col = nullptr;     // the first collider on the chain's object
    AudioSource* aud = nullptr;  // the breaking sound
};

}  // namespace nw
