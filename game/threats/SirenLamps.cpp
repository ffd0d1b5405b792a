/*
 * Each frame turns the state of the siren source into one brightness level, then applies that
 * level to the lamp material and both lights. The source is only read, so the lamps follow
 * whatever starts, swaps or mutes the clip.
 */
#include "game/threats/SirenLamps.h"

#include <cmath>

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/render/render.h"

namespace nw {

void SirenLamps::describe(FieldTable<SirenLamps>& t) {
    t.field("siren", &SirenLamps::siren);
    t.field("hunt", &SirenLamps::hunt);
    t.field("lamp", &SirenLamps::lamp).required();
    t.field("headLight", &SirenLamps::headLight);
    t.field("faceLight", &SirenLamps::faceLight);
    t.field("lampColor", &SirenLamps::lampColor);
    t.field("headIntensity", &SirenLamps::headIntensity);
    t.field("faceIntensity", &SirenLamps::faceIntensity);
    t.field("strobe", &SirenLamps::strobe);
}

void SirenLamps::onCreate() {
    if (!siren) siren = gameObject().getComponent<AudioSource>();
}

void SirenLamps::update() {
    phase_ += engine().time().deltaTime * strobe;
    // Keeps the fraction only, so the phase stays in 0 to 1 and one wrap is one flash.
    phase_ -= std::floor(phase_);
    float level = 0.6f;  // silent: smouldering
    if (siren && siren->isPlaying() && !siren->mute()) {
        level = 1.0f;
        if (hunt && siren->clip() == hunt) level = phase_ < 0.5f ? 1.6f : 0.5f;
    }
    if (lamp) {
        const float k = std::min(level, 1.0f);
        // Above full the flash goes white-hot.
        const float hot = std::max(level - 1.0f, 0.0f);
        // At level 1.6 k is 1 and hot 0.6, so the default green 0.32 becomes 0.92 while red is
        // capped at 1.
        lamp->setColor(Color(std::min(lampColor.r * k + hot, 1.0f),
                             std::min(lampColor.g * k + hot, 1.0f),
                             std::min(lampColor.b * k + hot, 1.0f), 1));
    }
    if (headLight) headLight->intensity = headIntensity * level;
    // The 0.8 floor keeps the face readable in the strobe's dark half.
    if (faceLight) faceLight->intensity = faceIntensity * std::max(level, 0.8f);
}

}  // namespace nw
