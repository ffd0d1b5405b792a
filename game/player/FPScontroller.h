#pragma once
// The first-person controller: moves the player's character controller from the keyboard
// axes and the on-screen joystick, turns the view from the touch-look area, runs on a
// stamina bar, plays footsteps and the hands' walk speed, and the ambient crunches.
#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/math.h"

namespace nw {

class AudioSource;
class AudioClip;
class Animator;
class CharacterController;
class Image;
class VirtualJoystick;
class TouchField;

class FPScontroller : public Component {
  public:
    // --- Fields, in their documented order ---
    float speedMovie = 0;             // current move speed, m/s (7 run, 3.7 walk, 1.5 crouched)
    float sensetyvity = 0;            // look sensitivity: degrees per screen pixel of drag x 60
    float jump = 0;                   // authored, not read
    float airGravity = 0;             // authored, not read
    float groundGravity = 0;          // downward speed per second of frame time, m/s per s
    vec2 clampAngle{0, 0};            // pitch limits, degrees: x = up, y = down
    Transform* _transform = nullptr;  // run time: the player's own transform
    vec2 _angle{0, 0};                // run time: view angles, degrees (x pitch, y yaw)
    vec3 _dir{0, 0, 0};               // run time: velocity of the last move, m/s
    float _mouseX = 0;                // unused
    float _mouseY = 0;                // unused
    float _vertical = 0;              // run time: keyboard axis, then the joystick's value
    float _horizontal = 0;            // run time: likewise
    CharacterController* _controller = nullptr;  // run time: the body
    float _gravity = 0;                          // run time: copy of groundGravity
    VirtualJoystick* _input = nullptr;           // run time: found by the tag "MobileJoystick"
    TouchField* _field = nullptr;                // run time: found by the tag "TouchField"
    AudioSource* _source = nullptr;              // first footstep source, taken on creation
    AudioSource* _source2 = nullptr;             // second footstep source
    AudioClip* mapClip = nullptr;                // authored, not used
    AudioClip* UnmapClip = nullptr;              // authored, not used
    float mapActiv = 0;             // 1 map shown or candy taken, 2 map hidden; not read
    bool soundoff = false;          // unused
    float vol = 0;                  // volume last drawn for _source (0 when centred)
    float vol2 = 0;                 // volume last drawn for _source2
    float vertic = 0;               // this frame's keyboard "Vertical", not read
    float horiz = 0;                // this frame's keyboard "Horizontal", not read
    Animator* hand = nullptr;       // the hands; receives the float "animSpeed"
    float second = 0;               // seconds counted by TimerGod, 0 to 130
    int RandomHrust = 0;            // last ambient draw, 0 to 4
    AudioSource* hrust1 = nullptr;  // ambient crunch one
    AudioSource* hrust2 = nullptr;  // ambient crunch two
    Image* speed = nullptr;         // the stamina bar: its fill amount is the stamina
    bool startRun = false;          // the run is on
    bool Sit = false;               // crouched (written by SitScript)
    bool coursor = false;           // true hides the mouse cursor (written by the pause)

    static void describe(FieldTable<FPScontroller>& t);

    // The run button: starts the run only with an exactly full bar and not crouched.
    void speedRun();
    // Ambient crunches: a draw at 50 s and at 130 s of every 130 s cycle. Never ends.
    Sequence TimerGod();

    void onCreate() override;
    void update() override;
    void fixedUpdate() override;

  private:
    float stamina() const;
    void setStamina(float v);
    void drawVolumes();
    void moveBy(float h, float v, float dt, bool withGravity);
    void drawCrunch();
};

}  // namespace nw
