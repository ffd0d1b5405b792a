#pragma once
// The hands-busy hint: fully visible while `ghost` is set (the player stands at an item
// while carrying another), then fading out over one second.
#include "engine/core/component.h"
#include "engine/core/fields.h"

namespace nw {

class Text;

class HandZanyato : public Component {
  public:
    Text* hand = nullptr;  // the hint text
    bool ghost = false;    // the hint is wanted (written by the carried items)
    float alpha = 0;       // opacity, 1 = fully visible; keeps falling below 0 (intended)

    static void describe(FieldTable<HandZanyato>& t);
    void update() override;
};

}  // namespace nw
