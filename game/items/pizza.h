#pragma once
// A fading notice: full strength while the player stands in the volume, fading out over one
// second of game time after the player leaves.
#include "engine/core/component.h"
#include "engine/core/fields.h"

namespace nw {

class Text;

class pizza : public Component {
  public:
    Text* iwontpizza = nullptr;  // the notice text
    float alpha = 0;             // opacity; the last value of a fade may lie below 0
    bool ghost = false;          // the notice is fading out

    static void describe(FieldTable<pizza>& t);

    void update() override;
    void onTriggerEnter(Collider& other) override;
    void onTriggerExit(Collider& other) override;
};

}  // namespace nw
