#pragma once
// The core of the twelve carried items: taken into the hand point on the player's view,
// carried, dropped with a short throw pulse, and brought back to the hand if it falls out
// of the world. The members (podbor.h) differ only in their busy check, hand pose,
// physics handling and a few extra steps at take and drop.
#include <optional>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"

namespace nw {

class AudioClip;
class AudioSource;
class GameObject;
class Image;
class Rigidbody;
class Text;

// How an item's body is held and released each frame.
enum class ItemHandling {
    A,  // kinematic while held; detached and dynamic again every frame it is not held
    B,  // kinematic exactly while `comod` is false; only a drop detaches it
    C,  // the kinematic flag is left alone each frame; only a drop detaches it
};

class CarriedItem : public Component {
  public:
    static constexpr float kContactOffset = 0.5f;
    static constexpr float kGlideRate = 5.0f;     // per second: t = dt x rate, capped at 1
    static constexpr float kThrowImpulse = 0.8f;  // per frame of the pulse, along the hand
    static constexpr float kPulseTime = 0.2f;     // seconds
    static constexpr float kFallOutY = -5.0f;     // below this the item returns to the hand

    // --- Core fields (each member lists them in its own order) ---
    Transform* player = nullptr;     // the hand point; its forward is the throw direction
    Image* take = nullptr;           // take button (click handler TakeBolt)
    Image* drop = nullptr;           // drop button (click handler DropBolt)
    bool takeDrop = false;           // the item is in the hand
    AudioClip* dropAudio = nullptr;  // drop sound, played once per take on the own source
    GameObject* zanyato = nullptr;   // carries HandZanyato, the hands-busy hint
    Text* e = nullptr;               // key hint; the keyboard take works only while it shows
    bool sitPC = false;              // keyboard drop armed (from a frame after the take)
    int sound = 0;                   // drops since the last take; the drop sound plays at 0

    void TakeBolt();
    void DropBolt();

    void onCreate() override;
    void update() override;
    void onTriggerEnter(Collider& other) override;
    void onTriggerExit(Collider& other) override;

    ItemHandling handling() const { return handling_; }
    // The hand pose (local Euler angles, degrees); none for the stone.
    std::optional<vec3> handPose() const { return pose_; }
    Rigidbody* body() const { return rig; }
    bool pulsing() const { return puls; }

  protected:
    CarriedItem(ItemHandling handling, std::optional<vec3> pose)
        : handling_(handling), pose_(pose) {}

    // The busy check: whether another item of the chapter group is in the hand.
    virtual bool busy() const = 0;
    // Whether the take is offered at all once the hand is free (the chapter-two key waits
    // for the rope).
    virtual bool offered() const { return true; }
    // Extra steps at a take and a drop, at the places the members' table names.
    virtual void takeFirst() {}
    virtual void takeAfterHide() {}   // between hiding `take` and hiding `e`
    virtual void takeAfterReset() {}  // after `sound` = 0
    virtual void takeLast() {}        // after the arming sequence started
    virtual void dropFirst() {}
    virtual void dropRelease();  // the drop's step 6 and after, up to the sequence
    virtual void dropLast() {}
    // After the busy check on entry of any collider.
    virtual void enterExtra(Collider& /*other*/) {}

    // Reads `takeDrop` of the member T on obj (false, with a warning, when it is missing).
    template <class T>
    bool held(GameObject* obj, const char* field) const;
    bool heldCheck(GameObject* obj, const Component* member, const char* field) const;
    void detachKeepingWorld();
    void setWorldEuler(vec3 e);
    void setLocalScale(float s);

    Rigidbody* rig = nullptr;
    Collider* col = nullptr;
    bool puls = false;
    bool pulsedLastFrame_ = false;  // the event log's "thrown" marks a pulse's first frame
    AudioSource* takeAudio = nullptr;
    bool comod = false;  // handling B: kinematic while false; set by drops, cleared by takes

  private:
    void hold(float dt);
    void release();
    void setHint(Image* img, bool on);
    void setHint(Text* txt, bool on);
    void setBusyCue(bool on);
    Sequence offpuls();
    Sequence bolt_Cour();
    Sequence bolt_Cour2();

    ItemHandling handling_;
    std::optional<vec3> pose_;
};

template <class T>
bool CarriedItem::held(GameObject* obj, const char* field) const {
    const T* member = obj ? obj->getComponent<T>() : nullptr;
    return heldCheck(obj, member, field) && member->takeDrop;
}

}  // namespace nw
