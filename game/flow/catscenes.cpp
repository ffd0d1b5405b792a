/*
 * Times the hand-over from cutscene to play with one sequence, started on creation.
 */
#include "game/flow/catscenes.h"

#include "engine/core/game_object.h"
#include "engine/ui/ui.h"

namespace nw {

void catscenes::describe(FieldTable<catscenes>& t) {
    t.field("startPlay", &catscenes::startPlay).required();
    t.field("player", &catscenes::player).required();
    t.field("interf", &catscenes::interf).required();
    t.field("poloski", &catscenes::poloski).required();
}

void catscenes::onCreate() {
    start(StartScene(), "StartScene");
}

Sequence catscenes::StartScene() {
    co_await wait(kLength);
    // No wait separates these four steps, so no frame is drawn with only some of them done.
    if (startPlay) startPlay->setActive(false);
    if (player) player->setActive(true);
    if (poloski) poloski->setActive(false);
    if (interf) interf->setEnabled(true);
}

}  // namespace nw
