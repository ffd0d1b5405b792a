#pragma once
// The shared body of the two padlocks (zamok, zamok2): held in place until the player comes
// near with the matching key in the hand, then released to the physics simulation to fall
// away. The key stays in the hand.
#include "engine/core/component.h"
#include "engine/core/fields.h"

namespace nw {

class Animator;
class AudioSource;
class GameObject;
class Rigidbody;

class Padlock : public Component {
  public:
    static constexpr float kContactOffset = 0.5f;

    Rigidbody* zamokRig = nullptr;     // the padlock's own body (set on creation)
    Collider* zamokcol = nullptr;      // the padlock's own collider (set on creation)
    GameObject* key = nullptr;         // the key item that opens it
    bool openzamok = false;            // true once opened; never reset
    Animator* lockAnim = nullptr;      // receives the trigger "triggerAnimLock"
    AudioSource* openSound = nullptr;  // the padlock's own source (set on creation)

    void onCreate() override;
    void onTriggerEnter(Collider& other) override;

  protected:
    Padlock() = default;
    // Whether the key item on `key` is in the hand (its `takeDrop`).
    virtual bool keyInHand() const = 0;

    template <class T>
    static void describePadlock(FieldTable<T>& t);

  private:
    Sequence offvalume();
};

}  // namespace nw
