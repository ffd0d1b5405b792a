#pragma once
// Where a carried item shows on the player's screen once it is in the hand: the box on a
// 1280 x 720 screen round every visible part of it, after the take's glide has settled.
#include <algorithm>
#include <limits>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/mesh.h"
#include "engine/render/components.h"
#include "game/items/CarriedItem.h"
#include "tests/support/chapter_engine.h"

namespace nw::testsupport {

struct HeldOnScreen {
    vec2 min{std::numeric_limits<float>::max()};
    vec2 max{std::numeric_limits<float>::lowest()};
    float nearest = std::numeric_limits<float>::max();  // distance in front of the camera
    int parts = 0;
    float extent() const { return parts ? std::max(max.x - min.x, max.y - min.y) : 0; }
};

inline void addParts(const Camera& cam, GameObject& o, HeldOnScreen& s) {
    const vec2 screen(1280, 720);
    for (auto* r : o.getComponents<MeshRenderer>()) {
        if (!r->mesh) continue;
        const vec3 lo = r->mesh->boundsMin(), hi = r->mesh->boundsMax();
        for (int k = 0; k < 8; ++k) {
            const vec3 corner((k & 1) ? hi.x : lo.x, (k & 2) ? hi.y : lo.y, (k & 4) ? hi.z : lo.z);
            const vec3 p = cam.worldToScreenPoint(
                vec3(o.transform().localToWorld() * vec4(corner, 1)), screen);
            s.min = glm::min(s.min, vec2(p));
            s.max = glm::max(s.max, vec2(p));
            s.nearest = std::min(s.nearest, p.z);
        }
        ++s.parts;
    }
    for (Transform* ch : o.transform().children()) addParts(cam, ch->gameObject(), s);
}

// Takes the item, lets it settle in the hand, measures it and throws it away again.
inline HeldOnScreen takeAndLook(Engine& e, const std::string& id, const Camera& cam) {
    HeldOnScreen s;
    GameObject* o = e.scene().findById(id);
    auto* item = o ? o->getComponent<CarriedItem>() : nullptr;
    EXPECT_NE(item, nullptr) << id;
    if (!item) return s;
    item->TakeBolt();
    runFor(e, 1.5f);
    addParts(cam, *o, s);
    item->DropBolt();
    runFor(e, 0.5f);
    return s;
}

// Every item of the chapter shows in the hand: in front of the near plane, centred on the
// screen, and large enough to make out (a tenth of the screen's height at least).
inline void expectEveryItemShowsInTheHand(Engine& e, std::initializer_list<const char*> items) {
    GameObject* camObj = e.scene().findById("player/camera");
    auto* cam = camObj ? camObj->getComponent<Camera>() : nullptr;
    ASSERT_NE(cam, nullptr);
    for (const char* id : items) {
        SCOPED_TRACE(id);
        const HeldOnScreen s = takeAndLook(e, id, *cam);
        ASSERT_GT(s.parts, 0);
        EXPECT_GT(s.nearest, cam->nearClip);
        const vec2 centre = (s.min + s.max) * 0.5f;
        EXPECT_TRUE(centre.x > 0 && centre.x < 1280 && centre.y > 0 && centre.y < 720)
            << "centre at " << centre.x << ", " << centre.y;
        EXPECT_GE(s.extent(), 72) << "the item is too small to make out in the hand";
    }
}

}  // namespace nw::testsupport
