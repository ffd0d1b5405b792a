#pragma once
// The screamer: once a threat has caught the player, the controls are taken away for good
// and the view swings toward the threat.
#include "engine/core/component.h"
#include "engine/core/fields.h"

namespace nw {

class crimmer_script : public Component {
  public:
    Transform* clown = nullptr;  // what the view turns to
    float speed = 10;            // turning rate: interpolation factor per second
    bool screamer = false;       // set by the siren monster when it catches the player

    static void describe(FieldTable<crimmer_script>& t);
    void update() override;
};

}  // namespace nw
