#pragma once
// Crouching: shortens the player's capsule, slows the walk through FPScontroller.Sit and
// keeps the player low inside bunker volumes.
#include "engine/core/component.h"
#include "engine/core/fields.h"

namespace nw {

class AudioSource;
class CharacterController;
class GameObject;
class Image;

class SitScript : public Component {
  public:
    static constexpr float kStandHeight = 3.0f;
    static constexpr float kCrouchHeight = 1.5f;
    static constexpr float kBunkerHeight = 1.1f;

    Image* SitDown = nullptr;            // the stand-up button (SitDownn), shown while crouched
    Image* SitUp = nullptr;              // the crouch button (SitUpp), shown while standing
    bool sitbool = false;                // standing mode: the capsule grows back to full height
    bool sitdown = false;                // crouch mode: the capsule shrinks
    CharacterController* sit = nullptr;  // run time: the player's character controller
    AudioSource* value = nullptr;        // run time: the first footstep source
    float speedAnim = 0;                 // unused
    bool bunker = false;                 // the body is inside a bunker volume (written by bunker)
    GameObject* player = nullptr;        // the player; its FPScontroller receives Sit
    bool sitPC = false;                  // crouched, one frame late: decides what "c" does

    static void describe(FieldTable<SitScript>& t);

    void SitUpp();    // crouch
    void SitDownn();  // stand up

    void onCreate() override;
    void update() override;

  private:
    Sequence sitPC_Cour();
    Sequence sitPC_Cour2();
    void approach(float target, float rate, float dt);
    class FPScontroller* controller() const;
};

// A low passage: inside it the player cannot stand up and crouches lower.
class bunker : public Component {
  public:
    GameObject* sitPlayer = nullptr;  // the player object (SitScript and FPScontroller)

    static void describe(FieldTable<bunker>& t);
    void onTriggerEnter(Collider& other) override;
    void onTriggerExit(Collider& other) override;
};

}  // namespace nw
