/*
 * Turns a JSON recipe into normalised float samples. synthesize() checks the top-level keys, then
 * parses each layer and renders its repeats into a scratch buffer that is scaled and added to the
 * mix; the mix then passes through the optional master filter, a DC blocker, edge fades and peak
 * scaling. Each layer has one Noise generator shared by its jitter and its noise sources, so the
 * order and number of draws are part of the result, and changing them changes existing clips. The
 * parse functions return false with a message in err, and out is written only on success.
 */
#include "engine/audio/synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <utility>

namespace nw {

using json = nlohmann::json;

namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
constexpr float kMaxLength = 30.0f;  // seconds; a longer recipe is a typo

// Seeded noise with a fixed algorithm, so a recipe gives the same clip on every machine
// (the standard distributions are not specified bit for bit).
class Noise {
  public:
    // The state is a counter advanced by a fixed odd step, and next() scrambles a copy of it. The
    // arithmetic relies on unsigned 64-bit wraparound.
    explicit Noise(std::uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
    std::uint64_t next() {
        std::uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Keeps the top 24 bits, which a float holds exactly, so the largest result is
    // 16777215/16777216 and 1.0 is never returned.
    float unit() { return static_cast<float>(next() >> 40) / static_cast<float>(1u << 24); }
    float bipolar() { return unit() * 2.0f - 1.0f; }

  private:
    std::uint64_t s_;
};

// A value over time: a constant or breakpoints [[t, v], ...], held flat outside them.
struct Curve {
    // Must hold at least one point, in time order, before at() is called; readCurve() ensures
    // both. A default Curve is empty.
    std::vector<std::pair<float, float>> points;
    bool logarithmic = false;  // glide in log space (frequencies)

    // Halfway between 100 and 400 a linear curve gives 250 and a logarithmic one 100 * 4^0.5 =
    // 200, an equal musical distance from both ends. The logarithmic form needs values above zero.
    float at(float t) const {
        if (points.size() == 1 || t <= points.front().first) return points.front().second;
        if (t >= points.back().first) return points.back().second;
        // Finds the first breakpoint strictly after t. The early returns guarantee that it exists
        // and has one before it. Two breakpoints at the same time make a jump: at that instant the
        // later one in the list applies.
        auto hi = std::upper_bound(points.begin(), points.end(), t,
                                   [](float x, const auto& p) { return x < p.first; });
        auto lo = hi - 1;
        const float span = hi->first - lo->first;
        const float u = span > 0 ? (t - lo->first) / span : 1.0f;
        if (logarithmic) return lo->second * std::pow(hi->second / lo->second, u);
        return lo->second + (hi->second - lo->second) * u;
    }
    bool constant() const { return points.size() == 1; }
};

// A missing key counts as success and leaves v alone, so whatever the caller put there is the
// default. Callers that require a key must check for it themselves.
bool readNumber(const json& obj, const char* key, float& v, std::string& err, float lo = -1e9f,
                float hi = 1e9f) {
    auto it = obj.find(key);
    if (it == obj.end()) return true;
    if (!it->is_number()) return err = std::string("\"") + key + "\" must be a number", false;
    v = it->get<float>();
    // Written as a negated test so that NaN is rejected too. v has already been overwritten by
    // this point, so it is not usable after a failure.
    if (!(v >= lo && v <= hi)) {
        err = std::string("\"") + key + "\" is out of range";
        return false;
    }
    return true;
}

// Replaces the points but leaves c.logarithmic to the caller. Callers that set that flag also pass
// positive, because at() divides by one value and raises the ratio to a power.
bool readCurve(const json& j, const char* key, Curve& c, bool positive, std::string& err) {
    const std::string what = std::string("\"") + key + "\"";
    if (j.is_number()) {
        c.points = {{0.0f, j.get<float>()}};
    } else if (j.is_array() && !j.empty()) {
        c.points.clear();
        for (const json& p : j) {
            if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number())
                return err = what + " breakpoints must be [seconds, value] pairs", false;
            const float t = p[0].get<float>();
            // Equal times are accepted, which is how a recipe writes a sudden step.
            if (!c.points.empty() && t < c.points.back().first)
                return err = what + " breakpoints must be in time order", false;
            c.points.emplace_back(t, p[1].get<float>());
        }
    } else {
        return err = what + " must be a number or a list of [seconds, value] pairs", false;
    }
    if (positive)
        for (const auto& p : c.points)
            if (!(p.second > 0)) return err = what + " values must be above 0", false;
    return true;
}

// Band-limited steps for the saw and square (polyBLEP), so high sweeps do not fizz.
float polyBlep(float t, float dt) {
    // t is the phase since the jump and dt the phase step per sample. The correction is -1 right
    // after the jump and rises to 0 one step later; in the last step before the jump it climbs
    // from 0 to +1. For the saw, 2 * phase - 1 minus this gives 0 on both sides of the wrap
    // instead of +1 and -1. A dt of 0 takes neither branch, so nothing is divided by zero.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0f;
    }
    if (t > 1.0f - dt) {
        t = (t - 1.0f) / dt;
        return t * t + t + t + 1.0f;
    }
    return 0.0f;
}

// sin(2 pi p) for a phase p in [0, 1): a parabola with one refinement step, within 0.1%
// of the true sine; plenty for these sounds and several times cheaper than std::sin.
float fastSine(float p) {
    const float u = 2.0f * p - 1.0f;  // sin(2 pi p) = -sin(pi u)
    float y = 4.0f * u * (1.0f - std::abs(u));
    // The refinement step: at p = 1/12 the parabola alone gives 0.556 and this brings it to 0.5.
    // Peaks and zero crossings are unchanged, since there |y| is 1 or y is 0.
    y += 0.225f * (y * std::abs(y) - y);
    return -y;
}

// The order matters: isOscillator() treats everything up to Triangle as pitched, so a new pitched
// source must go before it and a noise source after.
enum class Source { Sine, Square, Saw, Triangle, White, Pink, Brown, Crackle };

bool parseSource(const std::string& s, Source& out) {
    static const std::pair<const char*, Source> names[] = {
        {"sine", Source::Sine},         {"square", Source::Square},  {"saw", Source::Saw},
        {"triangle", Source::Triangle}, {"white", Source::White},    {"pink", Source::Pink},
        {"brown", Source::Brown},       {"crackle", Source::Crackle}};
    for (const auto& [n, v] : names)
        if (s == n) return out = v, true;
    return false;
}

bool isOscillator(Source s) {
    return s <= Source::Triangle;
}

enum class FilterType { Lowpass, Highpass, Bandpass };

struct FilterSpec {
    FilterType type = FilterType::Lowpass;
    Curve cutoff;
    float q = 0.7071f;
};

// A biquad from the usual cookbook formulas; coefficients follow a sweeping cutoff.
class Biquad {
  public:
    // Changes only the coefficients and keeps the sample history, so a sweep can call it in
    // mid-signal without restarting the filter.
    void set(FilterType type, float freq, float q, float rate) {
        // Keeps the cutoff below half the sample rate, where the formulas stop being valid. At
        // 44100 Hz the ceiling is 19845 Hz.
        freq = std::clamp(freq, 10.0f, rate * 0.45f);
        const float w0 = kTwoPi * freq / rate;
        const float c = std::cos(w0), alpha = std::sin(w0) / (2.0f * std::max(q, 0.05f));
        float b0, b1, b2;
        switch (type) {
            case FilterType::Lowpass:
                b0 = (1 - c) / 2, b1 = 1 - c, b2 = (1 - c) / 2;
                break;
            case FilterType::Highpass:
                b0 = (1 + c) / 2, b1 = -(1 + c), b2 = (1 + c) / 2;
                break;
            default:  // band-pass, 0 dB at the centre
                b0 = alpha, b1 = 0, b2 = -alpha;
                break;
        }
        // Dividing everything by a0 here saves process() a division per sample.
        const float a0 = 1 + alpha;
        b0_ = b0 / a0, b1_ = b1 / a0, b2_ = b2 / a0, a1_ = -2 * c / a0, a2_ = (1 - alpha) / a0;
    }
    float process(float x) {
        const float y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
        // The older value of each pair must be moved before the newer one is overwritten.
        x2_ = x1_, x1_ = x, y2_ = y1_, y1_ = y;
        return y;
    }

  private:
    float b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
    float x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

bool parseFilter(const json& j, FilterSpec& f, std::string& err) {
    if (!j.is_object()) return err = "a filter must be an object", false;
    const std::string type = j.value("type", "lowpass");
    if (type == "lowpass")
        f.type = FilterType::Lowpass;
    else if (type == "highpass")
        f.type = FilterType::Highpass;
    else if (type == "bandpass")
        f.type = FilterType::Bandpass;
    else
        return err = "filter type \"" + type + "\" is not lowpass, highpass or bandpass", false;
    if (!j.contains("cutoff")) return err = "a filter needs \"cutoff\"", false;
    // Set before the curve is read; readCurve() does not touch it, and the true argument below
    // rules out values that a logarithmic glide cannot use.
    f.cutoff.logarithmic = true;
    if (!readCurve(j["cutoff"], "cutoff", f.cutoff, true, err)) return false;
    return readNumber(j, "q", f.q, err, 0.05f, 50.0f);
}

// Accepts a single filter or a list. List order is kept and is the order in which the filters run;
// an empty list means no filtering.
bool parseFilters(const json& j, std::vector<FilterSpec>& out, std::string& err) {
    if (j.is_array()) {
        for (const json& x : j) {
            FilterSpec f;
            if (!parseFilter(x, f, err)) return false;
            out.push_back(std::move(f));
        }
        return true;
    }
    FilterSpec f;
    if (!parseFilter(j, f, err)) return false;
    out.push_back(std::move(f));
    return true;
}

// Runs the filters in series over the whole buffer, each starting from silence. Sweep times count
// from the start of buf, so a layer's sweep begins again with each repeat while a master sweep
// follows the clip.
void applyFilters(std::vector<float>& buf, const std::vector<FilterSpec>& filters, float rate) {
    constexpr int kBlock = 16;  // samples between coefficient updates of a sweep
    for (const FilterSpec& f : filters) {
        Biquad bq;
        bq.set(f.type, f.cutoff.at(0), f.q, rate);
        for (std::size_t i = 0; i < buf.size(); ++i) {
            // A fixed cutoff keeps the coefficients set above; a sweep refreshes them every 16
            // samples, about 0.36 ms at 44100 Hz.
            if (!f.cutoff.constant() && i % kBlock == 0)
                bq.set(f.type, f.cutoff.at(static_cast<float>(i) / rate), f.q, rate);
            buf[i] = bq.process(buf[i]);
        }
    }
}

enum class EnvType { Flat, Adsr, Exp, Points };

struct Envelope {
    EnvType type = EnvType::Flat;
    // These apply to a layer without an envelope: Flat uses only attack and release, 2 ms ramps
    // that soften the edges. parseEnvelope() sets its own defaults.
    float attack = 0.002f, decay = 0.1f, sustain = 1.0f, release = 0.002f;
    Curve points;

    float at(float t, float dur) const {
        switch (type) {
            case EnvType::Flat:
            case EnvType::Adsr: {
                float g;
                // A zero attack or decay makes its test false, so the division by it is never
                // reached. With attack 0.005, decay 0.1 and sustain 0.7, the gain at 0.055 s is 1
                // - 0.3 * 0.05 / 0.1 = 0.85.
                if (t < attack)
                    g = t / attack;
                else if (type == EnvType::Adsr && t < attack + decay)
                    g = 1.0f - (1.0f - sustain) * (t - attack) / decay;
                else
                    g = type == EnvType::Adsr ? sustain : 1.0f;
                // The release is counted back from the end and multiplies the level reached so
                // far, so it also works when a short sound is still in its attack or decay. With
                // sustain 0.7 and release 0.1, the gain 0.05 s before the end is 0.35.
                const float untilEnd = dur - t;
                if (untilEnd < release) g *= std::max(untilEnd, 0.0f) / release;
                return g;
            }
            case EnvType::Exp:
                if (t < attack) return t / attack;
                // decay is a time constant: the gain falls to about 37% after each decay seconds.
                // dur is not used, so the sound is cut wherever the buffer ends.
                return std::exp(-(t - attack) / decay);
            case EnvType::Points:
                // Envelope points are read without the positive check, so negative values are held
                // at silence here.
                return std::max(points.at(t), 0.0f);
        }
        return 1.0f;
    }
};

bool parseEnvelope(const json& j, Envelope& e, std::string& err) {
    if (!j.is_object()) return err = "\"envelope\" must be an object", false;
    const std::string type = j.value("type", "adsr");
    if (type == "adsr") {
        e.type = EnvType::Adsr;
        // Assigned before the reads because readNumber() keeps the current value for an absent
        // key. An empty envelope object therefore gives this ADSR shape and not the flat one.
        e.attack = 0.005f, e.decay = 0.1f, e.sustain = 0.7f, e.release = 0.1f;
        return readNumber(j, "attack", e.attack, err, 0, kMaxLength) &&
               readNumber(j, "decay", e.decay, err, 0, kMaxLength) &&
               readNumber(j, "sustain", e.sustain, err, 0, 1) &&
               readNumber(j, "release", e.release, err, 0, kMaxLength);
    }
    if (type == "exp") {
        e.type = EnvType::Exp;
        e.attack = 0.002f, e.decay = 0.1f;
        return readNumber(j, "attack", e.attack, err, 0, kMaxLength) &&
               readNumber(j, "decay", e.decay, err, 0.0001f, kMaxLength);
    }
    if (type == "points") {
        e.type = EnvType::Points;
        if (!j.contains("points")) return err = "a points envelope needs \"points\"", false;
        return readCurve(j["points"], "points", e.points, false, err);
    }
    return err = "envelope type \"" + type + "\" is not adsr, exp or points", false;
}

struct Repeat {
    int count = 1;
    // interval and jitter are in seconds, the pitch fields in semitones. gainStep is a factor
    // applied once more with each play, so 1 means no change.
    float interval = 0, jitter = 0, gainStep = 1, gainJitter = 0, pitchStep = 0, pitchJitter = 0;
};

struct Layer {
    Source source = Source::Sine;
    // A negative duration means "until the clip ends". A recipe cannot give one, since parsing
    // requires at least 0.001.
    float start = 0, duration = -1, gain = 1, duty = 0.5f, phase = 0, drive = 0;
    float density = 30, burst = 0.004f;
    // Filled for oscillators only and empty for noise sources, so it must not be evaluated for
    // those.
    Curve freq;
    float vibRate = 0, vibDepth = 0, tremRate = 0, tremDepth = 0;
    Envelope env;
    std::vector<FilterSpec> filters;
    Repeat repeat;
};

bool parseLfo(const json& layer, const char* key, float& rate, float& depth, float maxDepth,
              std::string& err) {
    auto it = layer.find(key);
    // Without the key the depth stays 0, which renderLayer() takes as switched off.
    if (it == layer.end()) return true;
    if (!it->is_object()) return err = std::string("\"") + key + "\" must be an object", false;
    return readNumber(*it, "rate", rate, err, 0, 200) &&
           readNumber(*it, "depth", depth, err, 0, maxDepth);
}

bool parseLayer(const json& j, Layer& l, std::string& err) {
    if (!j.is_object()) return err = "a layer must be an object", false;
    static const char* const known[] = {
        "comment", "source",  "start",    "duration", "gain",  "freq",    "duty",  "phase",
        "vibrato", "tremolo", "envelope", "filter",   "drive", "density", "burst", "repeat"};
    // Rejecting unknown keys turns a misspelling into an error instead of a silent default.
    // "comment" is accepted and ignored. A new layer key must be added to this list as well as
    // parsed below.
    for (const auto& item : j.items()) {
        const std::string& k = item.key();
        if (std::find_if(std::begin(known), std::end(known),
                         [&](const char* n) { return k == n; }) == std::end(known))
            return err = "unknown key \"" + k + "\"", false;
    }
    if (!j.contains("source") || !j["source"].is_string())
        return err = "a layer needs \"source\"", false;
    const std::string src = j["source"].get<std::string>();
    if (!parseSource(src, l.source)) return err = "unknown source \"" + src + "\"", false;
    if (!readNumber(j, "start", l.start, err, 0, kMaxLength) ||
        !readNumber(j, "duration", l.duration, err, 0.001f, kMaxLength) ||
        !readNumber(j, "gain", l.gain, err, 0, 100) ||
        !readNumber(j, "duty", l.duty, err, 0.01f, 0.99f) ||
        !readNumber(j, "phase", l.phase, err, 0, 1) ||
        !readNumber(j, "drive", l.drive, err, 0, 100) ||
        !readNumber(j, "density", l.density, err, 0.01f, 20000) ||
        !readNumber(j, "burst", l.burst, err, 0.0001f, 1))
        return false;
    if (isOscillator(l.source)) {
        if (!j.contains("freq")) return err = "an oscillator needs \"freq\"", false;
        l.freq.logarithmic = true;
        if (!readCurve(j["freq"], "freq", l.freq, true, err)) return false;
    }
    // Vibrato depth is in semitones, up to 24; tremolo depth is the fraction of the level removed,
    // up to 1.
    if (!parseLfo(j, "vibrato", l.vibRate, l.vibDepth, 24, err) ||
        !parseLfo(j, "tremolo", l.tremRate, l.tremDepth, 1, err))
        return false;
    if (j.contains("envelope") && !parseEnvelope(j["envelope"], l.env, err)) return false;
    if (j.contains("filter") && !parseFilters(j["filter"], l.filters, err)) return false;
    if (auto it = j.find("repeat"); it != j.end()) {
        if (!it->is_object()) return err = "\"repeat\" must be an object", false;
        float count = 1;
        if (!readNumber(*it, "count", count, err, 1, 1000) ||
            !readNumber(*it, "interval", l.repeat.interval, err, 0, kMaxLength) ||
            !readNumber(*it, "jitter", l.repeat.jitter, err, 0, kMaxLength) ||
            !readNumber(*it, "gainStep", l.repeat.gainStep, err, 0, 10) ||
            !readNumber(*it, "gainJitter", l.repeat.gainJitter, err, 0, 1) ||
            !readNumber(*it, "pitchStep", l.repeat.pitchStep, err, -48, 48) ||
            !readNumber(*it, "pitchJitter", l.repeat.pitchJitter, err, 0, 24))
            return false;
        // Read as a float because readNumber() handles only floats, then truncated, so 3.7 gives 3
        // plays. The lower limit of 1 guarantees at least one.
        l.repeat.count = static_cast<int>(count);
    }
    return true;
}

// One play of a layer into buf (its own length), at a pitch factor.
void renderLayer(const Layer& l, float pitchMul, Noise& rng, float rate, std::vector<float>& buf) {
    const std::size_t n = buf.size();
    const float dur = static_cast<float>(n) / rate;
    float phase = l.phase;
    float pinkB[7] = {0, 0, 0, 0, 0, 0, 0};
    float brown = 0;
    float crackleEnv = 0, crackleAmp = 0;
    // The factor per sample that brings a click down to 1/e after burst seconds: 0.004 s at 44100
    // Hz is about 176 samples.
    const float burstDecay = std::exp(-1.0f / (l.burst * rate));
    // density is the average number of clicks per second, so the default 30 gives a chance of
    // about 0.0007 per sample at 44100 Hz.
    const float clickChance = l.density / rate;
    constexpr std::size_t kPitchBlock = 8;
    float dt = 0;
    // The exponential envelope as a running product instead of an exp() per sample.
    const bool expEnv = l.env.type == EnvType::Exp;
    const float expStep = expEnv ? std::exp(-1.0f / (l.env.decay * rate)) : 1.0f;
    float expGain = 1.0f;
    for (std::size_t i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / rate;
        float x = 0;
        if (isOscillator(l.source)) {
            // Pitch moves slowly next to the sample rate: work it out every few samples.
            if (i % kPitchBlock == 0) {
                float f = l.freq.at(t) * pitchMul;
                // The depth is in semitones either way: 12 swings the pitch between half and
                // double.
                if (l.vibDepth > 0)
                    f *= std::exp2(l.vibDepth / 12.0f * std::sin(kTwoPi * l.vibRate * t));
                // A step of at most half a cycle means one subtraction is enough to wrap the phase
                // below, and the two ranges in polyBlep() cannot overlap.
                dt = std::min(f / rate, 0.5f);
            }
            switch (l.source) {
                case Source::Sine:
                    x = fastSine(phase);
                    break;
                case Source::Saw:
                    x = 2.0f * phase - 1.0f - polyBlep(phase, dt);
                    break;
                case Source::Square: {
                    x = phase < l.duty ? 1.0f : -1.0f;
                    // The wave rises at phase 0 and falls at duty, so the correction is added for
                    // the first edge and subtracted for the second. p2 is the phase since the
                    // fall: with duty 0.5 and phase 0.2 it is -0.3, wrapped to 0.7.
                    x += polyBlep(phase, dt);
                    float p2 = phase - l.duty;
                    if (p2 < 0) p2 += 1.0f;
                    x -= polyBlep(p2, dt);
                    break;
                }
                default:  // triangle
                    // Runs from -1 at phase 0 to +1 at 0.5 and back. It has corners but no jumps,
                    // so it gets no polyBlep() correction.
                    x = 1.0f - 4.0f * std::abs(phase - 0.5f);
                    break;
            }
            phase += dt;
            if (phase >= 1.0f) phase -= 1.0f;
        } else {
            const float w = rng.bipolar();
            switch (l.source) {
                case Source::White:
                    x = w;
                    break;
                case Source::Pink:  // Paul Kellet's refined filter
                    pinkB[0] = 0.99886f * pinkB[0] + w * 0.0555179f;
                    pinkB[1] = 0.99332f * pinkB[1] + w * 0.0750759f;
                    pinkB[2] = 0.96900f * pinkB[2] + w * 0.1538520f;
                    pinkB[3] = 0.86650f * pinkB[3] + w * 0.3104856f;
                    pinkB[4] = 0.55000f * pinkB[4] + w * 0.5329522f;
                    pinkB[5] = -0.7616f * pinkB[5] - w * 0.0168980f;
                    x = (pinkB[0] + pinkB[1] + pinkB[2] + pinkB[3] + pinkB[4] + pinkB[5] +
                         pinkB[6] + w * 0.5362f) *
                        0.11f;
                    // Stored after x is computed, so this term reaches the output one sample late.
                    pinkB[6] = w * 0.115926f;
                    break;
                case Source::Brown:  // leaky integral of white noise
                    // The leak pulls the sum back towards zero; a pure running sum would wander
                    // without limit.
                    brown = 0.995f * brown + 0.1f * w;
                    x = brown * 0.6f;
                    break;
                default:  // crackle: random clicks, each a short burst of noise
                    // A click that lands during an earlier burst restarts it at full level with a
                    // new strength between 0.3 and 1. Before the first click the envelope is 0 and
                    // the output silent.
                    if (rng.unit() < clickChance) {
                        crackleEnv = 1.0f;
                        crackleAmp = 0.3f + 0.7f * rng.unit();
                    }
                    x = w * crackleEnv * crackleAmp;
                    crackleEnv *= burstDecay;
                    break;
            }
        }
        if (l.tremDepth > 0)
            x *= 1.0f - l.tremDepth * 0.5f * (1.0f - std::cos(kTwoPi * l.tremRate * t));
        // The running product starts at 1 on the first sample past the attack; the attack ramp
        // itself comes from at(). This must stay in step with the Exp case there.
        if (expEnv && t >= l.env.attack) {
            buf[i] = x * expGain;
            expGain *= expStep;
        } else {
            buf[i] = x * l.env.at(t, dur);
        }
    }
    // Filters see the signal after its envelope, and drive comes after the filters, so quiet parts
    // are distorted less than loud ones.
    applyFilters(buf, l.filters, rate);
    if (l.drive > 0) {
        // Dividing by tanh(k) keeps a full-scale input at full scale while raising quieter ones:
        // with drive 4, k is 5 and an input of 0.2 comes out near 0.76.
        const float k = 1.0f + l.drive, norm = 1.0f / std::tanh(k);
        for (float& s : buf) s = std::tanh(s * k) * norm;
    }
}

}  // namespace

bool synthesize(const json& recipe, SynthOutput& out, std::string& err) {
    if (!recipe.is_object()) return err = "a recipe must be a JSON object", false;
    static const char* const known[] = {"comment", "length",   "sampleRate", "seed",
                                        "peak",    "loopable", "filter",     "layers"};
    for (const auto& item : recipe.items()) {
        const std::string& k = item.key();
        if (std::find_if(std::begin(known), std::end(known),
                         [&](const char* n) { return k == n; }) == std::end(known))
            return err = "unknown key \"" + k + "\"", false;
    }
    float length = 0;
    // Checked separately because readNumber() accepts a missing key.
    if (!recipe.contains("length")) return err = "the recipe needs \"length\"", false;
    if (!readNumber(recipe, "length", length, err, 0.01f, kMaxLength)) return false;
    float rateF = 44100, peakDb = -3;
    if (!readNumber(recipe, "sampleRate", rateF, err) ||
        !readNumber(recipe, "peak", peakDb, err, -60, 0))
        return false;
    if (rateF != 44100 && rateF != 22050)
        return err = "\"sampleRate\" must be 44100 or 22050", false;
    const int rate = static_cast<int>(rateF);
    std::uint64_t seed = 1;
    if (auto it = recipe.find("seed"); it != recipe.end()) {
        if (!it->is_number_integer()) return err = "\"seed\" must be a whole number", false;
        seed = it->get<std::uint64_t>();
    }
    const bool loopable = recipe.value("loopable", false);
    auto layersIt = recipe.find("layers");
    if (layersIt == recipe.end() || !layersIt->is_array() || layersIt->empty())
        return err = "the recipe needs a non-empty \"layers\" list", false;

    const std::size_t total = static_cast<std::size_t>(std::lround(length * rate));
    std::vector<float> mix(total, 0.0f);
    std::vector<float> buf;
    for (std::size_t li = 0; li < layersIt->size(); ++li) {
        Layer layer;
        if (!parseLayer((*layersIt)[li], layer, err)) {
            err = "layer " + std::to_string(li) + ": " + err;
            return false;
        }
        // Seeding from the recipe seed and the layer index means that editing one layer leaves the
        // noise of the others alone, while reordering layers changes it. The generator lives
        // across the repeats, so each play gets different noise.
        Noise rng(seed * 1000003ull + li);
        for (int r = 0; r < layer.repeat.count; ++r) {
            const Repeat& rp = layer.repeat;
            // Counted from the layer's start and not from the previous play, so jitter does not
            // add up. With start 0.1 and interval 0.2, the third play is at 0.5 s.
            float at = layer.start + rp.interval * static_cast<float>(r);
            // Held at zero because a negative time could not be converted to a sample index. Each
            // jitter draws from rng only when it is enabled, so turning one on also shifts the
            // noise that follows.
            if (rp.jitter > 0) at = std::max(0.0f, at + rp.jitter * rng.bipolar());
            const float semis = rp.pitchStep * static_cast<float>(r) +
                                (rp.pitchJitter > 0 ? rp.pitchJitter * rng.bipolar() : 0.0f);
            float gain = layer.gain * std::pow(rp.gainStep, static_cast<float>(r));
            if (rp.gainJitter > 0) gain *= 1.0f - rp.gainJitter * rng.unit();
            const std::size_t first = static_cast<std::size_t>(std::lround(at * rate));
            // Skips instead of stopping, since jitter can bring a later play back inside the clip.
            if (first >= total) continue;
            const float dur = layer.duration > 0 ? layer.duration : length - at;
            // A play is cut at the clip's end. renderLayer() takes its duration from this
            // shortened length, so an ADSR release still finishes there.
            const std::size_t n =
                std::min(total - first, static_cast<std::size_t>(std::lround(dur * rate)));
            buf.assign(n, 0.0f);
            renderLayer(layer, std::exp2(semis / 12.0f), rng, static_cast<float>(rate), buf);
            // Gain is applied after rendering and so does not affect how hard the layer's drive
            // works. Overlapping plays add up.
            for (std::size_t i = 0; i < n; ++i) mix[first + i] += buf[i] * gain;
        }
    }
    if (auto it = recipe.find("filter"); it != recipe.end()) {
        std::vector<FilterSpec> master;
        if (!parseFilters(*it, master, err)) return err = "filter: " + err, false;
        applyFilters(mix, master, static_cast<float>(rate));
    }
    // A DC blocker: brown noise and asymmetric drive leave an offset that eats headroom.
    float prevIn = 0, prevOut = 0;
    // Places the blocker's corner near 10 Hz; at 44100 Hz the pole is about 0.9986. A constant
    // input gives no difference between samples, so its output decays to zero.
    const float pole = 1.0f - kTwoPi * 10.0f / static_cast<float>(rate);
    for (float& s : mix) {
        const float y = s - prevIn + pole * prevOut;
        prevIn = s, prevOut = y, s = y;
    }
    // A loopable clip is left alone, as fading its ends would put a dip at every loop point.
    if (!loopable) {  // 3 ms fades against clicks at the clip's ends
        // Half the clip is the upper limit, so the two ramps never overlap. At 44100 Hz the fade
        // is 132 samples.
        const std::size_t fade = std::min<std::size_t>(total / 2, rate * 3 / 1000);
        for (std::size_t i = 0; i < fade; ++i) {
            const float g = static_cast<float>(i) / static_cast<float>(fade);
            mix[i] *= g;
            mix[total - 1 - i] *= g;
        }
    }
    float peak = 0;
    for (float s : mix) peak = std::max(peak, std::abs(s));
    // Also protects the division by peak below.
    if (!(peak > 1e-6f)) return err = "the recipe makes no sound", false;
    // Converts decibels to a linear level: -3 dB is about 0.708, so a mix peaking at 2.0 is scaled
    // by 0.354. Because of this, layer gains set only the balance between layers, not the final
    // loudness.
    const float scale = std::pow(10.0f, peakDb / 20.0f) / peak;
    for (float& s : mix) s *= scale;
    out.samples = std::move(mix);
    out.sampleRate = rate;
    return true;
}

}  // namespace nw
