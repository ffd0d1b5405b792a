#pragma once
// Sound: clips synthesised from recipes, sources on scene objects, and the listener.
//
// Timing rules, the same with a sound device and without one (headless runs, or no device):
// - A source's clock is scaled game time. A playing source is playing for its clip's
//   length divided by its pitch; a time scale of 0 freezes it with the game (with a device
//   the OpenAL voices are paused and resumed with it).
// - isPlaying() reflects the source's own clip only. It is true from the call of play()
//   until the clip ends (a looping clip until stop()), and for playDelayed() from the
//   call on, through the delay: "no new footstep pair while either source is playing"
//   relies on that.
// - playOneShot() plays over whatever plays; it neither stops nor restarts the source's
//   own clip, and does not make isPlaying() true by itself (intended; the game's door
//   and padlock code is written against this).
// - play() restarts the own clip from the beginning; stop() silences the own clip and
//   every one-shot; a source whose object is deactivated stops the same way.
// - Volume and mute apply to the own clip and the one-shots alike, at once; mute keeps the
//   source playing, only unheard.
#include <array>
#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/assets.h"
#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/system.h"

namespace nw {

class BuildCache;

class Engine;
class AudioDevice;
class AudioSource;
class AudioSystem;

// Mono samples at 44100 or 22050 Hz, made from content/sounds/NAME.json at load and
// cached for the run. Scenes name them "asset:clip/NAME". Held as the 16-bit PCM the device
// plays and the WAV export writes, so the synthesiser's floats are not kept twice.
class AudioClip : public Asset {
  public:
    static constexpr const char* kKind = "clip";

    // Floats from -1 to 1 (clamped), rounded to 16 bits.
    AudioClip(const std::vector<float>& samples, int sampleRate);
    AudioClip(std::vector<std::int16_t> pcm, int sampleRate);
    const std::vector<std::int16_t>& samples() const { return samples_; }
    std::size_t sampleCount() const { return length_; }
    // Lets the samples go once the device holds its own copy (or when there is no device
    // to hear them); the length stays.
    void releaseSamples();
    int sampleRate() const { return sampleRate_; }
    float length() const;  // seconds
    // Distinct for every clip made in the run (the device keys its buffers by it).
    std::uint64_t serial() const { return serial_; }

  private:
    std::vector<std::int16_t> samples_;
    std::size_t length_;  // in samples, kept when the samples go
    int sampleRate_;
    std::uint64_t serial_;
};

// Reads and synthesises content/sounds/NAME.json. Null with the reason in err. With a
// cache, samples made before from the same recipe text are taken from it, and new ones
// kept in it.
std::shared_ptr<AudioClip> loadClipRecipe(const std::filesystem::path& contentDir,
                                          const std::string& name, std::string& err,
                                          BuildCache* cache = nullptr);

// Told of every sound as it starts: a source's own clip when its first sample is due (after
// the delay of playDelayed, so not at all when it is stopped first), each one-shot when it is
// played. A looping clip starts once per play(). An observer removes itself before it goes.
class SoundStartObserver {
  public:
    virtual void soundStarted(const AudioSource& source, const AudioClip& clip) = 0;

  protected:
    ~SoundStartObserver() = default;
};

// A sound source on a scene object. Scene fields: clip, volume (0..1), loop, mute,
// playOnAwake, spatial (true: 3D at the object with distance attenuation; false: flat),
// minDistance, maxDistance (metres; full volume inside minDistance, attenuation stops at
// maxDistance), pitch (playback rate, 0.05..4).
class AudioSource : public Component {
  public:
    static constexpr int kMaxOneShots = 8;  // a ninth replaces the oldest

    static void describe(FieldTable<AudioSource>& t);

    void play();
    // Starts after that many seconds of game time (none pass while the game is paused).
    void playDelayed(float seconds);
    // Plays a clip once over whatever plays, at volume() * volumeScale.
    void playOneShot(AudioClip* clip, float volumeScale = 1.0f);
    void stop();
    bool isPlaying() const;

    AudioClip* clip() const { return clip_; }
    void setClip(AudioClip* c);  // stops the own clip if it was playing
    float volume() const { return volume_; }
    void setVolume(float v);  // clamped to 0..1
    bool mute() const { return mute_; }
    void setMute(bool m);
    bool loop() const { return loop_; }
    void setLoop(bool l) { loop_ = l; }
    float pitch() const { return pitch_; }
    void setPitch(float p);
    bool spatial() const { return spatial_; }
    void setSpatial(bool s) { spatial_ = s; }
    float minDistance() const { return minDistance_; }
    float maxDistance() const { return maxDistance_; }
    void setDistances(float minDistance, float maxDistance);
    bool playOnAwake() const { return playOnAwake_; }

    // Seconds into the own clip (0 during a delay or when stopped).
    float time() const;
    int playingOneShots() const;
    // The gain the listener heard at the last audio step: volume, mute and distance
    // attenuation together (0..1). The same with and without a device.
    float audibleGain() const { return audibleGain_; }

    void onEnable() override;
    void onDisable() override;

  private:
    friend class AudioSystem;
    struct OneShot {
        AudioClip* clip = nullptr;
        float scale = 1;
        double start = 0, end = 0;  // game time
        int voice = -1;             // device voice, -1 for none
    };
    double now() const;
    void silence();  // stop() without telling the event log (deactivation, unload)
    void releaseVoices();
    void stopOneShots();

    // Scene fields.
    AudioClip* clip_ = nullptr;
    float volume_ = 1;
    bool loop_ = false;
    bool mute_ = false;
    bool playOnAwake_ = false;
    bool spatial_ = true;
    float minDistance_ = 1;
    float maxDistance_ = 500;
    float pitch_ = 1;

    // Run-time state.
    AudioSystem* system_ = nullptr;  // set while the source is live
    bool playing_ = false;           // own clip scheduled or sounding
    double start_ = 0;               // game time at which the clip's first sample plays
    double duration_ = 0;            // clip length / pitch
    int voice_ = -1;                 // device voice of the own clip
    std::array<OneShot, kMaxOneShots> oneShots_{};
    float audibleGain_ = 0;
    bool announced_ = false;  // the start of the own clip has been told to the observers
};

// Marks the object whose position and orientation the sound is heard from. Without one,
// the active object tagged "MainCamera" is the listener.
class AudioListener : public Component {
  public:
    void onEnable() override;
    void onDisable() override;

  private:
    AudioSystem* system_ = nullptr;
};

// Frame step 5: moves the listener to the active camera, ends sources whose clips have
// run out, and keeps the device's voices in step with the sources.
class AudioSystem : public System {
  public:
    AudioSystem(Engine& engine, bool silent);
    ~AudioSystem() override;

    int order() const override { return 300; }  // after navigation and animation
    void lateUpdate(float dt) override;

    // No device: every source keeps its timing, nothing is heard.
    bool silent() const { return device() == nullptr; }
    vec3 listenerPosition() const { return listenerPos_; }
    quat listenerRotation() const { return listenerRot_; }
    std::size_t liveSources() const { return sources_.size(); }

    // Engine-internal: sources and listeners announce themselves while live.
    void addSource(AudioSource* s);
    void removeSource(AudioSource* s);
    void addListener(AudioListener* l);
    void removeListener(AudioListener* l);
    void releaseVoice(int& voice);
    // Whether the source is live (enabled on an active object of the scene): a pointer an
    // observer kept may be checked here before it is followed.
    bool isLive(const AudioSource* s) const;

    void addStartObserver(SoundStartObserver* o);
    void removeStartObserver(SoundStartObserver* o);
    // The one place where starts are told: from the step (own clips) and playOneShot.
    void announceStart(const AudioSource& s, const AudioClip& clip);
    // A clip just loaded: with a device it goes there at once. Either way it keeps no
    // samples of its own: the device copies them, and a silent run needs only the length.
    void adopt(AudioClip& clip);
    // Closes the sound device at once (voices and buffers, its context, then the device
    // itself), as the game does on its way out; the system is silent from then on.
    void closeDevice();

  private:
    void findListener();
    void step(AudioSource& s, double now);
    void syncDevice(AudioSource& s, double now);

    // The device is opened on a thread of its own while the game goes on starting (a sound
    // server may take tens of milliseconds to answer); its first use waits for it there.
    AudioDevice* device() const;
    struct Opening {
        std::unique_ptr<AudioDevice> device;
        std::string err;
    };

    Engine* engine_;
    mutable std::future<Opening> opening_;
    mutable std::unique_ptr<AudioDevice> device_;
    std::vector<AudioSource*> sources_;
    std::vector<AudioListener*> listeners_;
    std::vector<SoundStartObserver*> startObservers_;
    vec3 listenerPos_{0, 0, 0};
    quat listenerRot_{1, 0, 0, 0};
    bool paused_ = false;
};

// Registers "AudioSource", "AudioListener" and the "clip" asset kind, and adds the audio
// system. silent: no device is opened (headless runs). When the device cannot be opened
// the game runs silent too, and says so once.
void installAudio(Engine& engine, bool silent);

// Writes every recipe in content/sounds/ as dir/NAME.wav (16-bit PCM, mono). False with
// the first problem in err.
bool exportSounds(Engine& engine, const std::filesystem::path& dir, std::string& err);

// 16-bit PCM mono WAV of a clip.
bool writeWav(const AudioClip& clip, const std::filesystem::path& file, std::string& err);

}  // namespace nw
