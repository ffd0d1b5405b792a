#include "game/flow/Mapp.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/ui/ui.h"

namespace nw {

void Mapp::describe(FieldTable<Mapp>& t) {
    t.field("map1", &Mapp::map1).required();
    t.field("cammap", &Mapp::cammap).required();
    t.field("mapIcon1", &Mapp::mapIcon1).required();
    t.field("mapIcon2", &Mapp::mapIcon2).required();
    t.field("mapobject", &Mapp::mapobject);
    t.field("sitPC", &Mapp::sitPC);
    t.operation("mapOn", &Mapp::mapOn);
    t.operation("mapOn2", &Mapp::mapOn2);
}

void Mapp::mapOn() {
    if (map1) map1->setActive(true);
    if (cammap) cammap->setActive(true);
    if (mapIcon1) mapIcon1->setEnabled(false);
    if (mapIcon2) mapIcon2->setEnabled(true);
    start(map_Cour(), "map_Cour");
}

void Mapp::mapOn2() {
    if (map1) map1->setActive(false);
    if (cammap) cammap->setActive(false);
    if (mapIcon1) mapIcon1->setEnabled(true);
    if (mapIcon2) mapIcon2->setEnabled(false);
    start(map_Cour2(), "map_Cour2");
}

// The flag follows one frame late, so the press that opens the map is not also seen as
// closing it. Intended: "tab" and "m" in the same frame run the same action twice. While the
// game is paused the keys do nothing: the pause has closed the map and hidden its buttons,
// and a map opened under the pause panel would be waiting, buttons wrong, after it.
void Mapp::update() {
    if (engine().time().stopped()) return;
    Input& in = engine().input();
    if (in.getKeyDown("tab") && !sitPC) mapOn();
    if (in.getKeyDown("tab") && sitPC) mapOn2();
    if (in.getKeyDown("m") && !sitPC) mapOn();
    if (in.getKeyDown("m") && sitPC) mapOn2();
}

Sequence Mapp::map_Cour() {
    co_await wait(0);
    sitPC = true;
}

Sequence Mapp::map_Cour2() {
    co_await wait(0);
    sitPC = false;
}

}  // namespace nw
