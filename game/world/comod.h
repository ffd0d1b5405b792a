#pragma once
// One drawer of a chest. While the player's view is in the drawer's volume its open or close
// button shows; a press slides the drawer out (or in) along the chest's local z for 0.3 s of
// game time at 1.5 units a second. Items placed as its children ride along, and can be
// reached only while the drawer is open: until then their trigger volumes are kept out of
// the player's reach, so no take button shows through the closed front.
#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/math.h"

namespace nw {

class GameObject;
class Image;

class comod : public Component {
  public:
    static constexpr float kSlideSpeed = 1.5f;  // chest-space units per second
    static constexpr float kSlideTime = 0.3f;   // seconds of game time per slide

    // Drawer states held in `open`.
    enum : int { kClosed = 0, kOpening = 1, kClosing = 2, kOpen = 3 };

    vec3 toPosition{1, 1, 1};      // authored, not read
    vec3 startPosition{0, 0, 0};   // authored, not read
    int open = kClosed;            // 0 closed, 1 opening, 2 closing, 3 open
    bool openbool = false;         // the view is inside; cleared by every slide step too
    Image* opencomod = nullptr;    // the open button (onClick)
    Image* closecomod = nullptr;   // the close button (onClick2)
    GameObject* comods = nullptr;  // the chest; the drawer becomes its child on creation

    static void describe(FieldTable<comod>& t);

    void onClick();   // asks to slide out
    void onClick2();  // asks to slide in

    void onCreate() override;
    void update() override;
    void onTriggerEnter(Collider& other) override;
    void onTriggerExit(Collider& other) override;

  private:
    Sequence startopen();
    Sequence startopen2();
    Sequence slide(float direction, int endState);
    // Moves the trigger volumes of what lies in the drawer into reach or out of it.
    void reach(bool on);
    void reachBelow(Transform& t, bool on);

    bool reachable_ = true;  // the volumes of what lies in the drawer are where authored
};

}  // namespace nw
