#include "game/flow/startScreen.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"

namespace nw {

void startScreen::describe(FieldTable<startScreen>& t) {
    t.field("startscreen", &startScreen::startscreen).required();
    t.field("screenoff", &startScreen::screenoff);
    t.operation("skip", &startScreen::skip);
}

void startScreen::skip() {
    screenoff = 1;
}

// A key dismisses the screen one frame late: the flag is read before the keys.
void startScreen::update() {
    if (screenoff == 1 && startscreen) startscreen->setActive(false);
    Input& in = engine().input();
    if (in.getKeyDown("return") || in.getKeyDown("e") || in.getKeyDown("escape")) screenoff = 1;
}

}  // namespace nw
