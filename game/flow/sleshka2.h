#pragma once
// A figure that keeps facing its target, tilting up and down as well.
#include "engine/core/component.h"
#include "engine/core/fields.h"

namespace nw {

class GameObject;

class sleshka2 : public Component {
  public:
    GameObject* target = nullptr;  // what the figure faces

    static void describe(FieldTable<sleshka2>& t);

    void update() override;
};

}  // namespace nw
