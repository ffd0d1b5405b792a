/*
 * Turns JSON controllers into state machines of keyframe tracks and runs them on scene objects.
 * Parsing resolves the names of parameters, states and animated properties to indices, so the
 * per-frame code looks up only child objects by name. An enabled animator sits in the system's
 * list; each late update advances its clock, takes at most one transition and then writes the
 * pose. Tracks of different states that drive the same property share one binding, and the
 * take-over pose is stored per binding, which lets it outlive a change of state. Run-time arrays
 * are sized on first use by ready(), so code that writes parameters or evaluates must call it
 * first.
 */
#include "engine/anim/animation.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/core/engine.h"

namespace nw {

namespace fs = std::filesystem;
using json = nlohmann::json;

// --- Tracks ----------------------------------------------------------------------------

namespace {
// The segment [i, i + 1] holding t and the blend within it; keys are few, so a scan.
std::pair<std::size_t, float> locate(const std::vector<float>& times, float t) {
    // Index 0 with no blend holds the first key before its time and serves tracks of one key. The
    // callers then read element 0, so a track needs at least one key, which parseTrack insists on.
    if (times.size() < 2 || t <= times.front()) return {0, 0.0f};
    if (t >= times.back()) return {times.size() - 1, 0.0f};
    // With times 0, 1, 2 and t = 1.5 the scan stops at i = 1 and the blend is 0.5. With times 0,
    // 1, 1, 2 and t = 1 it passes the first of the equal keys and stops at the second, so two keys
    // at one time make a sudden jump.
    std::size_t i = 0;
    while (i + 1 < times.size() && times[i + 1] <= t) ++i;
    const float span = times[i + 1] - times[i];
    return {i, span > 0 ? (t - times[i]) / span : 0.0f};
}
}  // namespace

// For position, scale and colour tracks only: a rotation track leaves values empty, and indexing
// it would read out of bounds. Values 2 and 4 with a blend of 0.25 give 2.5.
vec4 AnimTrack::sample(float t) const {
    const auto [i, u] = locate(times, t);
    if (u <= 0 || i + 1 >= values.size()) return values[i];
    return values[i] + (values[i + 1] - values[i]) * u;
}

// The counterpart of sample for rotation tracks, whose keys are in rotations instead of values.
quat AnimTrack::sampleRotation(float t) const {
    const auto [i, u] = locate(times, t);
    if (u <= 0 || i + 1 >= rotations.size()) return rotations[i];
    return slerpClamped(rotations[i], rotations[i + 1], u);
}

// --- Parsing ---------------------------------------------------------------------------

namespace {

// The size limits come from the caller, and maxSize must not exceed the four components of out. On
// failure out may be partly written, so it is to be used only when this returns true.
bool parseVector(const json& j, int minSize, int maxSize, vec4& out) {
    if (!j.is_array() || static_cast<int>(j.size()) < minSize ||
        static_cast<int>(j.size()) > maxSize)
        return false;
    // Components the list leaves out keep these values, so a colour given as [r, g, b] gets an
    // alpha of 1.
    out = vec4(0, 0, 0, 1);
    for (std::size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) return false;
        out[static_cast<int>(i)] = j[i].get<float>();
    }
    return true;
}

// The comma form assigns first and then returns its last operand; the parsers below use the same
// form to set err and return failure in one statement. An unknown name leaves p untouched.
bool parseProperty(const std::string& s, AnimProperty& p) {
    if (s == "position") return p = AnimProperty::Position, true;
    if (s == "rotation") return p = AnimProperty::Rotation, true;
    if (s == "scale") return p = AnimProperty::Scale, true;
    if (s == "colour" || s == "color") return p = AnimProperty::Colour, true;
    return false;
}

// Appends one track to the state and, when the property is new, one binding to the controller. A
// failure can leave that binding behind, which does no harm because parse then drops the whole
// controller.
bool parseTrack(const json& j, AnimatorController& c, AnimState& st, std::string& err) {
    if (!j.is_object()) return err = "a track must be an object", false;
    AnimBinding b;
    b.path = j.value("path", "");
    const std::string prop = j.value("property", "");
    if (!parseProperty(prop, b.property))
        return err = "property \"" + prop + "\" is not position, rotation, scale or colour", false;
    b.absolute = j.value("absolute", false);
    const std::string space = j.value("space", "parent");
    if (space != "parent" && space != "self")
        return err = "space \"" + space + "\" is not parent or self", false;
    b.selfSpace = space == "self";
    AnimTrack tr;
    // One binding per object and property; tracks of different states share it.
    auto it = std::find_if(c.bindings.begin(), c.bindings.end(), [&](const AnimBinding& x) {
        return x.path == b.path && x.property == b.property;
    });
    // If two states both move "Arm", the first creates the binding and the second finds it, so
    // both tracks carry the same index.
    if (it == c.bindings.end()) {
        c.bindings.push_back(b);
        tr.binding = static_cast<int>(c.bindings.size() - 1);
    } else {
        // These two flags live in the shared binding, not in the track, so a state that disagreed
        // would be played with the other state's settings.
        if (it->absolute != b.absolute || it->selfSpace != b.selfSpace)
            return err = "\"" + b.path + "\" " + prop +
                         " is written differently (absolute, space) in two states",
                   false;
        tr.binding = static_cast<int>(it - c.bindings.begin());
    }
    // Missing keys become a JSON null, which fails the array test below and gives the same message
    // as an empty list.
    const json& keys = j.contains("keys") ? j["keys"] : json();
    if (!keys.is_array() || keys.empty()) return err = "a track needs \"keys\"", false;
    const bool colour = b.property == AnimProperty::Colour;
    for (const json& k : keys) {
        vec4 v;
        if (!k.is_array() || k.size() != 2 || !k[0].is_number() ||
            !parseVector(k[1], 3, colour ? 4 : 3, v))
            return err = colour ? "a key is [seconds, [r, g, b, a]]"
                                : "a key is [seconds, [x, y, z]]",
                   false;
        const float t = k[0].get<float>();
        // Equal times pass, which is how a jump is written; only a step back in time is refused,
        // since locate relies on ascending order.
        if (!tr.times.empty() && t < tr.times.back())
            return err = "keys must be in time order", false;
        tr.times.push_back(t);
        // Euler angles are converted once here. A track fills just one of the two lists, and that
        // list stays parallel to times.
        if (b.property == AnimProperty::Rotation)
            tr.rotations.push_back(eulerToQuat(vec3(v)));
        else
            tr.values.push_back(v);
    }
    st.tracks.push_back(std::move(tr));
    return true;
}

// The first of "trigger", "bool" and "float" that is present decides the kind of condition, and
// the others are then ignored. Parameters must already be parsed, because names are resolved to
// indices here.
bool parseCondition(const json& j, const AnimatorController& c, AnimCondition& cond,
                    std::string& err) {
    if (!j.is_object()) return err = "a condition must be an object", false;
    // It reads j[key] on a const object, which requires the key to exist, so it is called only
    // after contains() has confirmed it. A parameter of the wrong type gets the same message as
    // one that is absent.
    auto need = [&](const char* key, AnimParamType type) -> bool {
        const std::string name = j[key].is_string() ? j[key].get<std::string>() : "";
        cond.parameter = c.parameter(name);
        if (cond.parameter < 0 || c.parameters[cond.parameter].type != type)
            return err = std::string("there is no ") + key + " parameter \"" + name + "\"", false;
        return true;
    };
    if (j.contains("trigger")) {
        cond.op = AnimCondition::Op::Trigger;
        return need("trigger", AnimParamType::Trigger);
    }
    if (j.contains("bool")) {
        cond.op = AnimCondition::Op::Equals;
        if (!j.contains("equals") || !j["equals"].is_boolean())
            return err = "a bool condition needs \"equals\": true or false", false;
        // Parameter values are held as floats whatever their type, so a bool is stored as exactly
        // 1 or 0 and can be compared for equality.
        cond.value = j["equals"].get<bool>() ? 1.0f : 0.0f;
        return need("bool", AnimParamType::Bool);
    }
    if (j.contains("float")) {
        // When both bounds are given, "greater" wins. A range takes two conditions in the "when"
        // list.
        if (j.contains("greater") && j["greater"].is_number()) {
            cond.op = AnimCondition::Op::Greater;
            cond.value = j["greater"].get<float>();
        } else if (j.contains("less") && j["less"].is_number()) {
            cond.op = AnimCondition::Op::Less;
            cond.value = j["less"].get<float>();
        } else {
            return err = "a float condition needs \"greater\" or \"less\" and a number", false;
        }
        return need("float", AnimParamType::Float);
    }
    return err = "a condition names a \"trigger\", a \"bool\" or a \"float\"", false;
}

}  // namespace

int AnimatorController::parameter(std::string_view name) const {
    for (std::size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == name) return static_cast<int>(i);
    return -1;
}

int AnimatorController::state(std::string_view name) const {
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i].name == name) return static_cast<int>(i);
    return -1;
}

// The sections are read in order of dependence: parameters before the states that name them, and
// states before the entry and the transitions. On any failure below, the half-built controller is
// released and null returned.
std::shared_ptr<AnimatorController> AnimatorController::parse(const json& doc, std::string& err) {
    auto c = std::make_shared<AnimatorController>();
    if (!doc.is_object()) return err = "a controller must be a JSON object", nullptr;

    if (auto it = doc.find("parameters"); it != doc.end()) {
        if (!it->is_object()) return err = "\"parameters\" must map names to types", nullptr;
        for (const auto& [name, spec] : it->items()) {
            AnimParameter p;
            p.name = name;
            const std::string type =
                spec.is_string() ? spec.get<std::string>() : spec.value("type", std::string());
            if (type == "trigger")
                p.type = AnimParamType::Trigger;
            else if (type == "bool")
                p.type = AnimParamType::Bool;
            else if (type == "float")
                p.type = AnimParamType::Float;
            else
                return err = "parameter \"" + name + "\": type is trigger, bool or float", nullptr;
            // A trigger cannot have a default: it matches neither of the first two branches and
            // ends in the error.
            if (spec.is_object() && spec.contains("default")) {
                const json& d = spec["default"];
                if (p.type == AnimParamType::Bool && d.is_boolean())
                    p.defaultValue = d.get<bool>() ? 1.0f : 0.0f;
                else if (p.type == AnimParamType::Float && d.is_number())
                    p.defaultValue = d.get<float>();
                else
                    return err = "parameter \"" + name + "\": bad default", nullptr;
            }
            c->parameters.push_back(std::move(p));
        }
    }

    auto states = doc.find("states");
    if (states == doc.end() || !states->is_object() || states->empty())
        return err = "the controller needs \"states\"", nullptr;
    for (const auto& [name, spec] : states->items()) {
        AnimState st;
        st.name = name;
        const std::string where = "state \"" + name + "\": ";
        if (!spec.is_object()) return err = where + "must be an object", nullptr;
        st.length = spec.value("length", 1.0f);
        st.loop = spec.value("loop", false);
        st.speed = spec.value("speed", 1.0f);
        // The length divides the clock in evaluate and normalizedTime and is the modulus for
        // looping, so zero cannot be allowed. Writing the test as a negation turns away NaN too.
        if (!(st.length > 0)) return err = where + "\"length\" must be above 0", nullptr;
        if (spec.contains("speedParameter")) {
            const std::string sp = spec.value("speedParameter", "");
            st.speedParameter = c->parameter(sp);
            if (st.speedParameter < 0 ||
                c->parameters[st.speedParameter].type != AnimParamType::Float)
                return err = where + "\"speedParameter\" must name a float parameter", nullptr;
        }
        if (spec.contains("tracks")) {
            if (!spec["tracks"].is_array())
                return err = where + "\"tracks\" must be a list", nullptr;
            for (std::size_t i = 0; i < spec["tracks"].size(); ++i)
                if (!parseTrack(spec["tracks"][i], *c, st, err)) {
                    // The right-hand side is built before the assignment, so parseTrack's own
                    // message is kept at the end of the longer one.
                    err = where + "track " + std::to_string(i) + ": " + err;
                    return nullptr;
                }
        }
        c->states.push_back(std::move(st));
    }
    // This waits until all states are read, because later states can still add bindings. If idle
    // drives binding 0 and walk adds binding 1, idle's table must be {0, -1}; sized while idle was
    // being read, it would be too short for enterState to index.
    for (AnimState& st : c->states) {
        st.trackOf.assign(c->bindings.size(), -1);
        for (std::size_t i = 0; i < st.tracks.size(); ++i) {
            int& slot = st.trackOf[st.tracks[i].binding];
            if (slot >= 0)
                return err = "state \"" + st.name + "\": two tracks drive the same property",
                       nullptr;
            slot = static_cast<int>(i);
        }
    }

    // nlohmann::json keeps object keys sorted, so the default entry is the first state by name,
    // not by place in the file. With "walk" written before "idle", it is "idle".
    const std::string entry = doc.value("entry", c->states.front().name);
    c->entry = c->state(entry);
    if (c->entry < 0) return err = "the entry state \"" + entry + "\" does not exist", nullptr;

    if (auto it = doc.find("transitions"); it != doc.end()) {
        if (!it->is_array()) return err = "\"transitions\" must be a list", nullptr;
        for (std::size_t i = 0; i < it->size(); ++i) {
            const json& t = (*it)[i];
            const std::string where = "transition " + std::to_string(i) + ": ";
            if (!t.is_object()) return err = where + "must be an object", nullptr;
            AnimTransition tr;
            const std::string from = t.value("from", "any"), to = t.value("to", "");
            // The word "any" is reserved here: it maps to -1 even if a state has that name. As a
            // failed lookup gives -1 too, the check below compares the text to tell them apart.
            tr.from = from == "any" ? -1 : c->state(from);
            tr.to = c->state(to);
            if (from != "any" && tr.from < 0)
                return err = where + "no state \"" + from + "\"", nullptr;
            if (tr.to < 0) return err = where + "no state \"" + to + "\"", nullptr;
            tr.toSelf = t.value("toSelf", false);
            if (t.contains("exitTime")) {
                if (!t["exitTime"].is_number() || t["exitTime"].get<float>() < 0)
                    return err = where + "\"exitTime\" must be a number from 0", nullptr;
                tr.exitTime = t["exitTime"].get<float>();
            }
            if (t.contains("when")) {
                if (!t["when"].is_array()) return err = where + "\"when\" must be a list", nullptr;
                for (const json& cj : t["when"]) {
                    AnimCondition cond;
                    if (!parseCondition(cj, *c, cond, err)) return err = where + err, nullptr;
                    tr.conditions.push_back(cond);
                }
            }
            // An empty condition list passes at once, so without this the transition would be
            // taken on the first evaluation of its source state.
            if (tr.conditions.empty() && tr.exitTime < 0) tr.exitTime = 1;
            // The list keeps the file's order, which is the priority order in evaluate.
            c->transitions.push_back(std::move(tr));
        }
    }
    return c;
}

// Failures come back as null with the file's path in front of the reason, so a message from parse
// can be traced to its file.
std::shared_ptr<AnimatorController> loadController(const fs::path& contentDir,
                                                   const std::string& name, std::string& err) {
    const fs::path file = contentDir / "anim" / (name + ".json");
    std::ifstream in(file, std::ios::binary);
    if (!in) return err = "no animation controller " + file.string(), nullptr;
    std::stringstream ss;
    ss << in.rdbuf();
    // The last argument turns parse exceptions off; bad text gives a discarded value, tested on
    // the next line.
    const json doc = json::parse(ss.str(), nullptr, false);
    if (doc.is_discarded()) return err = file.string() + ": not valid JSON", nullptr;
    auto c = AnimatorController::parse(doc, err);
    if (!c) err = file.string() + ": " + err;
    return c;
}

// --- The animator ------------------------------------------------------------------------

void Animator::describe(FieldTable<Animator>& t) {
    t.field("controller", &Animator::controller_);
    t.field("speed", &Animator::speed_);
}

// Setting the controller already in use also restarts it and returns its parameters to their
// defaults. Take-over poses are forgotten without being put back, so whatever pose the object has
// at the next evaluation becomes the new base.
void Animator::setController(AnimatorController* c) {
    controller_ = c;
    boundTo_ = nullptr;  // the next use starts the new machine afresh
}

// Sizes the run-time state for the controller the first time it is needed.
bool Animator::ready() {
    if (!controller_) return false;
    // Setters come through here as well as evaluate. A value set before the first frame is
    // therefore kept, because that frame finds the machine already bound and does not reload the
    // defaults.
    if (boundTo_ == controller_) return true;
    boundTo_ = controller_;
    values_.resize(controller_->parameters.size());
    for (std::size_t i = 0; i < values_.size(); ++i)
        values_[i] = controller_->parameters[i].defaultValue;
    // With no property held, the next applyPose records fresh take-over poses.
    held_.assign(controller_->bindings.size(), Held{});
    state_ = controller_->entry;
    time_ = 0;
    warnedMissing_ = false;
    return true;
}

// Gives -1 for an unknown name, a different type or a machine not yet bound. Being const it cannot
// bind, so setters call ready() first and getters fall back on the controller's defaults.
int Animator::param(std::string_view name, AnimParamType type) const {
    if (!controller_ || boundTo_ != controller_) return -1;
    const int i = controller_->parameter(name);
    return (i >= 0 && controller_->parameters[i].type == type) ? i : -1;
}

// A trigger is a flag, not a count: setting it twice before the next evaluation has the effect of
// setting it once.
void Animator::setTrigger(std::string_view name) {
    if (!ready()) return;
    if (int i = param(name, AnimParamType::Trigger); i >= 0) values_[i] = 1;
}
void Animator::resetTrigger(std::string_view name) {
    if (!ready()) return;
    if (int i = param(name, AnimParamType::Trigger); i >= 0) values_[i] = 0;
}
void Animator::setBool(std::string_view name, bool v) {
    if (!ready()) return;
    if (int i = param(name, AnimParamType::Bool); i >= 0) values_[i] = v ? 1.0f : 0.0f;
}
bool Animator::getBool(std::string_view name) const {
    const int i = param(name, AnimParamType::Bool);
    if (i >= 0) return values_[i] != 0;
    const int d = controller_ ? controller_->parameter(name) : -1;  // not run yet: default
    return d >= 0 && controller_->parameters[d].type == AnimParamType::Bool &&
           controller_->parameters[d].defaultValue != 0;
}
void Animator::setFloat(std::string_view name, float v) {
    if (!ready()) return;
    if (int i = param(name, AnimParamType::Float); i >= 0) values_[i] = v;
}
float Animator::getFloat(std::string_view name) const {
    const int i = param(name, AnimParamType::Float);
    if (i >= 0) return values_[i];
    const int d = controller_ ? controller_->parameter(name) : -1;
    return (d >= 0 && controller_->parameters[d].type == AnimParamType::Float)
               ? controller_->parameters[d].defaultValue
               : 0.0f;
}

const std::string& Animator::currentState() const {
    // The result is a reference, so the case without a controller needs a string that outlives the
    // call.
    static const std::string none;
    if (!controller_) return none;
    // Before first use state_ does not yet belong to this controller; the entry state is where
    // ready() will start it.
    if (boundTo_ != controller_) return controller_->states[controller_->entry].name;
    return controller_->states[state_].name;
}

// Not wrapped for looping states: 5 seconds into a state of length 2 gives 2.5.
float Animator::normalizedTime() const {
    if (!controller_ || boundTo_ != controller_) return 0;
    return static_cast<float>(time_ / controller_->states[state_].length);
}

// Enabling and disabling only change membership of the system's list. The clock, parameters and
// take-over poses are left as they are, so the animation resumes where it stopped.
void Animator::onEnable() {
    if (auto* sys = engine().system<AnimationSystem>()) sys->add(this);
}

void Animator::onDisable() {
    if (auto* sys = engine().system<AnimationSystem>()) sys->remove(this);
}

// Releases the properties the old state drove and the new one does not, then restarts the clock.
// It reads state_ as the state being left, so that assignment must stay at the end. Re-entering
// the same state releases nothing.
void Animator::enterState(int s) {
    const AnimatorController& c = *controller_;
    const AnimState& from = c.states[state_];
    const AnimState& to = c.states[s];
    for (std::size_t b = 0; b < held_.size(); ++b) {
        // A property driven by both states stays held with its first base. Taking a new base here
        // would pick up the old state's offset as part of the rest pose.
        if (!held_[b].held || to.trackOf[b] >= 0 || from.trackOf[b] < 0) continue;
        // Left alone by the new state: back to the pose it was taken over from.
        held_[b].held = false;
        const AnimBinding& bind = c.bindings[b];
        // Absolute bindings are released without a write and keep their last value. A colour also
        // stays as it was, since none of the three tests below matches it.
        Transform* t = bind.absolute ? nullptr : resolve(bind.path);
        if (!t) continue;
        if (bind.property == AnimProperty::Position) t->setLocalPosition(held_[b].base);
        if (bind.property == AnimProperty::Rotation) t->setLocalRotation(held_[b].baseRotation);
        if (bind.property == AnimProperty::Scale) t->setLocalScale(held_[b].base);
    }
    state_ = s;
    time_ = 0;
}

// The order matters: the clock moves first so exit times see this frame, transitions come next,
// and the pose is written last so a newly entered state shows its first key in the same frame.
void Animator::evaluate(float dt) {
    if (!ready()) return;
    const AnimatorController& c = *controller_;
    {
        const AnimState& st = c.states[state_];
        // The speeds multiply. With an animator speed of 2, a state speed of 0.5 and a parameter
        // of 3, the rate is 3, and a dt of 0.1 adds 0.3 seconds.
        double rate = static_cast<double>(speed_) * st.speed;
        if (st.speedParameter >= 0) rate *= values_[st.speedParameter];
        // A negative rate is clamped to a standstill, so the clock does not run backwards.
        time_ += std::max(0.0, dt * rate);
    }
    const float norm = static_cast<float>(time_ / c.states[state_].length);
    for (const AnimTransition& tr : c.transitions) {
        if (tr.from >= 0 && tr.from != state_) continue;
        if (tr.from < 0 && tr.to == state_ && !tr.toSelf) continue;
        // For a state of length 2, an exit time of 0.9 is reached at 1.8 seconds. As norm is not
        // wrapped, a looping state that has passed it stays past it in later rounds.
        if (tr.exitTime >= 0 && norm < tr.exitTime) continue;
        bool pass = true;
        // Conditions are joined by "and"; the loop stops at the first that fails, and an empty
        // list passes.
        for (const AnimCondition& cond : tr.conditions) {
            const float v = values_[cond.parameter];
            switch (cond.op) {
                case AnimCondition::Op::Trigger:
                    pass = v != 0;
                    break;
                case AnimCondition::Op::Equals:
                    pass = v == cond.value;
                    break;
                case AnimCondition::Op::Greater:
                    pass = v > cond.value;
                    break;
                case AnimCondition::Op::Less:
                    pass = v < cond.value;
                    break;
            }
            if (!pass) break;
        }
        if (!pass) continue;
        for (const AnimCondition& cond : tr.conditions)
            if (cond.op == AnimCondition::Op::Trigger) values_[cond.parameter] = 0;
        enterState(tr.to);
        // Leaving the loop is necessary as well as a limit: norm and the source tests above were
        // made for the state just left.
        break;
    }
    // Triggers nothing took are consumed harmlessly.
    for (std::size_t i = 0; i < values_.size(); ++i)
        if (c.parameters[i].type == AnimParamType::Trigger) values_[i] = 0;
    // Runs whether or not a transition was taken, using whatever state is now current.
    applyPose();
}

// The path is walked anew on each call and nothing is cached, so renamed, moved or newly added
// children are picked up. The caller must handle null.
Transform* Animator::resolve(std::string_view path) const {
    Transform* t = &transform();
    if (path.empty()) return t;
    // Decided before the loop shortens the path. Otherwise the last part of "A/B" would count as a
    // bare name, and a B anywhere below A would match.
    const bool single = path.find('/') == std::string_view::npos;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        Transform* next = nullptr;
        // Direct children are tried first, so a child wins over a deeper object of the same name
        // even if that one comes earlier in the depth-first search.
        for (Transform* ch : t->children())
            if (!ch->gameObject().destroyed() && ch->gameObject().name() == part) {
                next = ch;
                break;
            }
        if (!next && single) {
            // A bare name: any descendant, depth first.
            auto find = [&](auto&& self, Transform* at) -> Transform* {
                // An object is compared before its own subtree is entered, and a destroyed one
                // hides everything below it. The lambda receives itself as a parameter because it
                // cannot refer to itself by name.
                for (Transform* ch : at->children()) {
                    if (ch->gameObject().destroyed()) continue;
                    if (ch->gameObject().name() == part) return ch;
                    if (Transform* r = self(self, ch)) return r;
                }
                return nullptr;
            };
            next = find(find, t);
        }
        if (!next) return nullptr;
        t = next;
        // The last part needs its own case: npos + 1 wraps to 0, so substr would return the same
        // path and the loop would not end.
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return t;
}

void Animator::applyPose() {
    const AnimatorController& c = *controller_;
    const AnimState& st = c.states[state_];
    const float len = st.length;
    // At 5 seconds in a state of length 2, a looping state samples at 1 and any other holds at 2.
    // The remainder is taken in double, so a long-running loop keeps its precision before the cast
    // to float.
    const float t = st.loop ? static_cast<float>(std::fmod(time_, static_cast<double>(len)))
                            : static_cast<float>(std::min(time_, static_cast<double>(len)));
    for (const AnimTrack& tr : st.tracks) {
        const AnimBinding& b = c.bindings[tr.binding];
        Transform* target = resolve(b.path);
        if (!target) {
            // One warning per binding of the controller, however many paths are missing; without
            // the flag it would be logged every frame. The other tracks still play.
            if (!warnedMissing_) {
                warnedMissing_ = true;
                engine().log().warn("Animator on \"" + gameObject().name() + "\": controller \"" +
                                    c.assetName() + "\" animates \"" + b.path +
                                    "\", which is not among its children");
            }
            continue;
        }
        Held& h = held_[tr.binding];
        // The base is recorded once per take-over. Read again each frame, it would include the
        // offset already written: a base of 1 with an offset of 0.1 would give 1.1, then 1.2, and
        // drift away.
        if (!h.held) {
            h.held = true;
            h.base =
                b.property == AnimProperty::Scale ? target->localScale() : target->localPosition();
            // Kept for position tracks too, as offsets in the object's own axes are turned by the
            // rotation it had at take-over.
            h.baseRotation = target->localRotation();
        }
        switch (b.property) {
            case AnimProperty::Position: {
                const vec3 v(tr.sample(t));
                // With the self space and a base turned 90 degrees about y, an offset of (0, 0, 1)
                // is added as (1, 0, 0). Without it the offset is added unturned.
                if (b.absolute)
                    target->setLocalPosition(v);
                else
                    target->setLocalPosition(h.base + (b.selfSpace ? h.baseRotation * v : v));
                break;
            }
            case AnimProperty::Rotation: {
                const quat q = tr.sampleRotation(t);
                // The track's rotation is on the right, so it applies within the base orientation.
                // Normalising removes the rounding error of the product.
                target->setLocalRotation(b.absolute ? q : glm::normalize(h.baseRotation * q));
                break;
            }
            case AnimProperty::Scale: {
                const vec3 v(tr.sample(t));
                // Scales multiply component by component: a base of 2 and a key of 1.5 give 3.
                target->setLocalScale(b.absolute ? v : h.base * v);
                break;
            }
            case AnimProperty::Colour: {
                // Colours are written as they are, without the base or the absolute flag. The
                // inner break ends the search at the first component that accepts a colour; the
                // outer one leaves the switch.
                const vec4 v = tr.sample(t);
                for (const auto& comp : target->gameObject().components())
                    if (auto* ct = dynamic_cast<ColorTarget*>(comp.get())) {
                        ct->setAnimatedColor(Color(v.x, v.y, v.z, v.w));
                        break;
                    }
                break;
            }
        }
    }
}

// --- The system ------------------------------------------------------------------------

void AnimationSystem::add(Animator* a) {
    // An animator listed twice would be evaluated twice a frame, running at double speed and
    // dropping its triggers early.
    if (std::find(animators_.begin(), animators_.end(), a) == animators_.end())
        animators_.push_back(a);
}

void AnimationSystem::remove(Animator* a) {
    // Does nothing when the animator is not in the list.
    animators_.erase(std::remove(animators_.begin(), animators_.end(), a), animators_.end());
}

void AnimationSystem::lateUpdate(float dt) {
    // Index loop: an animator's pose is plain data, but stay safe if one is added.
    for (std::size_t i = 0; i < animators_.size(); ++i) animators_[i]->evaluate(dt);
}

// Must run before scenes that use an "Animator" or an "anim" asset are loaded. The loader keeps a
// pointer to the engine, so the engine has to outlive any call to it.
void installAnimation(Engine& engine) {
    engine.registry().add<Animator>("Animator");
    Engine* e = &engine;
    engine.assets().registerKind(
        "anim", [e](const std::string& name, std::string& err) -> std::shared_ptr<Asset> {
            const fs::path file = e->config().contentDir / "anim" / (name + ".json");
            std::error_code ec;
            // A missing file is an error and gives null, unlike a broken one, which is replaced
            // below. The overload taking an error code reports file system trouble as false
            // instead of throwing.
            if (!fs::is_regular_file(file, ec)) {
                err = "there is no animation controller named \"" + name + "\" (" + file.string() +
                      ")";
                return nullptr;
            }
            if (auto c = loadController(e->config().contentDir, name, err)) return c;
            // A broken controller must not stop the game: warn and stand in a still one.
            e->log().warn(err + "; the animation stands still");
            // The call now succeeds, so the message must not be left behind next to a valid
            // result.
            err.clear();
            auto still = std::make_shared<AnimatorController>();
            // One state with no tracks is enough: the default entry is 0, the default length of 1
            // is above zero, and with no bindings the empty trackOf is not indexed. Setting
            // parameters on it has no effect, as it has none.
            still->states.push_back(AnimState{});
            still->states.back().name = "still";
            return still;
        });
    engine.addSystem(std::make_unique<AnimationSystem>());
}

}  // namespace nw
