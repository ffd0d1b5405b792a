#pragma once
// The siren monster: walks a patrol among seven points on the navigation mesh, drawing a
// new road every 30 s of game time, hunts the player when it sees them or when they come
// within 10, freezes them within 7 and kills them within 6. The heartbeat and the glitch
// overlay grow as it nears. It also scrolls the television screen's texture.
//
// The monster's object carries the NavMeshAgent, an Animator (controller "monster",
// trigger "stop") and the siren AudioSource. No solid collider on it: the view ray starts
// at its position and must meet the player first.
#include <limits>

#include "engine/core/component.h"
#include "engine/core/fields.h"

namespace nw {

class Animator;
class AudioClip;
class AudioSource;
class GameObject;
class Image;
class Material;
class NavMeshAgent;
class crimmer_script;

class Ai_Sirenna : public Component {
  public:
    static constexpr int kTargetFrameRate = 300;
    static constexpr int kDrawSeconds = 30;   // a new road every this many whole seconds
    static constexpr float kHearRange = 20;   // heartbeat and glitch grow inside this
    static constexpr float kCloseRange = 10;  // hunts and stops looking
    static constexpr float kCatchRange = 7;   // the player is frozen
    static constexpr float kKillRange = 6;    // the death sequence
    // A caught player the monster cannot come within kKillRange of (a gate or a doorway
    // between them) is killed once it has stopped closing in for this long.
    static constexpr float kGiveUpSeconds = 1;

    NavMeshAgent* nav = nullptr;      // own agent (set on creation)
    float dist = 0;                   // player to monster this frame, metres
    float RangeDist = 0;              // view range, metres; 0 for good after the first approach
    GameObject* player = nullptr;     // the player; carries crimmer_script
    float angleV = 160;               // widest angle at which it sees the player, degrees
    float angle = 0;                  // the angle measured this frame, degrees
    Animator* SirAnim = nullptr;      // own animator (set on creation); trigger "stop"
    Animator* DeathPLayer = nullptr;  // the player's death animation; trigger "DeathT"
    int Road = 4;                     // 0 hunt, 1..7 walk to tree1..tree7 (4 on creation)
    GameObject* tree1 = nullptr;      // patrol points
    GameObject* tree2 = nullptr;
    GameObject* tree3 = nullptr;
    GameObject* tree4 = nullptr;
    GameObject* tree5 = nullptr;
    GameObject* tree6 = nullptr;
    GameObject* tree7 = nullptr;
    int second = 0;                     // whole seconds since the last road draw
    Image* sitUp = nullptr;             // the crouch button
    Image* sitOff = nullptr;            // shown in place of crouch and stand-up once caught
    Image* sitDown = nullptr;           // the stand-up button
    AudioSource* sirenSound = nullptr;  // own source (set on creation)
    AudioSource* Cam = nullptr;         // plays the death clip
    AudioClip* siren1 = nullptr;        // roads 1, 3, 5, 7
    AudioClip* siren2 = nullptr;        // roads 2, 6
    AudioClip* sirenAttack = nullptr;   // road 0
    AudioClip* Death = nullptr;         // played once at the kill
    int deathBool = 0;                  // 0 alive, 1 dying (muted), 2 death clip played
    Material* glitch = nullptr;         // overlay; colour white with alpha `alpha`
    float alpha = 0;                    // heartbeat volume and glitch opacity
    AudioSource* heart = nullptr;       // the heartbeat
    GameObject* DeathImage = nullptr;   // the death screen, activated at the end of startDeath
    GameObject* loadpanel = nullptr;    // activated once the player is caught
    Material* TVmat = nullptr;          // television screen; its "_MainTex" offset scrolls
    float offset = 1;                   // vertical texture offset of TVmat

    static void describe(FieldTable<Ai_Sirenna>& t);
    void onCreate() override;
    void update() override;

  private:
    Sequence TimerGod();
    Sequence startDeath();
    void viewTest(vec3 self, vec3 target);
    void heartbeat(float dt);
    void closeness(vec3 self, vec3 target, float dt);
    void dispatchRoad(vec3 target);
    void walk(GameObject* point, AudioClip* clip);
    void playSiren(AudioClip* clip);
    void setGlitch();
    crimmer_script* screamer();
    bool stoppedClosingIn(float dt);

    float closest_ = std::numeric_limits<float>::infinity();  // nearest since the catch
    float stillFor_ = 0;                                      // seconds since it last came nearer
};

}  // namespace nw
