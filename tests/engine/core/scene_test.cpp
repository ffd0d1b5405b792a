// Scene objects: activation, the life of components, destruction and look-ups.
#include <gtest/gtest.h>

#include "core_test_support.h"

namespace nw {
namespace {

using test::EngineTest;
using test::Plain;
using test::Recorder;
using test::trace;
using Calls = std::vector<std::string>;

using Activation = EngineTest;
using Destroy = EngineTest;
using Lookup = EngineTest;

// Effective activity combines an object's own flag with those of its ancestors. c reads inactive
// while b is off although its own flag stays set, so switching b or a never has to rewrite c's
// flag, and the old state comes back by itself.
TEST_F(Activation, AnObjectIsActiveOnlyWhenEveryAncestorIs) {
    GameObject& a = make("a");
    GameObject& b = make("b", &a.transform());
    GameObject& c = make("c", &b.transform());
    b.setActive(false);
    EXPECT_TRUE(a.activeInHierarchy());
    EXPECT_FALSE(b.activeInHierarchy());
    EXPECT_FALSE(c.activeInHierarchy());
    EXPECT_TRUE(c.activeSelf());
    a.setActive(false);
    b.setActive(true);
    EXPECT_FALSE(c.activeInHierarchy());  // a still holds it off
    a.setActive(true);
    EXPECT_TRUE(c.activeInHierarchy());
    // Reparenting under an inactive object deactivates; back out activates.
    GameObject& off = make("off");
    off.setActive(false);
    // No flag changes from here on; the new ancestor chain alone alters the result, so a change of
    // parent has to re-evaluate activity just as setActive does.
    c.transform().setParent(&off.transform());
    EXPECT_FALSE(c.activeInHierarchy());
    c.transform().setParent(nullptr);
    EXPECT_TRUE(c.activeInHierarchy());
}

TEST_F(Activation, EnableAndDisableFollowTheObjectAndTheComponent) {
    GameObject& parent = make("parent");
    // The parent is active, so both hooks run while the component is being attached, enable before
    // create.
    Recorder& r = recorder(make("child", &parent.transform()), "r");
    EXPECT_EQ(trace(), (Calls{"r:enable", "r:create"}));
    trace().clear();
    parent.setActive(false);
    parent.setActive(false);  // no change, no call
    r.setEnabled(false);      // while inactive: nothing to switch off
    // The object comes back but r is still disabled, so this records nothing. The single
    // "r:enable" expected below belongs to the first setEnabled(true); the second one changes
    // nothing.
    parent.setActive(true);
    r.setEnabled(true);
    r.setEnabled(true);
    EXPECT_EQ(trace(), (Calls{"r:disable", "r:enable"}));
    EXPECT_TRUE(r.isActiveAndEnabled());
}

// Loading brings the active components alive in two passes, both in file order: enable for each,
// then create for each. That is why late can name its peer early in its creation hook. dormant and
// kid leave no entry; kid's own flag is on, but its parent is inactive.
TEST_F(Activation, CreationHookRunsOnceWhenFirstActiveAfterTheSceneExists) {
    // "late" comes before "early" in the file and refers to it: when its creation hook runs
    // the referenced object and its fields already exist. "dormant" is inactive at load.
    loadOrFail(R"({"objects": [
        {"id": "late", "components": [{"type": "Recorder", "label": "late", "peer": "#early"}]},
        {"id": "early", "components": [{"type": "Recorder", "label": "early"}]},
        {"id": "dormant", "active": false,
         "components": [{"type": "Recorder", "label": "dormant"}]},
        {"id": "kid", "parent": "#dormant",
         "components": [{"type": "Recorder", "label": "kid"}]}
    ]})");
    // Every component comes alive before any creation hook runs.
    EXPECT_EQ(trace(),
              (Calls{"late:enable", "early:enable", "late:create peer=early", "early:create"}));
    trace().clear();
    GameObject* dormant = scene().findById("dormant");
    ASSERT_NE(dormant, nullptr);
    // This frame shows that an object inactive since loading gets no update either.
    frame();
    EXPECT_EQ(countOf("dormant:update"), 0);
    // The hooks run inside setActive, with no frame in between, and reach down to the child kid.
    dormant->setActive(true);
    EXPECT_EQ(countOf("dormant:create"), 1);
    EXPECT_EQ(countOf("kid:create"), 1);
    // Another round of off and on adds a second enable but no second create, hence 2 against 1
    // below.
    dormant->setActive(false);
    dormant->setActive(true);
    EXPECT_EQ(countOf("dormant:create"), 1);  // once only
    EXPECT_EQ(countOf("dormant:enable"), 2);
}

TEST(ActivationBeforeLoad, NothingComesAliveBeforeASceneIsLoaded) {
    // The trace lives outside the engine, so entries from an earlier test could still be in it.
    trace().clear();
    Engine e{EngineConfig{}};
    e.log().quiet = true;
    e.scene().createObject("early").addComponent<Recorder>("early");
    e.frame(1.0f / 60);
    EXPECT_TRUE(trace().empty());
}

TEST_F(Activation, DisabledComponentsAndInactiveObjectsGetNoPerFrameHooks) {
    Recorder& on = recorder(make("on"), "on");
    Recorder& off = recorder(make("off"), "off");
    GameObject& hidden = make("hidden");
    recorder(hidden, "hidden");
    off.setEnabled(false);
    hidden.setActive(false);
    // With steps of 0.02 s each frame also runs one fixed update, so two frames give two calls of
    // either kind.
    frames(2, 0.02f);
    EXPECT_EQ(countOf("on:update"), 2);
    EXPECT_EQ(countOf("on:fixed"), 2);
    EXPECT_EQ(countOf("off:update") + countOf("off:fixed"), 0);
    EXPECT_EQ(countOf("hidden:update") + countOf("hidden:fixed"), 0);
    (void)on;
}

TEST_F(Activation, OnlyComponentsThatOverrideTheHookAreListed) {
    // Counting from the present value keeps the test independent of what the scene already lists.
    const std::size_t before = scene().updateCount();
    make("a").addComponent<Plain>();
    EXPECT_EQ(scene().updateCount(), before);
    recorder(make("b"), "b");
    EXPECT_EQ(scene().updateCount(), before + 1);
    // The mask depends on the type alone, without an instance: no bits for a class that overrides
    // neither hook, both bits for Recorder.
    EXPECT_EQ(hooksOf<Plain>(), 0u);
    EXPECT_EQ(hooksOf<Recorder>(), kHookUpdate | kHookFixedUpdate);
}

TEST_F(Activation, ComponentAddedDuringAnUpdateStartsOnTheNextFrame) {
    Recorder& a = recorder(make("a"), "a");
    a.onUpdate = [&](Recorder& self) {
        self.onUpdate = nullptr;
        recorder(make("b"), "b");
    };
    // b is created in the middle of a's update. Its creation hook has run by the end of this
    // frame, but its first update waits for the next one.
    frame();
    EXPECT_EQ(countOf("b:create"), 1);
    EXPECT_EQ(countOf("b:update"), 0);
    frame();
    EXPECT_EQ(countOf("b:update"), 1);
}

// A destroy request is only noted at first: parent and child still get their update in the running
// frame, and then go together. keeper was a child for a moment before the request, so it shows
// that the children are those present when the destruction is carried out, not former ones.
TEST_F(Destroy, HappensAtTheEndOfTheFrameWithTheChildren) {
    GameObject& parent = make("parent");
    GameObject& child = make("child", &parent.transform());
    GameObject& keeper = make("keeper");
    recorder(parent, "p");
    recorder(child, "c");
    recorder(keeper, "k");
    trace().clear();
    keeper.transform().setParent(&parent.transform());
    keeper.transform().setParent(nullptr);
    scene().destroy(parent);
    EXPECT_FALSE(parent.destroyed());  // not yet
    EXPECT_NE(scene().findByName("child"), nullptr);
    // Steps of 0.005 s are short enough that no fixed update is recorded, which lets the last
    // check expect "k:update" alone. After this call the checks use look-ups and the trace,
    // because parent and child are gone from the scene.
    frame(0.005f);
    EXPECT_EQ(countOf("p:update"), 1);
    EXPECT_EQ(countOf("c:update"), 1);
    EXPECT_EQ(scene().findByName("parent"), nullptr);
    EXPECT_EQ(scene().findByName("child"), nullptr);
    EXPECT_NE(scene().findByName("keeper"), nullptr);
    EXPECT_EQ(countOf("p:disable"), 1);
    EXPECT_EQ(countOf("c:destroy"), 1);
    trace().clear();
    frame(0.005f);
    EXPECT_EQ(trace(), (Calls{"k:update"}));
}

// child is asked for directly, again through its parent, and once more by itself. The overlapping
// requests must come down to one run of the hooks for each object.
TEST_F(Destroy, TwiceOrWithItsParentStillDestroysOnce) {
    GameObject& parent = make("parent");
    GameObject& child = make("child", &parent.transform());
    recorder(parent, "p");
    recorder(child, "c");
    scene().destroy(child);
    scene().destroy(parent);
    scene().destroy(child);
    scene().destroy(parent);
    frame();
    EXPECT_EQ(countOf("p:destroy"), 1);
    EXPECT_EQ(countOf("c:destroy"), 1);
    EXPECT_EQ(countOf("c:disable"), 1);
}

TEST_F(Destroy, ADestroyHookMayDestroyMore) {
    // Asks for another destruction while one is being carried out. The request for b comes from
    // a's hook, and b has to go within the same frame call, which gives two "chain" entries; b's
    // own next is null and ends the chain.
    class Chain : public Component {
      public:
        GameObject* next = nullptr;
        void onDestroy() override {
            trace().push_back("chain");
            if (next) scene().destroy(*next);
        }
    };
    GameObject& a = make("a");
    GameObject& b = make("b");
    a.addComponent<Chain>().next = &b;
    b.addComponent<Chain>();
    scene().destroy(a);
    frame();
    EXPECT_EQ(scene().findByName("b"), nullptr);
    EXPECT_EQ(countOf("chain"), 2);
}

// An inactive match is a fallback: hidden is found while it is the only one, loses to the active
// shown although it was created first, and is found again once shown is destroyed. findAllWithTag
// counts both.
TEST_F(Lookup, ByTagPrefersAnActiveObject) {
    GameObject& hidden = make("hidden");
    hidden.setTag("Player");
    hidden.setActive(false);
    EXPECT_EQ(scene().findWithTag("Player"), &hidden);
    GameObject& shown = make("shown");
    shown.setTag("Player");
    EXPECT_EQ(scene().findWithTag("Player"), &shown);
    EXPECT_EQ(scene().findAllWithTag("Player").size(), 2u);
    EXPECT_EQ(scene().findWithTag("Nobody"), nullptr);
    EXPECT_TRUE(shown.compareTag("Player"));
    EXPECT_EQ(make("x").tag(), "Untagged");
    scene().destroy(shown);
    frame();
    EXPECT_EQ(scene().findWithTag("Player"), &hidden);
}

TEST_F(Lookup, ComponentByType) {
    // A type of its own with nothing added. Look-ups by Recorder must accept it as well, so
    // getComponents finds two, while getComponent returns the one added first.
    class Derived : public Recorder {};
    GameObject& o = make("o");
    o.addComponent<Plain>();
    Recorder& first = recorder(o, "first");
    Derived& second = o.addComponent<Derived>();
    EXPECT_EQ(o.getComponent<Recorder>(), &first);
    EXPECT_EQ(o.getComponent<Derived>(), &second);
    EXPECT_EQ(o.getComponents<Recorder>().size(), 2u);
    EXPECT_EQ(make("empty").getComponent<Plain>(), nullptr);
    // The inner make runs first because its transform is the parent argument, so the chain is o,
    // then mid, then kid.
    GameObject& kid = make("kid", &make("mid", &o.transform()).transform());
    Plain& deep = kid.addComponent<Plain>();
    // children()[0] is mid, which has no Plain itself, so the search has to go one level further
    // down.
    EXPECT_EQ(o.transform().children()[0]->gameObject().getComponentInChildren<Plain>(), &deep);
    EXPECT_EQ(scene().findComponent<Derived>(), &second);
}

}  // namespace
}  // namespace nw
