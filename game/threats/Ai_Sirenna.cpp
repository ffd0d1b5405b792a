#include "game/threats/Ai_Sirenna.h"

#include <glm/geometric.hpp>

#include "engine/anim/animation.h"
#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/nav/navigation.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "engine/ui/ui.h"
#include "game/player/crimmer_script.h"

namespace nw {

void Ai_Sirenna::describe(FieldTable<Ai_Sirenna>& t) {
    t.field("nav", &Ai_Sirenna::nav);
    t.field("dist", &Ai_Sirenna::dist);
    t.field("RangeDist", &Ai_Sirenna::RangeDist);
    t.field("player", &Ai_Sirenna::player).required();
    t.field("angleV", &Ai_Sirenna::angleV);
    t.field("angle", &Ai_Sirenna::angle);
    t.field("SirAnim", &Ai_Sirenna::SirAnim);
    t.field("DeathPLayer", &Ai_Sirenna::DeathPLayer).required();
    t.field("Road", &Ai_Sirenna::Road);
    t.field("tree1", &Ai_Sirenna::tree1).required();
    t.field("tree2", &Ai_Sirenna::tree2).required();
    t.field("tree3", &Ai_Sirenna::tree3).required();
    t.field("tree4", &Ai_Sirenna::tree4).required();
    t.field("tree5", &Ai_Sirenna::tree5).required();
    t.field("tree6", &Ai_Sirenna::tree6).required();
    t.field("tree7", &Ai_Sirenna::tree7).required();
    t.field("second", &Ai_Sirenna::second);
    t.field("sitUp", &Ai_Sirenna::sitUp).required();
    t.field("sitOff", &Ai_Sirenna::sitOff).required();
    t.field("sitDown", &Ai_Sirenna::sitDown).required();
    t.field("sirenSound", &Ai_Sirenna::sirenSound);
    t.field("Cam", &Ai_Sirenna::Cam).required();
    t.field("siren1", &Ai_Sirenna::siren1);
    t.field("siren2", &Ai_Sirenna::siren2);
    t.field("sirenAttack", &Ai_Sirenna::sirenAttack);
    t.field("Death", &Ai_Sirenna::Death);
    t.field("deathBool", &Ai_Sirenna::deathBool);
    t.field("glitch", &Ai_Sirenna::glitch).required();
    t.field("alpha", &Ai_Sirenna::alpha);
    t.field("heart", &Ai_Sirenna::heart).required();
    t.field("DeathImage", &Ai_Sirenna::DeathImage).required();
    t.field("loadpanel", &Ai_Sirenna::loadpanel).required();
    t.field("TVmat", &Ai_Sirenna::TVmat).required();
    t.field("offset", &Ai_Sirenna::offset);
}

void Ai_Sirenna::onCreate() {
    // The game asks for 300 frames a second, for the whole application.
    engine().time().targetFrameRate = kTargetFrameRate;
    // A peaceful run: the monster takes no part, it is switched off before anything starts.
    if (engine().config().peaceful) {
        gameObject().setActive(false);
        return;
    }
    alpha = 0;
    nav = gameObject().getComponent<NavMeshAgent>();
    start(TimerGod(), "TimerGod");
    Road = 4;  // the first walk goes to tree4, silently
    SirAnim = gameObject().getComponent<Animator>();
    sirenSound = gameObject().getComponent<AudioSource>();
    if (!nav || !sirenSound)
        engine().log().warn("monster \"" + gameObject().name() +
                            "\": needs a NavMeshAgent and an AudioSource on its object");
}

Sequence Ai_Sirenna::TimerGod() {
    for (;;) {
        co_await wait(1.0f);
        ++second;
    }
}

void Ai_Sirenna::update() {
    const float dt = engine().time().deltaTime;

    // 1. The television screen scrolls.
    if (TVmat) TVmat->setTextureOffset("_MainTex", vec2(0, offset));
    offset += dt * 4;

    // 2. Distance to the player.
    if (!player) return;
    const vec3 self = transform().position();
    const vec3 target = player->transform().position();
    dist = glm::distance(target, self);

    // 3. The view test, strictly inside the range.
    if (dist < RangeDist) viewTest(self, target);

    // 4. Heartbeat and glitch.
    heartbeat(dt);

    // 5. Closeness.
    if (dist < kCloseRange) closeness(self, target, dt);

    // 6. The road.
    dispatchRoad(target);

    // 7. A new road every 30 s. A draw while the player is within 10 lasts one frame: the
    // next frame's closeness step sets road 0 again (intended).
    if (second == kDrawSeconds) {
        Road = engine().random().range(0, 8);
        second = 0;
    }
}

void Ai_Sirenna::viewTest(vec3 self, vec3 target) {
    const vec3 toPlayer = target - self;
    angle = angleBetween(transform().rotation(), lookRotation(toPlayer, vec3(0, 1, 0)));
    if (!(angle < angleV)) return;
    const float len = glm::length(toPlayer);
    PhysicsSystem* physics = physicsOf(engine());
    if (!physics || len < 1e-5f) return;
    RaycastHit hit;
    if (!physics->raycast(self, toPlayer / len, RangeDist, hit)) return;
    if (hit.gameObject == player) Road = 0;
    // Any hit turns the monster toward the player, even a wall between them (intended).
    transform().lookAt(vec3(target.x, self.y, target.z));
}

void Ai_Sirenna::heartbeat(float dt) {
    if (dist < kHearRange) {
        if (heart) heart->setVolume(alpha);
        setGlitch();
        alpha += dt * 0.3f;
        if (alpha > 0.5f) alpha = 0.5f;
        if (heart && !heart->isPlaying()) heart->play();
    } else {
        setGlitch();
        alpha -= dt * 0.5f;
    }
    if (alpha < 0) alpha = 0;
}

void Ai_Sirenna::closeness(vec3 self, vec3 target, float dt) {
    Road = 0;
    RangeDist = 0;  // the view test never passes again
    if (dist < kCatchRange) {
        if (loadpanel) loadpanel->setActive(true);
        if (crimmer_script* s = screamer()) s->screamer = true;
        if (SirAnim) SirAnim->setTrigger("stop");
        if (sitUp) sitUp->setEnabled(false);
        if (sitOff) sitOff->setEnabled(true);
        if (sitDown) sitDown->setEnabled(false);
        setGlitch();
        alpha += dt * 0.3f;
        if (alpha > 0.7f) alpha = 0.7f;
    }
    if (dist < kKillRange || stoppedClosingIn(dt)) {
        if (nav) nav->setEnabled(false);
        // A new run every frame within 6; they overlap and each goes through all its steps
        // (intended: deathBool keeps the mutes and the death clip to once).
        start(startDeath(), "startDeath");
        if (deathBool == 1) {
            if (Cam) Cam->playOneShot(Death);
            deathBool = 2;
        }
        setGlitch();
        alpha += dt * 0.3f;  // no cap here (intended)
    }
    const vec3 flat(target.x - self.x, 0, target.z - self.z);
    transform().setRotation(
        slerpClamped(transform().rotation(), lookRotation(flat, vec3(0, 1, 0)), dt * 2));
}

// The caught player cannot move, so a monster that cannot reach within kKillRange would
// hold them frozen for good. Once caught and no longer coming nearer for kGiveUpSeconds, the
// kill goes ahead from where it stands.
bool Ai_Sirenna::stoppedClosingIn(float dt) {
    constexpr float kNearer = 0.05f;  // metres that count as closing in
    if (!(dist < kCatchRange)) {
        closest_ = dist;
        stillFor_ = 0;
        return false;
    }
    if (dist < closest_ - kNearer) {
        closest_ = dist;
        stillFor_ = 0;
    } else {
        stillFor_ += dt;
    }
    return stillFor_ >= kGiveUpSeconds;
}

void Ai_Sirenna::dispatchRoad(vec3 target) {
    if (Road == 0 && dist > kKillRange) {
        playSiren(sirenAttack);
        if (nav) nav->setDestination(target);
    }
    if (Road == 1) walk(tree1, siren1);
    if (Road == 2) walk(tree2, siren2);
    if (Road == 3) walk(tree3, siren1);
    if (Road == 4) walk(tree4, nullptr);
    if (Road == 5) walk(tree5, siren1);
    if (Road == 6) walk(tree6, siren2);
    if (Road == 7) walk(tree7, siren1);
}

void Ai_Sirenna::walk(GameObject* point, AudioClip* clip) {
    if (clip) playSiren(clip);
    if (nav && point) nav->setDestination(point->transform().position());
}

// The siren plays as the source's own clip: the engine's one-shots do not count as
// playing, and the road's clip must wait for the one before it to end, so it repeats back
// to back.
void Ai_Sirenna::playSiren(AudioClip* clip) {
    if (!sirenSound || !clip || sirenSound->isPlaying()) return;
    if (sirenSound->clip() != clip) sirenSound->setClip(clip);
    sirenSound->play();
}

void Ai_Sirenna::setGlitch() {
    if (glitch) glitch->setColor(Color(1, 1, 1, alpha));
}

crimmer_script* Ai_Sirenna::screamer() {
    crimmer_script* s = player ? player->getComponent<crimmer_script>() : nullptr;
    if (!s)
        engine().log().warnOnce(
            "monster-screamer:" + gameObject().name(),
            "monster \"" + gameObject().name() + "\": the player carries no crimmer_script");
    return s;
}

Sequence Ai_Sirenna::startDeath() {
    co_await wait(0.5f);
    engine().input().setCursorVisible(true);
    if (deathBool == 0) {
        if (heart) heart->setMute(true);
        if (sirenSound) sirenSound->setMute(true);
        deathBool = 1;
    }
    if (DeathPLayer) DeathPLayer->setTrigger("DeathT");
    co_await wait(2.0f);
    if (DeathImage) {
        // Every overlapping run gets here; the first one brings the death screen up.
        if (EventLog* ev = engine().events(); ev && !DeathImage->activeSelf())
            ev->playerKilled(gameObject());
        DeathImage->setActive(true);
    }
}

}  // namespace nw
