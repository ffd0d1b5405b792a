/*
 * Builds one JSON object from the engine's live state and writes it out as indented text.
 * makeReport reads the scene history, clock, log and settings itself and takes the player,
 * threats, widgets and texts from four helpers. Nothing is cached, so the result describes the
 * moment of the call. runGame asks for it after its frame loop or after a failed load, so the
 * helpers answer null or empty containers for what isn't there.
 */
#include "app/report.h"

#include <cmath>
#include <fstream>

#include "engine/core/engine.h"
#include "engine/ui/ui.h"
#include "game/items/CarriedItem.h"
#include "game/player/FPScontroller.h"
#include "game/threats/Ai_Sirenna.h"
#include "game/threats/ai_clown.h"

namespace nw {

namespace {

using nlohmann::json;

// Without a tagged player the result is JSON null, which makeReport tests for. Stamina, running,
// crouched and controls appear only if the object carries an FPScontroller.
json playerState(Engine& engine) {
    GameObject* p = engine.scene().findWithTag("Player");
    if (!p) return nullptr;
    const vec3 pos = p->transform().position();
    json j;
    j["position"] = json::array({pos.x, pos.y, pos.z});
    if (const auto* c = p->getComponent<FPScontroller>()) {
        j["stamina"] = c->speed ? json(c->speed->fillAmount()) : json(nullptr);
        j["running"] = c->startRun;
        j["crouched"] = c->Sit;
        j["controls"] = c->enabled();
    }
    // Two items can be in the hand at once (overlapping take volumes).
    json hand = json::array();
    // Searches the whole scene, not just the player, and has no active check, unlike threatStates.
    for (const auto& o : engine.scene().objects())
        if (const auto* item = o->getComponent<CarriedItem>(); item && item->takeDrop)
            hand.push_back(EventLog::idOf(*o));
    j["hand"] = hand;
    return j;
}

json threatStates(Engine& engine) {
    json out = json::array();
    for (const auto& o : engine.scene().objects()) {
        if (!o->activeInHierarchy()) continue;
        if (const auto* m = o->getComponent<Ai_Sirenna>()) {
            // deathBool is tested first, so a monster with deathBool 1 and Road 0 is "killing",
            // not "hunting".
            const char* state = m->deathBool > 0 ? "killing"
                                : m->Road == 0   ? "hunting"
                                                 : "patrolling";
            out.push_back({{"id", EventLog::idOf(*o)},
                           {"kind", "monster"},
                           {"state", state},
                           {"road", m->Road},
                           {"distance", m->dist}});
        } else if (const auto* c = o->getComponent<ai_clown>()) {
            // save outranks startRun: with both set the clown is "held off".
            const char* state = c->save ? "held off" : c->startRun ? "chasing" : "standing";
            out.push_back({{"id", EventLog::idOf(*o)},
                           {"kind", "clown"},
                           {"state", state},
                           {"distance", c->dist}});
        }
    }
    return out;
}

json shownWidgets(Engine& engine) {
    json out = json::array();
    auto* ui = engine.system<UiSystem>();
    if (!ui) return out;
    // Only neighbouring repeats are dropped, by comparing with the last id kept: a, a, b, a gives
    // a, b, a.
    for (const UiSystem::Shown& w : ui->imagesAndTexts())
        // Shown and not faded out: an enabled hint at alpha 0 is not seen.
        if (w.shown && w.alpha > 0 && (out.empty() || out.back() != w.id)) out.push_back(w.id);
    return out;
}

// What the shown texts say (the view speed on a settings panel, a caption line).
json shownTexts(Engine& engine) {
    json out = json::object();
    for (const auto& o : engine.scene().objects()) {
        const Text* t = o->getComponent<Text>();
        // The id becomes the JSON key, so texts without one are left out, and of two shown texts
        // sharing an id the later one stays.
        if (t && !o->id().empty() && t->isActiveAndEnabled() && t->color().a > 0)
            out[o->id()] = t->text();
    }
    return out;
}

}  // namespace

json makeReport(Engine& engine) {
    json r;
    r["scene"] = engine.scene().name();
    json scenes = json::array();
    // Load times are rounded to milliseconds: 1.23456 becomes 1234.56, then 1235, then 1.235.
    for (const SceneLoadRecord& s : engine.sceneHistory())
        scenes.push_back({{"name", s.name}, {"at", std::round(s.at * 1000.0) / 1000.0}});
    r["scenes"] = scenes;
    r["frames"] = engine.time().frameCount;
    r["time"] = engine.time().time;
    // Set beforehand so that the "player" key exists even without a player; "playerState" is then
    // absent.
    r["player"] = nullptr;
    json player = playerState(engine);
    if (!player.is_null()) {
        r["player"] = player["position"];  // the position stays where scripts read it
        player.erase("position");
        r["playerState"] = player;
    }
    r["threats"] = threatStates(engine);
    r["widgets"] = shownWidgets(engine);
    r["texts"] = shownTexts(engine);
    r["log"] = engine.log().lines();
    r["warnings"] = engine.log().warnings();
    json settings = json::object();
    // Each setting is a variant; visiting it stores the value under its own JSON type instead of
    // as a string.
    for (const auto& kv : engine.settings().values())
        std::visit([&](const auto& x) { settings[kv.first] = x; }, kv.second);
    r["settings"] = settings;
    // The key is present only after a failed load, so its presence alone tells a reader of the
    // failure.
    if (!engine.sceneLoadError().empty()) r["error"] = engine.sceneLoadError();
    return r;
}

// False if the file can't be opened or the stream has failed by the end of the write.
bool writeReport(Engine& engine, const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    if (!out) return false;
    out << makeReport(engine).dump(2) << "\n";
    return static_cast<bool>(out);
}

}  // namespace nw
