#pragma once
// A breakable box: each collision that begins takes 5 off its durability (unless the box is
// itself moving at 1 m/s or more down every axis); at 0 it is moved out of the way and
// destroyed 2 s later.
#include "engine/core/component.h"
#include "engine/core/fields.h"

namespace nw {

class AudioClip;
class AudioSource;
class Rigidbody;

class boxdamage : public Component {
  public:
    static constexpr int kHitDamage = 5;
    static constexpr float kDestroyDelay = 2.0f;  // seconds of game time after the break

    int damage = 100;              // remaining durability
    AudioClip* dam = nullptr;      // played once on each counted hit
    AudioClip* destroy = nullptr;  // played once when the box breaks
    AudioSource* box = nullptr;    // the box's own sound source; found on creation
    Rigidbody* thisbox = nullptr;  // the box's own rigid body; found on creation

    static void describe(FieldTable<boxdamage>& t);

    void onCreate() override;
    void onCollisionEnter(const Collision& collision) override;

  private:
    Sequence destroyLater();
    void playOnce(AudioClip* clip);
};

}  // namespace nw
