#include "game/flow/startScreen.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"

namespace nw {

void startScreen::describe(FieldTable<startScreen>& t) {
    t.field("startscreen", &startScreen::startscreen).required();
    t.field("screenoff", &startScreen::screenoff);
    t.field("firstVisitOnly", &startScreen::firstVisitOnly);
    t.operation("skip", &startScreen::skip);
}

void startScreen::skip() {
    screenoff = 1;
}

void startScreen::onCreate() {
    if (!firstVisitOnly || !startscreen) return;
    const std::string& name = engine().scene().name();
    const auto& loads = engine().sceneHistory();
    const auto visits = std::count_if(loads.begin(), loads.end(),
                                      [&](const SceneLoadRecord& r) { return r.name == name; });
    // Gone before the first frame is drawn, so a returning player never sees it flash.
    if (visits > 1) {
        screenoff = 1;
        startscreen->setActive(false);
    }
}

// A key dismisses the screen one frame late: the flag is read before the keys.
void startScreen::update() {
    if (screenoff == 1 && startscreen) startscreen->setActive(false);
    Input& in = engine().input();
    if (in.getKeyDown("return") || in.getKeyDown("e") || in.getKeyDown("escape")) screenoff = 1;
}

}  // namespace nw
