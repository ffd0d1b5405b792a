#pragma once
// The OpenAL side of the audio layer: one device, one context, a fixed pool of voices
// (OpenAL sources) and a buffer per clip. Private to engine/audio.
//
// Coordinates: the game's world is left-handed with +Z forward, OpenAL's is right-handed
// with -Z forward; z is negated on the way in, which maps one onto the other.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <AL/al.h>
#include <AL/alc.h>

#include "engine/core/math.h"

namespace nw {

class AudioClip;

// Owns one OpenAL name (a buffer or a source) and deletes it.
template <void (*Delete)(ALsizei, const ALuint*)>
class AlName {
  public:
    AlName() = default;
    explicit AlName(ALuint id) : id_(id) {}
    AlName(AlName&& o) noexcept : id_(o.id_) { o.id_ = 0; }
    AlName& operator=(AlName&& o) noexcept {
        if (this != &o) {
            reset();
            id_ = o.id_;
            o.id_ = 0;
        }
        return *this;
    }
    AlName(const AlName&) = delete;
    AlName& operator=(const AlName&) = delete;
    ~AlName() { reset(); }
    ALuint get() const { return id_; }

  private:
    void reset() {
        if (id_) Delete(1, &id_);
        id_ = 0;
    }
    ALuint id_ = 0;
};

struct VoiceParams {
    float gain = 1, pitch = 1;
    bool spatial = true;
    vec3 position{0, 0, 0};
    float minDistance = 1, maxDistance = 500;
};

class AudioDevice {
  public:
    static constexpr int kVoices = 48;

    AudioDevice() = default;  // closed; open() makes a working one
    // Null with the reason in err when no device or context can be had.
    static std::unique_ptr<AudioDevice> open(std::string& err);
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    // A free voice playing clip from offset seconds, or -1 when all are busy.
    int start(const AudioClip& clip, float offset, bool loop, const VoiceParams& p);
    void update(int voice, const VoiceParams& p, bool loop);
    void release(int voice);
    void pauseAll();
    void resumeAll();
    void setListener(vec3 position, vec3 forward, vec3 up);
    // Copies the clip's samples into a buffer of the device's own (once per clip).
    void upload(const AudioClip& clip) { buffer(clip); }

  private:
    struct DeviceClose {
        void operator()(ALCdevice* d) const { alcCloseDevice(d); }
    };
    struct ContextDestroy {
        void operator()(ALCcontext* c) const {
            alcMakeContextCurrent(nullptr);
            alcDestroyContext(c);
        }
    };
    ALuint buffer(const AudioClip& clip);

    // Released in reverse order: voices and buffers, then the context, then the device.
    std::unique_ptr<ALCdevice, DeviceClose> device_;
    std::unique_ptr<ALCcontext, ContextDestroy> context_;
    std::map<std::uint64_t, AlName<alDeleteBuffers>> buffers_;  // by clip serial
    std::vector<AlName<alDeleteSources>> voices_;
    std::vector<bool> busy_;
    std::vector<bool> pausedByUs_;
};

}  // namespace nw
