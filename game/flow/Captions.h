#pragma once
// Captions for the sounds that carry the game, for players who cannot hear them: when the
// stored setting "captions" is 1, a short line in the player's language shows at the bottom
// of the screen as one of the listed clips starts, stays while it plays (at least `hold`
// seconds) and then fades out in `fade` seconds. The siren's caption says the side it comes
// from, relative to the view, and follows it while the siren sounds. A sound that starts
// again while its caption shows keeps the line up instead of adding one; the newest line is
// at the bottom.
//
// The caption canvas sits on its own layer above the on-screen controls and clear of them;
// its lines catch no taps.
#include <array>
#include <string_view>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "game/flow/caption_texts.h"

namespace nw {

class Text;

class Captions : public Component, public SoundStartObserver {
  public:
    static constexpr const char* kSettingKey = "captions";  // int: 1 on, 0 off (default)
    static constexpr std::size_t kMaxLines = 4;

    // Which clips each caption is for (scene-authored).
    std::vector<AudioClip*> siren;
    std::vector<AudioClip*> heartbeat;
    std::vector<AudioClip*> scream;
    std::vector<AudioClip*> footsteps;
    std::vector<AudioClip*> door;
    std::vector<AudioClip*> padlock;
    std::vector<AudioClip*> generator;
    std::vector<AudioClip*> wellWheel;
    std::vector<AudioClip*> boards;
    std::vector<Text*> lines;  // the caption lines, bottom first (at most kMaxLines are used)
    float hold = 1.5f;         // s: the shortest time a caption stays at full opacity
    float fade = 1.0f;         // s: how long it takes to fade out after

    static void describe(FieldTable<Captions>& t);

    void onCreate() override;
    void onEnable() override;
    void onDisable() override;
    void update() override;
    void soundStarted(const AudioSource& source, const AudioClip& clip) override;

    // The side of the siren for a listener at `ear` turned by `view`: ahead within 45
    // degrees of the view, behind beyond 135, else left or right.
    static CaptionKind sirenSide(vec3 ear, const quat& view, vec3 sound);
    // The text a line shows for a kind, in the set the device's language picks.
    std::string_view textOf(CaptionKind kind) const;

  private:
    struct Shown {
        bool used = false;
        CaptionKind kind = CaptionKind::Count;
        double start = 0;                     // game time of the first start
        double until = 0;                     // full opacity until then, then the fade
        const AudioSource* source = nullptr;  // the siren's, to follow its side
    };
    bool kindOf(const AudioClip& clip, CaptionKind& kind) const;
    Shown* slotFor(CaptionKind kind);
    void showLines();

    AudioSystem* audio_ = nullptr;
    TextSet set_ = TextSet::English;
    std::array<Shown, kMaxLines> shown_{};
    std::array<CaptionKind, kMaxLines> lineKind_{};  // what each line's text says now
};

}  // namespace nw
