/*
 * Turns JSON sound recipes into 16-bit clips, runs the timing of sources on game time, and mirrors
 * that timing onto device voices. Play calls only note a clip and its times; lateUpdate then ends
 * what has run out, tells observers of due starts, and starts, updates or releases voices to
 * match. Sources hold their voice numbers while the system holds the device, so a voice is given
 * back through the system before its number is dropped. The device is opened in the background and
 * first collected by device(), which may wait for it. Without a device the same bookkeeping runs,
 * so timing and audible gain do not depend on one.
 */
#include "engine/audio/audio.h"

#include <cstring>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/audio/device.h"
#include "engine/audio/synth.h"
#include "engine/core/background.h"
#include "engine/core/engine.h"

namespace nw {

namespace fs = std::filesystem;

// --- Clips -----------------------------------------------------------------------------

namespace {
// Counts up before returning, so the first clip gets 1 and 0 is not handed out at the start.
std::uint64_t nextClipSerial() {
    static std::uint64_t serial = 0;  // one thread: the game's
    return ++serial;
}
}  // namespace

AudioClip::AudioClip(const std::vector<float>& samples, int sampleRate)
    : samples_(samples.size()),
      length_(samples.size()),
      sampleRate_(sampleRate),
      serial_(nextClipSerial()) {
    // Full scale is 32767 on both sides, so -1 becomes -32767. Halves round away from zero: 0.5
    // gives 16383.5, stored as 16384.
    std::transform(samples.begin(), samples.end(), samples_.begin(), [](float s) {
        return static_cast<std::int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f));
    });
}

// length_ must be read from samples_, not from pcm, which has been moved from by then. This relies
// on samples_ being declared before length_ in the class.
AudioClip::AudioClip(std::vector<std::int16_t> pcm, int sampleRate)
    : samples_(std::move(pcm)),
      length_(samples_.size()),
      sampleRate_(sampleRate),
      serial_(nextClipSerial()) {}

// Uses the kept count, so it still answers after releaseSamples(): 22050 samples at 44100 Hz give
// 0.5 seconds. A rate of zero or less gives 0 instead of a division.
float AudioClip::length() const {
    return sampleRate_ > 0 ? static_cast<float>(length_) / static_cast<float>(sampleRate_) : 0.0f;
}

void AudioClip::releaseSamples() {
    std::vector<std::int16_t>().swap(samples_);  // "= {}" would keep the capacity
}

// The recipe text is read even when the samples are cached, because the cache key is made from it.
// An unusable cache entry is no error: the clip is synthesised again and stored anew.
std::shared_ptr<AudioClip> loadClipRecipe(const fs::path& contentDir, const std::string& name,
                                          std::string& err, BuildCache* cache) {
    const fs::path file = contentDir / "sounds" / (name + ".json");
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        err = "no sound recipe " + file.string();
        return nullptr;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    // Cached: the sample rate (int32), then the 16-bit samples.
    const std::string cacheName = "clip-" + name;
    // Changing the recipe text or kSynthVersion changes the key, so samples made from the old
    // recipe or by the old synthesiser are not picked up.
    const std::uint64_t key = Hasher()
                                  .add("clip")
                                  .addValue(kSynthVersion)
                                  .addValue(sizeof(std::int16_t))
                                  .add(text)
                                  .value();
    std::vector<std::uint8_t> bytes;
    // Accepts only a rate followed by at least one whole sample: 10 bytes are a 4-byte rate and 3
    // samples, while 9 bytes are refused.
    if (cache && cache->load(cacheName, key, bytes) && bytes.size() > sizeof(std::int32_t) &&
        (bytes.size() - sizeof(std::int32_t)) % sizeof(std::int16_t) == 0) {
        std::int32_t rate = 0;
        std::memcpy(&rate, bytes.data(), sizeof rate);
        std::vector<std::int16_t> pcm((bytes.size() - sizeof rate) / sizeof(std::int16_t));
        std::memcpy(pcm.data(), bytes.data() + sizeof rate, pcm.size() * sizeof(std::int16_t));
        if (rate > 0) return std::make_shared<AudioClip>(std::move(pcm), rate);
    }
    // With exceptions turned off, bad JSON comes back as a discarded value, which is tested next.
    const nlohmann::json recipe = nlohmann::json::parse(text, nullptr, false);
    if (recipe.is_discarded()) {
        err = file.string() + ": not valid JSON";
        return nullptr;
    }
    SynthOutput out;
    if (!synthesize(recipe, out, err)) {
        err = file.string() + ": " + err;
        return nullptr;
    }
    auto clip = std::make_shared<AudioClip>(out.samples, out.sampleRate);
    if (cache) {
        const std::int32_t rate = out.sampleRate;
        const auto& pcm = clip->samples();
        bytes.resize(sizeof rate + pcm.size() * sizeof(std::int16_t));
        std::memcpy(bytes.data(), &rate, sizeof rate);
        // An empty vector may have a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (!pcm.empty())
            std::memcpy(bytes.data() + sizeof rate, pcm.data(), pcm.size() * sizeof(std::int16_t));
        cache->store(cacheName, key, bytes.data(), bytes.size());
    }
    return clip;
}

// --- Sources ---------------------------------------------------------------------------

void AudioSource::describe(FieldTable<AudioSource>& t) {
    t.field("clip", &AudioSource::clip_);
    t.field("volume", &AudioSource::volume_);
    t.field("loop", &AudioSource::loop_);
    t.field("mute", &AudioSource::mute_);
    t.field("playOnAwake", &AudioSource::playOnAwake_);
    t.field("spatial", &AudioSource::spatial_);
    t.field("minDistance", &AudioSource::minDistance_);
    t.field("maxDistance", &AudioSource::maxDistance_);
    t.field("pitch", &AudioSource::pitch_);
    t.operation("play", &AudioSource::play);
    t.operation("stop", &AudioSource::stop);
}

double AudioSource::now() const {
    return engine().time().time;
}

// The clamping comes before play() because the duration is divided by the pitch, which setPitch
// keeps at 0.05 or more. system_ is also set first, so that play() can reach the voices.
void AudioSource::onEnable() {
    // Scene files may hold any numbers; keep them in the documented ranges.
    setVolume(volume_);
    setPitch(pitch_);
    setDistances(minDistance_, maxDistance_);
    system_ = engine().system<AudioSystem>();
    if (system_) system_->addSource(this);
    if (playOnAwake_ && clip_) play();
}

// silence() needs system_ to give the voices back, so the pointer is cleared last.
void AudioSource::onDisable() {
    silence();
    if (system_) system_->removeSource(this);
    system_ = nullptr;
}

void AudioSource::play() {
    playDelayed(0);
}

// Only schedules the clip. The voice is started by syncDevice in a later audio step, once game
// time has reached start_.
void AudioSource::playDelayed(float seconds) {
    if (!clip_) {
        engine().log().warnOnce(
            "audio.noclip." + gameObject().name(),
            "AudioSource on \"" + gameObject().name() + "\" was asked to play but has no clip");
        return;
    }
    if (!isActiveAndEnabled()) return;  // an inactive source plays nothing
    // Sets voice_ to -1, which makes syncDevice start a new voice from the beginning. With the old
    // number left in place it would merely update the voice already running.
    if (system_) system_->releaseVoice(voice_);
    playing_ = true;
    announced_ = false;
    start_ = now() + std::max(seconds, 0.0f);
    // Game seconds, not clip seconds: a 2 second clip at pitch 0.5 lasts 4.
    duration_ = clip_->length() / pitch_;
    if (EventLog* ev = engine().events())
        ev->soundStarted(gameObject(), clip_->assetName(), volume_, pitch_, std::max(seconds, 0.0f),
                         false);
}

void AudioSource::playOneShot(AudioClip* clip, float volumeScale) {
    if (!clip) {
        engine().log().warnOnce(
            "audio.nooneshot." + gameObject().name(),
            "AudioSource on \"" + gameObject().name() + "\" was given no clip to play once");
        return;
    }
    if (!isActiveAndEnabled()) return;
    const double t = now();
    // A free slot, else one that has finished, else the oldest gives way.
    OneShot* slot = &oneShots_[0];
    // The first free or finished slot ends the search. Until then slot follows the earliest start
    // seen, so with all eight busy it is the oldest; equal starts keep the lower index.
    for (OneShot& o : oneShots_) {
        if (!o.clip || t >= o.end) {
            slot = &o;
            break;
        }
        if (o.start < slot->start) slot = &o;
    }
    // A replaced or just finished one-shot may still hold a voice, and its number is about to be
    // overwritten.
    if (system_) system_->releaseVoice(slot->voice);
    *slot = OneShot{clip, std::max(volumeScale, 0.0f), t, t + clip->length() / pitch_, -1};
    if (EventLog* ev = engine().events())
        ev->soundStarted(gameObject(), clip->assetName(), volume_ * slot->scale, pitch_, 0, true);
    // A one-shot has no delay, so it is told here at once, while an own clip waits for step().
    if (system_) system_->announceStart(*this, *clip);
}

// The event is logged before silence() clears the state it is judged by. One event covers the own
// clip and its one-shots together, and a source with nothing playing logs none.
void AudioSource::stop() {
    if (EventLog* ev = engine().events(); ev && (isPlaying() || playingOneShots() > 0))
        ev->soundStopped(gameObject(), clip_ ? std::string_view(clip_->assetName()) : "");
    silence();
}

// Setting the same value again logs nothing. The voices get the new gain at the next syncDevice.
void AudioSource::setMute(bool m) {
    if (m == mute_) return;
    mute_ = m;
    if (EventLog* ev = engine().events()) ev->soundMuted(gameObject(), m);
}

void AudioSource::silence() {
    playing_ = false;
    stopOneShots();
    releaseVoices();
}

void AudioSource::stopOneShots() {
    for (OneShot& o : oneShots_) {
        // Must come before the reset, which overwrites the voice number with -1 and would leave
        // the device voice with no owner.
        if (system_) system_->releaseVoice(o.voice);
        o = OneShot{};
    }
}

void AudioSource::releaseVoices() {
    if (system_) system_->releaseVoice(voice_);
}

// Judged by the clock, so a clip that has run out reads as ended even before step() clears
// playing_. During a delay now() is below start_, which also counts as playing.
bool AudioSource::isPlaying() const {
    if (!playing_) return false;
    return loop_ || now() < start_ + duration_;
}

float AudioSource::time() const {
    if (!playing_ || !clip_) return 0;
    const double t = now();
    if (t < start_) return 0;
    // Example: started at 10 with pitch 2, a 3 second clip at time 12 has moved 4 clip seconds.
    // Looping, that is 1 second into the clip; otherwise it is held at 3.
    const double pos = (t - start_) * pitch_;
    const double len = clip_->length();
    if (loop_ && len > 0) return static_cast<float>(std::fmod(pos, len));
    return static_cast<float>(std::min(pos, len));
}

int AudioSource::playingOneShots() const {
    const double t = now();
    int n = 0;
    for (const OneShot& o : oneShots_) n += (o.clip && t < o.end) ? 1 : 0;
    return n;
}

void AudioSource::setClip(AudioClip* c) {
    if (c == clip_) return;
    // start_ and duration_ belong to the old clip, so the new one must not inherit a running
    // state. One-shots play on.
    if (playing_) {
        playing_ = false;
        releaseVoices();
    }
    clip_ = c;
}

void AudioSource::setVolume(float v) {
    // Clamping lets a NaN through, since its comparisons are all false, so finiteness is tested
    // first.
    volume_ = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
}

void AudioSource::setPitch(float p) {
    const float np = std::isfinite(p) ? std::clamp(p, 0.05f, 4.0f) : 1.0f;
    if (playing_ && clip_ && np != pitch_) {
        // Keep the clip where it is: the rest of it plays at the new rate.
        const double t = now();
        // Example: started at 10 with pitch 1 and now 14, the clip is 4 seconds in. At pitch 2
        // start_ moves to 12, and (14 - 12) * 2 is still 4. A clip still in its delay keeps its
        // start time.
        if (t > start_) start_ = t - (t - start_) * pitch_ / np;
        duration_ = clip_->length() / np;
    }
    pitch_ = np;
}

void AudioSource::setDistances(float minD, float maxD) {
    // The minimum is settled first because a finite maximum is raised to it: 10 and 5 become 10
    // and 10. It stays above zero, as step() divides by a distance no smaller than it.
    minDistance_ = std::isfinite(minD) ? std::max(minD, 0.01f) : 1.0f;
    maxDistance_ = std::isfinite(maxD) ? std::max(maxD, minDistance_) : 500.0f;
}

// --- Listener --------------------------------------------------------------------------

void AudioListener::onEnable() {
    system_ = engine().system<AudioSystem>();
    if (system_) system_->addListener(this);
}

void AudioListener::onDisable() {
    if (system_) system_->removeListener(this);
    system_ = nullptr;
}

// --- The system ------------------------------------------------------------------------

AudioSystem::AudioSystem(Engine& engine, bool silent) : engine_(&engine) {
    sources_.reserve(128);
    listeners_.reserve(4);
    startObservers_.reserve(4);
    // opening_ then stays invalid, so device() returns null without waiting.
    if (silent) return;
    // The task touches neither the system nor the engine. A failure travels back in Opening, and
    // device() logs it on the thread that asks.
    opening_ = startBehindTheGame([] {
        Opening o;
        o.device = AudioDevice::open(o.err);
        return o;
    });
}

// Defined here, where AudioDevice is a complete type, as the unique_ptr needs to delete it; the
// header only declares it.
AudioSystem::~AudioSystem() = default;

void AudioSystem::closeDevice() {
    // Waits for the opening to finish. The returned value is dropped at once, taking its device
    // with it, and opening_ becomes invalid, so a later device() call finds nothing to collect.
    if (opening_.valid()) opening_.get();  // a device still being opened is closed with it
    device_.reset();
}

// get() leaves the future invalid, so the wait and the warning happen at most once; later calls
// just return the pointer.
AudioDevice* AudioSystem::device() const {
    if (opening_.valid()) {
        Opening o = opening_.get();
        device_ = std::move(o.device);
        if (!device_)
            engine_->log().warnOnce("audio.device", o.err + "; the game runs without sound");
    }
    return device_.get();
}

void AudioSystem::addSource(AudioSource* s) {
    if (std::find(sources_.begin(), sources_.end(), s) == sources_.end()) sources_.push_back(s);
}

// The last source fills the gap, so the order of sources_ is not kept. An unknown source is
// ignored.
void AudioSystem::removeSource(AudioSource* s) {
    auto it = std::find(sources_.begin(), sources_.end(), s);
    if (it == sources_.end()) return;
    *it = sources_.back();
    sources_.pop_back();
}

// Compares addresses without following the pointer, so the object behind it need not exist any
// more.
bool AudioSystem::isLive(const AudioSource* s) const {
    return std::find(sources_.begin(), sources_.end(), s) != sources_.end();
}

void AudioSystem::addStartObserver(SoundStartObserver* o) {
    if (std::find(startObservers_.begin(), startObservers_.end(), o) == startObservers_.end())
        startObservers_.push_back(o);
}

void AudioSystem::removeStartObserver(SoundStartObserver* o) {
    startObservers_.erase(std::remove(startObservers_.begin(), startObservers_.end(), o),
                          startObservers_.end());
}

// The upload has to come before the release. Afterwards samples() is empty, so an adopted clip has
// nothing left for writeWav.
void AudioSystem::adopt(AudioClip& clip) {
    if (device()) device_->upload(clip);
    clip.releaseSamples();
}

void AudioSystem::announceStart(const AudioSource& s, const AudioClip& clip) {
    // By index: an observer may remove itself while it is told.
    for (std::size_t i = 0; i < startObservers_.size(); ++i)
        startObservers_[i]->soundStarted(s, clip);
}

void AudioSystem::addListener(AudioListener* l) {
    if (std::find(listeners_.begin(), listeners_.end(), l) == listeners_.end())
        listeners_.push_back(l);
}

// Unlike removeSource this keeps the order, because findListener takes the last entry: when the
// newest listener goes, the one enabled before it takes over.
void AudioSystem::removeListener(AudioListener* l) {
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), l), listeners_.end());
}

// Sets the caller's own number to -1, with or without a device, so releasing twice does nothing
// the second time.
void AudioSystem::releaseVoice(int& voice) {
    if (voice >= 0 && device()) device_->release(voice);
    voice = -1;
}

void AudioSystem::findListener() {
    const Transform* t = nullptr;
    if (!listeners_.empty()) {
        t = &listeners_.back()->transform();  // the one enabled last
    } else {
        // The camera is looked up again each frame there is no listener, so a change of active
        // camera is followed.
        for (const auto& o : engine_->scene().objects())
            if (o->activeInHierarchy() && !o->destroyed() && o->compareTag("MainCamera")) {
                t = &o->transform();
                break;
            }
    }
    if (!t) return;  // no camera this frame: the listener stays where it was
    listenerPos_ = t->position();
    listenerRot_ = t->rotation();
}

void AudioSystem::lateUpdate(float) {
    const double now = engine_->time().time;
    findListener();
    if (device()) {
        // Acts only on a change: pauseAll on the step where the time scale drops to zero,
        // resumeAll on the step where it rises again.
        const bool stopped = engine_->time().timeScale <= 0;
        if (stopped && !paused_) device_->pauseAll();
        if (!stopped && paused_) device_->resumeAll();
        paused_ = stopped;
        // Local +Z is taken as forward and +Y as up.
        device_->setListener(listenerPos_, listenerRot_ * vec3(0, 0, 1),
                             listenerRot_ * vec3(0, 1, 0));
    }
    // step() goes first so that a clip which has just ended gives up its voice and is not started
    // again. device_ can be read directly here, as device() above has already collected it.
    for (AudioSource* s : sources_) {
        step(*s, now);
        if (device_) syncDevice(*s, now);
    }
}

// Ends what has run out and works out what the listener hears of the source.
void AudioSystem::step(AudioSource& s, double now) {
    // Checked before the end of the clip, so a sound shorter than one frame is still told.
    // announced_ is reset by playDelayed() and not by a loop coming round.
    if (s.playing_ && !s.announced_ && s.clip_ && now >= s.start_) {
        s.announced_ = true;
        announceStart(s, *s.clip_);
    }
    if (s.playing_ && s.duration_ > 0 && now >= s.start_ + s.duration_) {
        // Example: start_ 10, duration 3 and now 17 give two whole cycles, so start_ becomes 16;
        // with loop then switched off, the clip ends at 19.
        if (s.loop_) {
            // Keep start_ within one cycle, so that switching loop off ends this cycle.
            s.start_ += std::floor((now - s.start_) / s.duration_) * s.duration_;
        } else {
            s.playing_ = false;
            releaseVoice(s.voice_);
        }
    }
    for (auto& o : s.oneShots_)
        if (o.clip && now >= o.end) {
            releaseVoice(o.voice);
            o = AudioSource::OneShot{};
        }
    float gain = s.mute_ ? 0.0f : s.volume_;
    if (s.spatial_ && gain > 0) {
        // Inverse distance, clamped: as OpenAL's AL_INVERSE_DISTANCE_CLAMPED with rolloff 1.
        const float d = glm::length(s.transform().position() - listenerPos_);
        gain *= s.minDistance_ / std::clamp(d, s.minDistance_, s.maxDistance_);
    }
    s.audibleGain_ = gain;
}

// Brings the device in line with the state step() has left. A negative voice number on something
// that should sound means it still has to be started.
void AudioSystem::syncDevice(AudioSource& s, double now) {
    if (paused_) return;  // voices hold where they are; nothing new starts
    VoiceParams p;
    // Distance is left out on purpose: the voice gets the position and both distances, and
    // attenuating here as well would count it twice.
    p.gain = s.mute_ ? 0.0f : s.volume_;
    // The voice runs in real time and the source in game time, so at time scale 0.5 a clip of
    // pitch 1 must play at 0.5 to end together with its source.
    p.pitch = s.pitch_ * engine_->time().timeScale;
    p.spatial = s.spatial_;
    p.position = s.transform().position();
    p.minDistance = s.minDistance_;
    p.maxDistance = s.maxDistance_;

    const bool sounding = s.playing_ && s.clip_ && now >= s.start_;
    if (sounding && s.voice_ < 0) {
        // Game time is scaled already, so only the pitch counts: 0.5 seconds after the start at
        // pitch 2, the voice begins 1 second in. A sound that had to wait for a voice thus joins
        // at its current place, not at its beginning.
        double offset = (now - s.start_) * s.pitch_;
        if (s.loop_) offset = std::fmod(offset, static_cast<double>(s.clip_->length()));
        s.voice_ = device_->start(*s.clip_, static_cast<float>(offset), s.loop_, p);
        if (s.voice_ < 0)
            engine_->log().warnOnce("audio.voices", "every audio voice is busy; a sound waits");
    } else if (!sounding) {
        releaseVoice(s.voice_);
    } else {
        device_->update(s.voice_, p, s.loop_);
    }
    for (auto& o : s.oneShots_) {
        if (!o.clip) continue;
        // One-shots share the mute, pitch and position of the source and differ only in gain. One
        // that gets no voice is tried again at the next step.
        VoiceParams op = p;
        op.gain *= o.scale;
        if (o.voice < 0)
            o.voice =
                device_->start(*o.clip, static_cast<float>((now - o.start) * s.pitch_), false, op);
        else
            device_->update(o.voice, op, false);
    }
}

// --- Installation and export -------------------------------------------------------------

void installAudio(Engine& engine, bool silent) {
    engine.registry().add<AudioSource>("AudioSource");
    engine.registry().add<AudioListener>("AudioListener");
    // The loader runs after this function has returned, so it keeps a pointer to the engine, which
    // must outlive it.
    Engine* e = &engine;
    engine.assets().registerKind(
        "clip", [e](const std::string& name, std::string& err) -> std::shared_ptr<Asset> {
            const fs::path file = e->config().contentDir / "sounds" / (name + ".json");
            std::error_code ec;
            // A missing file is reported to the caller as an error, while a file that exists but
            // fails to load gets the silent clip below. The error_code form makes a failed lookup
            // count as missing instead of throwing.
            if (!fs::is_regular_file(file, ec)) {
                err = "there is no sound named \"" + name + "\" (" + file.string() + ")";
                return nullptr;
            }
            if (auto clip = loadClipRecipe(e->config().contentDir, name, err, &e->buildCache())) {
                // The system is looked up at each load, since it is added only after this loader
                // is registered.
                if (auto* audio = e->system<AudioSystem>()) audio->adopt(*clip);
                return clip;
            }
            // A broken recipe must not stop the game: warn and stand in a short silence.
            e->log().warn(err + "; the sound is replaced by silence");
            // A clip is returned, so the message must not be left behind for the caller; it has
            // been logged. The silence lasts 4410 / 44100 = 0.1 seconds.
            err.clear();
            return std::make_shared<AudioClip>(std::vector<float>(4410, 0.0f), 44100);
        });
    engine.addSystem(std::make_unique<AudioSystem>(engine, silent));
}

namespace {
// WAV numbers are stored low byte first. Shifting gives that on any machine: 0x1234 is written as
// 34 12.
void put16(std::ostream& o, std::uint16_t v) {
    const char b[2] = {static_cast<char>(v & 0xff), static_cast<char>(v >> 8)};
    o.write(b, 2);
}
void put32(std::ostream& o, std::uint32_t v) {
    put16(o, static_cast<std::uint16_t>(v & 0xffff));
    put16(o, static_cast<std::uint16_t>(v >> 16));
}
}  // namespace

// Writes from samples(), so the clip must still hold them.
bool writeWav(const AudioClip& clip, const fs::path& file, std::string& err) {
    std::ofstream out(file, std::ios::binary);
    if (!out) return err = "cannot write " + file.string(), false;
    const auto n = static_cast<std::uint32_t>(clip.samples().size());
    const auto rate = static_cast<std::uint32_t>(clip.sampleRate());
    out.write("RIFF", 4);
    // Counts what follows this field: 4 bytes for WAVE, 24 for the format chunk and 8 for the data
    // header, then two per sample. 1000 samples give 2036.
    put32(out, 36 + n * 2);
    out.write("WAVEfmt ", 8);
    put32(out, 16);  // format chunk size
    put16(out, 1);   // PCM
    put16(out, 1);   // mono
    put32(out, rate);
    put32(out, rate * 2);  // bytes per second
    put16(out, 2);         // bytes per frame
    put16(out, 16);        // bits per sample
    out.write("data", 4);
    put32(out, n * 2);
    for (std::int16_t s : clip.samples()) put16(out, static_cast<std::uint16_t>(s));
    // Pushes buffered bytes out now, so that a failed write shows in the test below.
    out.flush();
    if (!out) return err = "cannot write " + file.string(), false;
    return true;
}

bool exportSounds(Engine& engine, const fs::path& dir, std::string& err) {
    const fs::path sounds = engine.config().contentDir / "sounds";
    std::error_code ec;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(sounds, ec))
        if (entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
    if (ec || names.empty()) return err = "no sound recipes in " + sounds.string(), false;
    // Directory order is unspecified; sorting makes the order of export, and so the first problem
    // reported, repeatable.
    std::sort(names.begin(), names.end());
    fs::create_directories(dir, ec);
    if (ec) return err = "cannot create " + dir.string() + ": " + ec.message(), false;
    for (const std::string& name : names) {
        // Loaded without the cache and without adopt(), so each clip is freshly synthesised and
        // still has its samples to write. The first failure ends the export, leaving the files
        // already written.
        auto clip = loadClipRecipe(engine.config().contentDir, name, err);
        if (!clip || !writeWav(*clip, dir / (name + ".wav"), err)) return false;
    }
    return true;
}

}  // namespace nw
