#pragma once
#include <cstdint>
// Sound synthesis from JSON recipes (content/sounds/NAME.json). Every clip of the game is
// built at load time from a recipe; nothing is recorded. A recipe:
//
//   {
//     "comment": "what it is",
//     "length": 1.5,             seconds; the clip is exactly round(length * rate) samples
//     "sampleRate": 44100,       44100 (default) or 22050
//     "seed": 7,                 seeds the recipe's noise (default 1); same seed, same clip
//     "peak": -3,                the finished clip is scaled so its peak is this, in dBFS
//     "loopable": false,         true: no fade at the clip's ends (sounds that loop)
//     "filter": {...},           optional, on the whole mix (see layer "filter")
//     "layers": [LAYER, ...]
//   }
//
// A layer, mixed into the clip at its offset:
//   "source":   "sine" | "square" | "saw" | "triangle"         (oscillators)
//               "white" | "pink" | "brown"                      (noise)
//               "crackle"                                       (random clicks of noise)
//   "start":    seconds from the clip's start (default 0)
//   "duration": seconds (default: to the clip's end)
//   "gain":     linear (default 1)
//   "freq":     oscillators: Hz, or a pitch sweep [[t, Hz], ...] with t in seconds from the
//               layer's start, glided in log-frequency (so sweeps sound even in pitch)
//   "duty":     square: fraction of the period that is high (default 0.5)
//   "vibrato":  {"rate": Hz, "depth": semitones}   pitch LFO
//   "tremolo":  {"rate": Hz, "depth": 0..1}        amplitude LFO
//   "envelope": {"type": "adsr", "attack", "decay", "sustain", "release"}  (release ends
//               at the layer's end), {"type": "exp", "attack", "decay"} (decay is the time
//               constant in seconds), or {"type": "points", "points": [[t, gain], ...]};
//               default: flat with 2 ms fades
//   "filter":   {"type": "lowpass" | "highpass" | "bandpass", "cutoff": Hz or [[t, Hz]...],
//               "q": 0.707} or a list of them, applied in order
//   "drive":    soft saturation amount (0 = none); harsher as it grows
//   "density":  crackle: clicks per second (default 30); "burst": click decay (s, 0.004)
//   "repeat":   {"count": n, "interval": s, "jitter": s, "gainStep": x, "gainJitter": 0..1,
//               "pitchStep": semitones, "pitchJitter": semitones} plays the layer n times
//
// Rendering order per layer: source, envelope, filter, drive, gain.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace nw {

struct SynthOutput {
    std::vector<float> samples;  // mono, -1..1
    int sampleRate = 44100;
};

// Changes whenever synthesize() makes other samples from the same recipe: it keys the
// build cache, so that clips kept from an older game are made again.
constexpr std::uint32_t kSynthVersion = 1;

// Builds the samples of one recipe. False with the problem in err (naming the layer and
// the key); a recipe whose mix is silent is an error too.
bool synthesize(const nlohmann::json& recipe, SynthOutput& out, std::string& err);

}  // namespace nw
