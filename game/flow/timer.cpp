#include "game/flow/timer.h"

namespace nw {

void timer::describe(FieldTable<timer>& t) {
    t.field("second", &timer::second);
    t.field("minutes", &timer::minutes);
}

void timer::onCreate() {
    start(TimerGod(), "TimerGod");
}

// Runs for the life of the component: one more second each second of game time.
Sequence timer::TimerGod() {
    for (;;) {
        co_await wait(1.0f);
        ++second;
    }
}

// The minute carries in the frame after the sequence reached 60.
void timer::update() {
    if (second == 60) {
        second = 0;
        ++minutes;
    }
}

}  // namespace nw
