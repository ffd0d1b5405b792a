#pragma once
#include "game/world/Doski.h"

namespace nw {

// The second board: knocked away harder than the others.
class Doski1 : public DoskiBoard {
  public:
    static constexpr float kImpulse = 1.2f;
    Doski1() : DoskiBoard(kImpulse) {}
    static void describe(FieldTable<Doski1>& t);
};

}  // namespace nw
