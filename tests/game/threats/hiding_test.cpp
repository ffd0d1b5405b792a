// The hiding places of both chapters hide: a crouched player keeping still in one is not
// seen by the monster from anywhere around it within its sight, while the same look from
// the same distance finds a player on the open road. A crouched player's origin sinks below
// the ground (the capsule keeps its centre), so the monster's look at it meets the ground
// first wherever it crouches; the cover itself must also cut every line from the monster
// to a body low in the hiding place, so that it hides on its own.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/nav/navigation.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/colliders.h"
#include "engine/physics/physics.h"
#include "game/player/SitScript.h"
#include "game/threats/Ai_Sirenna.h"
#include "tests/support/chapter_engine.h"

namespace nw {
namespace {

using namespace testsupport;

constexpr float kHideDt = 0.02f;

struct HidingChapter {
    std::unique_ptr<Engine> e;
    GameObject* player = nullptr;
    Ai_Sirenna* monster = nullptr;

    explicit HidingChapter(const std::string& scene) : e(loadChapter(scene, /*peaceful=*/false)) {
        pastTheOpening(*e, kHideDt);
        runFor(*e, 0.5f, kHideDt);  // the monster comes when control passes
        player = e->scene().findWithTag("Player");
        for (const auto& o : e->scene().objects())
            if (auto* m = o->getComponent<Ai_Sirenna>()) monster = m;
    }

    void placePlayer(vec3 p) {
        player->transform().setPosition(p);
        runFor(*e, 0.3f, kHideDt);
    }

    // The monster stands at `from` (its root a metre over the ground, as it walks), turned
    // to the player, and takes one look: whether it starts a hunt.
    bool seesFrom(vec3 from) {
        if (monster->nav) monster->nav->setEnabled(false);
        monster->RangeDist = 20;
        monster->Road = 4;
        monster->second = 0;
        const vec3 p = player->transform().position();
        monster->transform().setPosition(vec3(from.x, 1, from.z));
        monster->transform().lookAt(vec3(p.x, 1, p.z));
        e->input().beginFrame();
        e->frame(kHideDt);
        return monster->Road == 0;
    }

    // Whether a line from the monster's root at `from` reaches a body 0.3 m over the ground
    // at `at` without meeting anything first.
    bool openLine(vec3 from, vec3 at) {
        const vec3 a(from.x, 1, from.z), b(at.x, 0.3f, at.z);
        const float len = glm::distance(a, b);
        RaycastHit hit;
        return !physicsOf(*e)->raycast(a, (b - a) / len, len, hit) || hit.gameObject == player ||
               hit.distance > len - 0.3f;
    }
};

vec3 hidingMiddle(GameObject& o) {
    vec3 c = o.transform().position();
    if (const auto* box = o.getComponent<BoxCollider>())
        c += o.transform().rotation() * box->center;
    return vec3(c.x, 0, c.z);
}

TEST(HidingPlaces, ACrouchedPlayerInsideIsNotSeenFromAnyDirection) {
    for (const char* scene : {"test 2", "test 3"}) {
        SCOPED_TRACE(scene);
        HidingChapter ch(scene);
        ASSERT_NE(ch.monster, nullptr);
        ASSERT_NE(ch.player, nullptr);

        // On the open road the same look finds the player, so the looks below mean something.
        ch.placePlayer(vec3(0, 0.05f, -20));
        EXPECT_TRUE(ch.seesFrom(vec3(0, 0, -6)));
        EXPECT_TRUE(ch.openLine(vec3(0, 0, -6), vec3(0, 0, -20)));

        tapKey(*ch.e, "c", kHideDt);
        int places = 0;
        for (const auto& o : ch.e->scene().objects()) {
            if (!o->getComponent<bunker>()) continue;
            ++places;
            const vec3 mid = hidingMiddle(*o);
            // Where a player keeps still: the middle, and a little off it to each side. Each
            // place reports how many of its looks see in, and the first of them.
            int open = 0, seen = 0;
            std::string first;
            for (const vec3 off : {vec3(0), vec3(0.8f, 0, 0), vec3(-0.8f, 0, 0), vec3(0, 0, 0.8f),
                                   vec3(0, 0, -0.8f)}) {
                ch.placePlayer(mid + off + vec3(0, 0.05f, 0));
                ASSERT_TRUE(ch.player->getComponent<SitScript>()->bunker) << o->name();
                for (float r : {11.0f, 16.0f, 19.5f})
                    for (int k = 0; k < 24; ++k) {
                        const float a = static_cast<float>(k) * 6.2831853f / 24;
                        const vec3 from = mid + off + vec3(std::cos(a), 0, std::sin(a)) * r;
                        const bool line = ch.openLine(from, mid + off), look = ch.seesFrom(from);
                        open += line;
                        seen += look;
                        if ((line || look) && first.empty())
                            first =
                                "from " + std::to_string(from.x) + ", " + std::to_string(from.z);
                    }
            }
            EXPECT_EQ(open, 0) << o->name() << ": open lines, first " << first;
            EXPECT_EQ(seen, 0) << o->name() << ": seen, first " << first;
        }
        EXPECT_GE(places, 4);
    }
}

// The way in works for a real body: a crouched player walked from in front of each hiding
// place along the navigation mesh's path, pushed by the controller as the game moves it,
// ends up in its middle.
TEST(HidingPlaces, ACrouchedPlayerWalksIntoEachOne) {
    for (const char* scene : {"test 2", "test 3"}) {
        SCOPED_TRACE(scene);
        HidingChapter ch(scene);
        NavigationSystem* nav = navigationOf(*ch.e);
        ASSERT_NE(nav, nullptr);
        auto* body = ch.player->getComponent<CharacterController>();
        ASSERT_NE(body, nullptr);
        for (const auto& o : ch.e->scene().objects()) {
            if (!o->getComponent<bunker>()) continue;
            const vec3 mid = hidingMiddle(*o);
            vec3 from;
            ASSERT_TRUE(
                nav->nearestPoint(mid + o->transform().rotation() * vec3(8, 0, -2.5f), from));
            std::vector<vec3> corners;
            ASSERT_TRUE(nav->findPath(from, mid, corners)) << o->name();
            ch.placePlayer(from + vec3(0, 0.05f, 0));
            auto* sit = ch.player->getComponent<SitScript>();
            if (!sit->sitdown) tapKey(*ch.e, "c", kHideDt);
            // Corner by corner as the walkthrough goes: on to the next one from 0.6 m before,
            // and a step aside when held against an edge.
            std::size_t next = 0;
            int aside = 0;
            float side = 1;
            vec3 last = ch.player->transform().position();
            for (int i = 0; i < 1500; ++i) {
                const vec3 p = ch.player->transform().position();
                auto away = [&](std::size_t k) {
                    return glm::distance(vec2(p.x, p.z), vec2(corners[k].x, corners[k].z));
                };
                while (next + 1 < corners.size() && away(next) < 0.6f) ++next;
                if (next + 1 == corners.size() && away(next) < 0.2f) break;
                if (aside == 0 && glm::distance(vec2(p.x, p.z), vec2(last.x, last.z)) < 0.002f) {
                    aside = 10;
                    side = -side;
                }
                last = p;
                vec3 to = glm::normalize(vec3(corners[next].x - p.x, 0, corners[next].z - p.z));
                if (aside > 0 && aside--)
                    to = glm::normalize(vec3(to.z, 0, -to.x) * side - to * 0.3f);
                body->move(to * std::min(away(next), 2.0f * kHideDt));
                ch.e->input().beginFrame();
                ch.e->frame(kHideDt);
            }
            const vec3 p = ch.player->transform().position();
            EXPECT_LT(glm::distance(vec2(p.x, p.z), vec2(mid.x, mid.z)), 0.5f)
                << o->name() << ": stuck at " << p.x << ", " << p.z;
            EXPECT_TRUE(sit->bunker) << o->name();
        }
    }
}

}  // namespace
}  // namespace nw
