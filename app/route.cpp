/*
 * Loads a walkthrough route from JSON and checks it before it is played. readRoute looks the scene
 * up in index.json, reads the file named there and hands its text to parseRoute, which checks the
 * document's shape and each step's known keys, then keeps the steps as raw JSON. The parser is
 * told not to throw and types are tested before conversion, so bad input comes back as false with
 * a message in err.
 */
#include "app/route.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/core/input_script.h"

namespace nw {

namespace {

using json = nlohmann::json;

// An empty file counts as read: inserting nothing marks ss as failed, not in, so the caller gets
// an empty string, which the JSON parse then rejects.
bool readWhole(const std::filesystem::path& p, std::string& out) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return false;
    std::stringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return !in.bad();
}

// What one step may hold: an object id, a number of seconds or metres, a flag.
enum class Kind { Id, Seconds, Metres, Flag };
struct StepKey {
    const char* key;
    Kind kind;
};
// A key missing from this table is not checked at all, so a new step key needs an entry here to
// keep its type guaranteed.
constexpr StepKey kStepKeys[] = {
    {"press", Kind::Id},      {"walk", Kind::Id},         {"look", Kind::Id},
    {"waitActive", Kind::Id}, {"waitInactive", Kind::Id}, {"key", Kind::Id},
    {"wait", Kind::Seconds},  {"timeout", Kind::Seconds}, {"within", Kind::Metres},
    {"quit", Kind::Flag},
};

// Returns an empty string for a good value, otherwise the end of a sentence that parseRoute begins
// with the step and key.
std::string checkStepValue(Kind kind, const json& v) {
    switch (kind) {
        case Kind::Id:
            return v.is_string() ? "" : "must be a string";
        case Kind::Flag:
            return v.is_boolean() ? "" : "must be true or false";
        case Kind::Seconds:
        case Kind::Metres: {
            if (!v.is_number()) return "must be a number";
            const double d = v.get<double>();
            // A step that waits longer than a day would hold the run open for good.
            const double top = kind == Kind::Seconds ? kMaxScriptTime : 1000.0;
            // Both ends are allowed: a "within" of 1000 passes, while 1000.5 gives "must be from 0
            // to 1000.0".
            if (!std::isfinite(d) || d < 0 || d > top)
                return "must be from 0 to " + json(top).dump();
            return "";
        }
    }
    return "";
}

}  // namespace

bool parseRoute(std::string_view text, const std::string& source, Route& out, std::string& err) {
    // Clears what an earlier call left. A fault in a later step still leaves the steps before it
    // in out, so use out only when the result is true.
    out = Route{};
    const json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        err = source + ": not a route (expected {\"steps\": [...]})";
        return false;
    }
    // The contains test must come first, because operator[] on a const json requires the key to
    // exist.
    if (!doc.contains("steps") || !doc["steps"].is_array()) {
        err = source + ": a route needs a \"steps\" list";
        return false;
    }
    if (doc.contains("lookArea")) {
        if (!doc["lookArea"].is_string()) {
            err = source + ": \"lookArea\" must be an object id";
            return false;
        }
        out.lookArea = doc["lookArea"].get<std::string>();
    }
    const json& steps = doc["steps"];
    // Steps are counted from 0 in messages: a third step of {"wait": "2"} is reported as step 2,
    // "wait" must be a number.
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const json& s = steps[i];
        const std::string where = source + ": step " + std::to_string(i);
        if (!s.is_object()) {
            err = where + " must be an object";
            return false;
        }
        // Every listed key present is checked, so a step may combine several; one with none of
        // them passes too.
        for (const StepKey& k : kStepKeys) {
            if (!s.contains(k.key)) continue;
            if (std::string why = checkStepValue(k.kind, s[k.key]); !why.empty()) {
                err = where + ": \"" + k.key + "\" " + why;
                return false;
            }
        }
        out.steps.push_back(s);
    }
    return true;
}

bool readRoute(const std::filesystem::path& dir, const std::string& scene, Route& out,
               std::string& err) {
    out = Route{};
    const auto indexFile = dir / "index.json";
    std::string text;
    if (!readWhole(indexFile, text)) {
        err = "there is no walkthrough route: cannot read " + indexFile.string();
        return false;
    }
    const json index = json::parse(text, nullptr, false);
    if (index.is_discarded() || !index.is_object()) {
        err = indexFile.string() + ": the route index must map scene names to files";
        return false;
    }
    if (!index.contains(scene)) {
        err = "there is no walkthrough route for the scene \"" + scene + "\" in " +
              indexFile.string();
        return false;
    }
    if (!index[scene].is_string()) {
        err = indexFile.string() + ": the route of \"" + scene + "\" must name a file";
        return false;
    }
    // The index entry is taken relative to dir, not to the working folder.
    const auto file = dir / index[scene].get<std::string>();
    // Reusing text is fine here, since index was parsed into its own values and no longer needs
    // the characters.
    if (!readWhole(file, text)) {
        err = "cannot read the walkthrough route " + file.string();
        return false;
    }
    // The route file's path goes in as the source, so step errors name that file rather than the
    // index.
    return parseRoute(text, file.string(), out, err);
}

}  // namespace nw
