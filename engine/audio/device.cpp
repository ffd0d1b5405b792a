/*
 * Opens the default OpenAL device, makes its context current and plays clips on a pool of sources
 * created up front. A voice is an index shared by voices_, busy_ and pausedByUs_, so the three
 * must keep the same size. start() claims the first free index, and it stays claimed after the
 * sound ends until release() is called with it.
 */
#include "engine/audio/device.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio.h"

namespace nw {

namespace {
ALfloat alVec(float x) {
    return static_cast<ALfloat>(x);
}
}  // namespace

std::unique_ptr<AudioDevice> AudioDevice::open(std::string& err) {
    auto d = std::make_unique<AudioDevice>();
    d->device_.reset(alcOpenDevice(nullptr));
    if (!d->device_) {
        err = "no audio device could be opened";
        return nullptr;
    }
    d->context_.reset(alcCreateContext(d->device_.get(), nullptr));
    if (!d->context_ || !alcMakeContextCurrent(d->context_.get())) {
        err = "the audio device refused a context";
        return nullptr;
    }
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    // Clears any earlier error, so the check in the loop reports on alGenSources alone.
    alGetError();
    for (int i = 0; i < kVoices; ++i) {
        ALuint id = 0;
        alGenSources(1, &id);
        if (alGetError() != AL_NO_ERROR) break;  // fewer voices than asked: fine
        d->voices_.emplace_back(id);
    }
    if (d->voices_.empty()) {
        err = "the audio device gave no voices";
        return nullptr;
    }
    // Sized by the voices obtained, which may be fewer than kVoices.
    d->busy_.assign(d->voices_.size(), false);
    d->pausedByUs_.assign(d->voices_.size(), false);
    return d;
}

AudioDevice::~AudioDevice() {
    // Sources are stopped and detached while the context still exists, because OpenAL refuses to
    // delete a buffer that a source still holds. A closed device has no voices and skips both
    // loops.
    for (const auto& v : voices_) alSourceStop(v.get());
    for (const auto& v : voices_) alSourcei(v.get(), AL_BUFFER, 0);
}

ALuint AudioDevice::buffer(const AudioClip& clip) {
    auto it = buffers_.find(clip.serial());
    if (it != buffers_.end()) return it->second.get();
    // 16-bit PCM: the format every OpenAL implementation takes, phones included.
    const std::vector<std::int16_t>& pcm = clip.samples();
    ALuint id = 0;
    alGenBuffers(1, &id);
    // The size is in bytes, two per sample. Mono matters: OpenAL does not position multi-channel
    // buffers.
    alBufferData(id, AL_FORMAT_MONO16, pcm.data(), static_cast<ALsizei>(pcm.size() * 2),
                 clip.sampleRate());
    return buffers_.emplace(clip.serial(), AlName<alDeleteBuffers>(id)).first->second.get();
}

int AudioDevice::start(const AudioClip& clip, float offset, bool loop, const VoiceParams& p) {
    int v = -1;
    for (std::size_t i = 0; i < busy_.size(); ++i)
        if (!busy_[i]) {
            v = static_cast<int>(i);
            break;
        }
    if (v < 0) return -1;
    const ALuint src = voices_[v].get();
    alSourcei(src, AL_BUFFER, static_cast<ALint>(buffer(clip)));
    // Runs before alSourcePlay, so a reused voice does not begin with its last clip's gain or
    // place.
    update(v, p, loop);
    alSourcef(src, AL_SEC_OFFSET, std::max(offset, 0.0f));
    alSourcePlay(src);
    busy_[v] = true;
    pausedByUs_[v] = false;
    return v;
}

void AudioDevice::update(int voice, const VoiceParams& p, bool loop) {
    const ALuint src = voices_[voice].get();
    alSourcef(src, AL_GAIN, p.gain);
    // OpenAL requires a pitch above zero.
    alSourcef(src, AL_PITCH, std::max(p.pitch, 0.01f));
    alSourcei(src, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    if (p.spatial) {
        alSourcei(src, AL_SOURCE_RELATIVE, AL_FALSE);
        alSource3f(src, AL_POSITION, alVec(p.position.x), alVec(p.position.y),
                   alVec(-p.position.z));
        alSourcef(src, AL_REFERENCE_DISTANCE, p.minDistance);
        alSourcef(src, AL_MAX_DISTANCE, p.maxDistance);
        alSourcef(src, AL_ROLLOFF_FACTOR, 1.0f);
    } else {
        // Placed on the listener with no rolloff, so distance has no effect.
        alSourcei(src, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(src, AL_POSITION, 0, 0, 0);
        alSourcef(src, AL_ROLLOFF_FACTOR, 0.0f);
    }
}

void AudioDevice::release(int voice) {
    if (voice < 0 || voice >= static_cast<int>(voices_.size())) return;
    alSourceStop(voices_[voice].get());
    alSourcei(voices_[voice].get(), AL_BUFFER, 0);
    busy_[voice] = false;
    // Otherwise resumeAll() would try to play a voice that has been given up.
    pausedByUs_[voice] = false;
}

void AudioDevice::pauseAll() {
    for (std::size_t i = 0; i < voices_.size(); ++i) {
        if (!busy_[i]) continue;
        ALint state = 0;
        alGetSourcei(voices_[i].get(), AL_SOURCE_STATE, &state);
        // A voice that has already finished is left unmarked; otherwise resumeAll() would play it
        // again from the beginning.
        if (state == AL_PLAYING) {
            alSourcePause(voices_[i].get());
            pausedByUs_[i] = true;
        }
    }
}

void AudioDevice::resumeAll() {
    for (std::size_t i = 0; i < voices_.size(); ++i)
        if (pausedByUs_[i]) {
            alSourcePlay(voices_[i].get());
            pausedByUs_[i] = false;
        }
}

void AudioDevice::setListener(vec3 position, vec3 forward, vec3 up) {
    alListener3f(AL_POSITION, alVec(position.x), alVec(position.y), alVec(-position.z));
    const ALfloat orient[6] = {forward.x, forward.y, -forward.z, up.x, up.y, -up.z};
    alListenerfv(AL_ORIENTATION, orient);
}

}  // namespace nw
