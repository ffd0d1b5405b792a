/*
 * Exposes the third board's two flags; DoskiBoard does the rest.
 */
#include "game/world/Doski2.h"

namespace nw {

void Doski2::describe(FieldTable<Doski2>& t) {
    t.field("Montbool", &Doski2::Montbool);
    t.field("opendoor", &Doski2::opendoor);
}

}  // namespace nw
