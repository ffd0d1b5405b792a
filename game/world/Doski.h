#pragma once
// The boards nailed over a door. Each is pried off by walking into it with the crowbar in
// the hand; Doski also watches the other two and releases the door when all three are off.
#include "engine/core/component.h"
#include "engine/core/fields.h"

namespace nw {

class AudioSource;
class GameObject;
class Rigidbody;

// The shared part of the three boards; each board class knows its own impulse.
class DoskiBoard : public Component {
  public:
    bool Montbool = false;          // the crowbar is in the hand (written by podborMont)
    Rigidbody* rig = nullptr;       // run time: the board's own body
    AudioSource* sourse = nullptr;  // run time: the creak
    bool opendoor = false;          // this board is off; never reset

    void onCreate() override;
    void onTriggerEnter(Collider& other) override;

  protected:
    explicit DoskiBoard(float impulse) : impulse_(impulse) {}

  private:
    Sequence offvalume();
    float impulse_;
};

class Doski : public DoskiBoard {
  public:
    static constexpr float kImpulse = 0.8f;
    Doski() : DoskiBoard(kImpulse) {}
    GameObject* doska1 = nullptr;  // the second board (Doski1)
    GameObject* doska2 = nullptr;  // the third board (Doski2)
    GameObject* door = nullptr;    // the boarded door (openDoor)

    static void describe(FieldTable<Doski>& t);
    void update() override;
};

}  // namespace nw
