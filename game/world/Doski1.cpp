/*
 * Exposes the second board's two flags; its behaviour is in DoskiBoard.
 */
#include "game/world/Doski1.h"

namespace nw {

void Doski1::describe(FieldTable<Doski1>& t) {
    t.field("Montbool", &Doski1::Montbool);
    t.field("opendoor", &Doski1::opendoor);
}

}  // namespace nw
