#pragma once
// The shared body of the two hinged doors (openDoor, openDoor2). The component sits on the
// hinge pivot, whose local Euler angles swing; the pivot's object carries the trigger
// volume around the door and the door's AudioSource (its clip is the opening sound).
//
// A level author sets on each door: DoorOpen (the on-screen door button, its click handler
// "#pivot:openDoor.OnClickDoor"), e (the "e" hint text), and for a padlocked door
// zamokdoorOn true with zamok naming the padlock object; for a boarded door doskiOn true.
//
// The swing eases the Euler triple as read back (each angle in 0..360) toward the target
// triple, so both poses must lie in 0..360: closed yaw + Gradus below 360 for openDoor,
// closed yaw - Gradus above 0 for openDoor2 (intended; the level places its doors so).
#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/math.h"

namespace nw {

class AudioClip;
class AudioSource;
class GameObject;
class Image;
class Text;

class HingedDoor : public Component {
  public:
    float smooth = 5;                     // swing speed factor: interpolation per second
    bool open = false;                    // the commanded state
    vec3 opendoor{0, 0, 0};               // the open pose, local Euler degrees (set on creation)
    vec3 defaultdoor{0, 0, 0};            // the closed pose, local Euler degrees (set on creation)
    Image* DoorOpen = nullptr;            // the on-screen door button (click: OnClickDoor)
    float Gradus = 90;                    // swing angle, degrees
    AudioSource* doorSound = nullptr;     // the door's own source (set on creation)
    AudioClip* doorCloseSound = nullptr;  // played once when the door closes
    AudioClip* doorLock = nullptr;        // the rattle of a door that will not open
    bool doorActive = false;              // authored; nothing reads it
    Text* e = nullptr;                    // the key hint; while enabled, "e" works the door
    bool sitPC = false;                   // while true the key "e" does not work this door
    int sound = 0;                        // set to 0 when a free door opens; nothing reads it
    GameObject* zamok = nullptr;          // the padlock object guarding the door
    bool zamokdoorOn = false;             // the door is held by the padlock on `zamok`
    bool doskiOn = false;                 // the door is boarded up
    bool alldoski = false;                // authored; nothing reads it

    void OnClickDoor();

    void onCreate() override;
    void update() override;
    void onTriggerEnter(Collider& other) override;
    void onTriggerExit(Collider& other) override;

    // The pose the door eases toward this frame.
    vec3 target() const { return open ? opendoor : defaultdoor; }

  protected:
    // swingSign: +1 opens to closed yaw + Gradus, -1 to closed yaw - Gradus.
    explicit HingedDoor(float swingSign) : swingSign_(swingSign) {}

    // Whether the padlock on `zamok` has opened; null when `zamok` carries no padlock of
    // this door's kind.
    virtual const bool* padlockOpen() const = 0;

    template <class T>
    static void describeDoor(FieldTable<T>& t);

  private:
    void toggle(bool resetSound);
    void rattle();
    float swingSign_;
};

}  // namespace nw
