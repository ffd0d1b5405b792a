#pragma once
#include "game/world/Doski.h"

namespace nw {

// The third board: knocked away by the unit forward vector itself.
class Doski2 : public DoskiBoard {
  public:
    static constexpr float kImpulse = 1.0f;
    Doski2() : DoskiBoard(kImpulse) {}
    static void describe(FieldTable<Doski2>& t);
};

}  // namespace nw
