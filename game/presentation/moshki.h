#pragma once
#include "engine/core/component.h"
#include "engine/core/fields.h"

namespace nw {

// A swarm of flies: spins its object about its own vertical axis.
class moshki : public Component {
  public:
    float speed = 100;  // degrees per second of game time

    static void describe(FieldTable<moshki>& t) { t.field("speed", &moshki::speed); }
    void update() override;
};

}  // namespace nw
