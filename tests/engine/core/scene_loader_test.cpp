// Scene files: what loads, what fails and with which message, prefabs, references, handlers.
#include <gtest/gtest.h>

#include "core_test_support.h"

namespace nw {
namespace {

using test::EngineTest;
using test::Needy;
using test::Plain;
using test::Recorder;
using test::trace;

// A component with click handlers bound in the scene file.
class Handlers : public Component {
  public:
    // Filled from text such as "#a:Recorder.Ping", which names an object, a component on it and
    // one of that component's operations. A name that cannot be matched fails the whole load.
    Handler click;
    // A null in the scene's list still takes a slot, left unbound, so indexes here match positions
    // in the file.
    std::vector<Handler> more;
    // The names given here are the keys a scene file may use. A key outside the table fails the
    // load as "no such field".
    static void describe(FieldTable<Handlers>& t) {
        t.field("click", &Handlers::click);
        t.field("more", &Handlers::more);
    }
};

// Recorder's twin: the same field names and operation, another class.
class Echo : public Component {
  public:
    std::string label;
    float speed = 0;
    GameObject* target = nullptr;
    // Left out of the field table, so a scene cannot set it and only Ping changes it. That lets a
    // test read it as a plain call count.
    int pings = 0;
    // Recorder's "count" and "peer" have no entry here. A prefab component that sets "count"
    // therefore cannot be swapped to Echo, which the bad override cases rely on.
    static void describe(FieldTable<Echo>& t) {
        t.field("label", &Echo::label);
        t.field("speed", &Echo::speed);
        t.field("target", &Echo::target);
        // Registered under the same name as Recorder's operation, so a handler written for
        // Recorder.Ping can still bind after the component has been swapped.
        t.operation("Ping", &Echo::Ping);
    }
    void Ping() { ++pings; }
};

// Adds Handlers to the registry before a test loads anything, since a component type the registry
// does not know fails the load.
class SceneLoader : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine_.registry().add<Handlers>("Handlers");
    }
};

// One scene that must not load. The description becomes part of the test's name, so it must stay
// unique once its punctuation is replaced.
struct BrokenCase {
    const char* what;
    const char* text;
    std::vector<std::string> mentions;  // every one must be in the message
};

class BrokenScene : public SceneLoader, public ::testing::WithParamInterface<BrokenCase> {};

// Runs once for each case below. Besides the message, it checks that the engine keeps the same
// text for later reading and that no object created before the fault survives.
TEST_P(BrokenScene, FailsNamingFileObjectComponentAndField) {
    const BrokenCase& c = GetParam();
    std::string err;
    EXPECT_FALSE(engine_.loadSceneFromJson("broken", c.text, "broken.json", err));
    // Fragments are looked for anywhere in the message and in no fixed order, so rewording around
    // them does not break the test. The full message is printed when one is absent.
    for (const auto& m : c.mentions) EXPECT_NE(err.find(m), std::string::npos) << err;
    EXPECT_EQ(engine_.sceneLoadError(), err);
    EXPECT_TRUE(scene().objects().empty());  // an empty scene, not half of the broken one
}

// Each scene carries a single fault, so the fragments can only come from the check being tested.
// Where a fault lies inside a component, the fragments pin down the field and often the object and
// component as well.
INSTANTIATE_TEST_SUITE_P(
    SceneLoader, BrokenScene,
    ::testing::Values(
        BrokenCase{"not JSON", R"({"objects": [)", {"broken.json", "not valid JSON"}},
        BrokenCase{"no objects", R"({"things": []})", {"broken.json", "\"things\""}},
        BrokenCase{"unknown type",
                   R"({"objects": [{"id": "a", "components": [{"type": "Nope"}]}]})",
                   {"broken.json", "object \"a\"", "component \"Nope\"", "unknown component type"}},
        BrokenCase{"unknown field",
                   R"({"objects": [{"id": "a", "components": [{"type": "Recorder", "sped": 1}]}]})",
                   {"object \"a\"", "component \"Recorder\"", "field \"sped\"", "no such field"}},
        BrokenCase{
            "wrong value type",
            R"({"objects": [{"id": "a", "components": [{"type": "Recorder", "speed": "fast"}]}]})",
            {"object \"a\"", "component \"Recorder\"", "field \"speed\"", "expected a number"}},
        BrokenCase{
            "float for an int",
            R"({"objects": [{"id": "a", "components": [{"type": "Recorder", "count": 1.5}]}]})",
            {"field \"count\"", "whole number"}},
        BrokenCase{
            "reference that does not resolve",
            R"({"objects": [{"id": "a", "components": [{"type": "Recorder", "target": "#ghost"}]}]})",
            {"object \"a\"", "component \"Recorder\"", "field \"target\"", "#ghost",
             "does not resolve"}},
        BrokenCase{"component reference to the wrong component",
                   R"({"objects": [{"id": "a", "components": [{"type": "Recorder", "peer": "#b"}]},
                                  {"id": "b", "components": [{"type": "Plain"}]}]})",
                   {"field \"peer\"", "object \"b\" has no"}},
        BrokenCase{"required reference left empty",
                   R"({"objects": [{"id": "a", "components": [{"type": "Needy"}]}]})",
                   {"object \"a\"", "component \"Needy\"", "field \"must\"", "required"}},
        BrokenCase{"required reference set to null",
                   R"({"objects": [{"id": "a", "components": [{"type": "Needy", "must": null}]}]})",
                   {"field \"must\"", "required"}},
        BrokenCase{"duplicate id",
                   R"({"objects": [{"id": "a"}, {"id": "a"}]})",
                   {"object \"a\"", "used twice"}},
        BrokenCase{"parent that does not resolve",
                   R"({"objects": [{"id": "a", "parent": "#nowhere"}]})",
                   {"object \"a\"", "field \"parent\"", "does not resolve"}},
        BrokenCase{"parent cycle",
                   R"({"objects": [{"id": "a", "parent": "#b"}, {"id": "b", "parent": "#a"}]})",
                   {"field \"parent\"", "own ancestor"}},
        BrokenCase{"own parent",
                   R"({"objects": [{"id": "a", "parent": "#a"}]})",
                   {"field \"parent\"", "own ancestor"}},
        BrokenCase{"missing id", R"({"objects": [{"name": "x"}]})", {"needs a string \"id\""}},
        BrokenCase{"unknown object key",
                   R"({"objects": [{"id": "a", "positon": [0, 0, 0]}]})",
                   {"object \"a\"", "positon"}},
        BrokenCase{"bad position",
                   R"({"objects": [{"id": "a", "position": [0, 0]}]})",
                   {"object \"a\"", "field \"position\"", "3 numbers"}},
        BrokenCase{"handler naming a missing operation",
                   R"({"objects": [{"id": "a", "components": [{"type": "Recorder"}]},
                                  {"id": "b", "components": [{"type": "Handlers", "click": "#a:Recorder.Pong"}]}]})",
                   {"object \"b\"", "field \"click\"", "Pong"}},
        BrokenCase{"missing prefab",
                   R"({"objects": [{"id": "p", "prefab": "nothing"}]})",
                   {"object \"p\"", "prefab \"nothing\" not found"}}),
    [](const auto& info) {
        std::string n;
        // Test names may hold only letters, digits and underscores, so "float for an int" becomes
        // "float_for_an_int". The cast matters because isalnum is undefined for negative char
        // values.
        for (char ch : std::string(info.param.what))
            n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return n;
    });

TEST_F(SceneLoader, FillsFieldsTransformsAndReferences) {
    // The door sits under a moved, turned and scaled parent and carries three components of one
    // type. One load thus covers world transforms and references that choose between equal
    // components.
    loadOrFail(R"({
      "settings": {"fog": 0.5},
      "objects": [
        {"id": "house", "name": "House", "tag": "Building", "position": [1, 2, 3],
         "rotation": [0, 90, 0], "scale": [2, 2, 2]},
        {"id": "door", "parent": "#house", "position": [0, 0, 1],
         "components": [
           {"type": "Recorder", "label": "first", "speed": 2.5, "count": 3, "target": "#house"},
           {"type": "Recorder", "label": "second", "peer": "#door:Recorder"},
           {"type": "Recorder", "label": "third", "peer": "#door:Recorder[1]"}
         ]}
      ]})");
    GameObject* house = scene().findById("house");
    GameObject* door = scene().findById("door");
    // Stops the test here if either lookup failed, since the lines below dereference both
    // pointers.
    ASSERT_TRUE(house && door);
    EXPECT_EQ(house->name(), "House");
    EXPECT_EQ(door->name(), "door");  // the id when no name is written
    EXPECT_EQ(house->tag(), "Building");
    EXPECT_EQ(door->transform().parent(), &house->transform());
    // The world position, worked out through the parent: (0, 0, 1) scaled by 2 is (0, 0, 2),
    // turned 90 degrees about y it is (2, 0, 0), and moved by (1, 2, 3) it is (3, 2, 3).
    const vec3 p = door->transform().position();
    EXPECT_NEAR(p.x, 3, 1e-4);  // one ahead of a house turned to +x, scaled 2
    EXPECT_NEAR(p.y, 2, 1e-4);
    EXPECT_NEAR(p.z, 3, 1e-4);
    auto recs = door->getComponents<Recorder>();
    // Also guards the indexing below. The components are expected in the order the file lists
    // them.
    ASSERT_EQ(recs.size(), 3u);
    EXPECT_EQ(recs[0]->speed, 2.5f);
    EXPECT_EQ(recs[0]->count, 3);
    EXPECT_EQ(recs[0]->target, house);
    // Without an index, "#door:Recorder" means the first Recorder on the object. The index in
    // "[1]" counts from zero, so the third component points at the second. Both refer to the
    // object that holds them, which is allowed.
    EXPECT_EQ(recs[1]->peer, recs[0]);
    EXPECT_EQ(recs[2]->peer, recs[1]);
    // Compares pointers: the component must refer to the registry's own entry, not to an equal
    // copy.
    EXPECT_EQ(recs[0]->type(), engine_.registry().find("Recorder"));
    EXPECT_EQ(scene().settings()["fog"], 0.5);
}

// Covers three ways to write a handler: with a component, with an operation alone, and with an
// indexed component. In "#a.Ping" the search has to pass over Plain, which comes first on the
// object, to reach the Recorder.
TEST_F(SceneLoader, BindsHandlersToOperations) {
    loadOrFail(R"({"objects": [
        {"id": "a", "components": [{"type": "Plain"}, {"type": "Recorder", "label": "a"},
                                   {"type": "Recorder", "label": "a2"}]},
        {"id": "ui", "components": [{"type": "Handlers", "click": "#a:Recorder.Ping",
                                     "more": ["#a.Ping", "#a:Recorder[1].Ping", null]}]}
    ]})");
    auto* h = scene().findById("ui")->getComponent<Handlers>();
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(h->click.bound());
    ASSERT_EQ(h->more.size(), 3u);
    // Drops whatever the load itself recorded, so the comparison below sees only the pings.
    trace().clear();
    h->click();
    h->more[0]();
    h->more[1]();
    h->more[2]();  // unbound: does nothing
    // The labels tell the two Recorders apart: both unindexed forms reach the first, "a", and only
    // "[1]" reaches "a2".
    EXPECT_EQ(trace(), (std::vector<std::string>{"a:ping", "a:ping", "a2:ping"}));
    // The text from the scene file is kept next to the bound target.
    EXPECT_EQ(h->click.text, "#a:Recorder.Ping");
}

// Two kinds of settings are involved. Those written in a scene go away with it, while those held
// by the engine outlive the load.
TEST_F(SceneLoader, ReplacesEverythingButTheStoredSettings) {
    loadOrFail(R"({"settings": {"a": 1}, "objects": [{"id": "old",
        "components": [{"type": "Recorder", "label": "old"}]}]})",
               "first");
    engine_.settings().setInt("kept", 7);
    // Cleared between the two loads, so the trace holds only how the old scene was taken down.
    trace().clear();
    loadOrFail(R"({"objects": [{"id": "new"}]})", "second");
    // A component is disabled before it is destroyed, and each happens exactly once.
    EXPECT_EQ(trace(), (std::vector<std::string>{"old:disable", "old:destroy"}));
    EXPECT_EQ(scene().findById("old"), nullptr);
    EXPECT_NE(scene().findById("new"), nullptr);
    EXPECT_EQ(scene().name(), "second");
    EXPECT_FALSE(scene().settings().contains("a"));
    EXPECT_EQ(engine_.settings().getInt("kept"), 7);
    // Asks for at least two entries, not exactly two, and then looks only at the newest. Entries
    // from before this test would do no harm.
    ASSERT_GE(engine_.sceneHistory().size(), 2u);
    EXPECT_EQ(engine_.sceneHistory().back().name, "second");
}

TEST_F(SceneLoader, AFailedLoadLeavesARunningEmptyScene) {
    std::string err;
    // An object that is opened and never closed, so the failure comes from parsing, before any
    // scene content is read.
    ASSERT_FALSE(engine_.loadSceneFromJson("bad", "{", "bad.json", err));
    EXPECT_TRUE(scene().running());
    // The game shows the message in that scene; what it adds there comes alive.
    recorder(make("message"), "m");
    // One frame must give exactly one update. None would mean the empty scene is not stepping its
    // objects, and two would mean the object was added twice.
    frame();
    EXPECT_EQ(countOf("m:update"), 1);
}

// Prefabs from a content folder of the test's own.
class Prefabs : public EngineTest {
  protected:
    // Static because the constructor calls it while building the argument for the base class,
    // before this object's own members exist.
    static EngineConfig config(const test::TempDir& d) {
        EngineConfig c;
        c.contentDir = d.path();
        return c;
    }
    Prefabs() : EngineTest(config(dir_)) {}
    // Must be static. The base constructor needs the folder's path, and an ordinary member would
    // only be constructed after the base. All tests of this fixture share the folder, so each
    // extra prefab they write has its own name.
    static inline test::TempDir dir_;

    // Component types and prefab files are put in place before each test, so a file of the same
    // name changed by an earlier test is written afresh.
    void SetUp() override {
        EngineTest::SetUp();
        engine_.registry().add<Handlers>("Handlers");
        engine_.registry().add<Echo>("Echo");
        // A body with a camera child; references inside the prefab name its own objects,
        // the root by its prefab id too.
        dir_.write("prefabs/player.json", R"({"objects": [
            {"id": "body", "tag": "Player", "position": [0, 1, 0],
             "components": [{"type": "Recorder", "label": "body", "target": "#camera"}]},
            {"id": "camera", "parent": "#body", "tag": "MainCamera",
             "components": [{"type": "Recorder", "label": "cam", "target": "#body", "speed": 1},
                            {"type": "Handlers", "click": "#body:Recorder.Ping"}]}
        ]})");
        // A prefab must have a single root, because the instance's id, parent and position are
        // applied to it. This one has two and is there to be refused.
        dir_.write("prefabs/two_roots.json", R"({"objects": [{"id": "a"}, {"id": "b"}]})");
    }
};

// Both the scene and the prefab have an object called "camera", so every "#camera" below shows
// which of the two places a reference is looked up in.
TEST_F(Prefabs, InstancesTakeTheirIdsOverridesAndOwnReferences) {
    loadOrFail(R"({"objects": [
        {"id": "camera", "components": [{"type": "Recorder", "label": "scene camera"}]},
        {"id": "spawn", "position": [5, 0, 0]},
        {"id": "p1", "prefab": "player", "parent": "#spawn", "position": [1, 0, 0],
         "overrides": {"camera": {"Recorder": {"speed": 9, "label": "p1 cam"}}}},
        {"id": "p2", "prefab": "player", "name": "Second",
         "overrides": {"": {"Recorder": {"target": "#camera"}}}},
        {"id": "watcher", "components": [{"type": "Recorder", "target": "#p1/camera",
                                          "peer": "#p2:Recorder"}]}
    ]})");
    GameObject* p1 = scene().findById("p1");
    // The prefab's root takes the instance's id, and its other objects take that id, a slash and
    // their own. Two instances of one prefab therefore do not clash.
    GameObject* cam1 = scene().findById("p1/camera");
    GameObject* p2 = scene().findById("p2");
    GameObject* sceneCam = scene().findById("camera");
    ASSERT_TRUE(p1 && cam1 && p2 && sceneCam);
    // The instance's own keys win over the prefab root's.
    EXPECT_EQ(p1->transform().parent(), &scene().findById("spawn")->transform());
    // The parent's 5 plus the instance's own 1. The y of 0 shows that the instance's position
    // replaces the prefab root's (0, 1, 0) as a whole and is not added to it.
    EXPECT_NEAR(p1->transform().position().x, 6, 1e-5);
    EXPECT_NEAR(p1->transform().position().y, 0, 1e-5);
    EXPECT_NEAR(p2->transform().position().y, 1, 1e-5);  // the prefab root's position
    EXPECT_EQ(p2->name(), "Second");
    EXPECT_EQ(p1->tag(), "Player");
    EXPECT_EQ(cam1->transform().parent(), &p1->transform());
    // Inside the prefab, "#camera" and "#body" are the instance's own objects.
    auto* bodyRec = p1->getComponent<Recorder>();
    auto* camRec = cam1->getComponent<Recorder>();
    // The body names the camera although the camera is listed after it, so references can only be
    // resolved once every object of the prefab exists.
    EXPECT_EQ(bodyRec->target, cam1);
    EXPECT_EQ(camRec->target, p1);
    EXPECT_EQ(camRec->speed, 9);
    EXPECT_EQ(camRec->label, "p1 cam");
    // The second instance still has the prefab's speed of 1. The override given to p1 must not
    // alter the prefab's contents for others.
    EXPECT_EQ(scene().findById("p2/camera")->getComponent<Recorder>()->speed, 1);
    // Handlers inside a prefab follow the same rule as references: "#body" is the root of this
    // instance, whose scene id is "p1".
    EXPECT_EQ(cam1->getComponent<Handlers>()->click.target, bodyRec);
    // Overrides are read in the scene: "#camera" there is the scene's camera.
    EXPECT_EQ(p2->getComponent<Recorder>()->target, sceneCam);
    auto* watcher = scene().findById("watcher")->getComponent<Recorder>();
    // From the scene, an object inside an instance is reached by its full id, "#p1/camera".
    EXPECT_EQ(watcher->target, cam1);
    EXPECT_EQ(watcher->peer, p2->getComponent<Recorder>());
}

TEST_F(Prefabs, BadInstancesFailWithTheObjectNamed) {
    // Each scene is paired with a fragment its message must hold. In the last one the scene writes
    // "p/camera" itself, the same id the instance gives its inner camera, so the two collide.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"objects": [{"id": "p", "prefab": "player", "overrides": {"camra": {"Recorder": {}}}}]})",
         "camra"},
        {R"({"objects": [{"id": "p", "prefab": "player", "overrides": {"camera": {"Plain": {"value": 1}}}}]})",
         "Plain"},
        {R"({"objects": [{"id": "p", "prefab": "player", "overrides": {"camera": {"Recorder": {"nope": 1}}}}]})",
         "field \"nope\""},
        {R"({"objects": [{"id": "p", "prefab": "two_roots"}]})", "root"},
        {R"({"objects": [{"id": "p", "prefab": "player"}, {"id": "p/camera"}]})", "used twice"},
    };
    for (auto [text, mention] : cases) {
        std::string err;
        EXPECT_FALSE(engine_.loadSceneFromJson("x", text, "x.json", err)) << text;
        // The closing quote is left out on purpose, so that both "p" and an inner object such as
        // "p/camera" match.
        EXPECT_NE(err.find("object \"p"), std::string::npos) << err;
        EXPECT_NE(err.find(mention), std::string::npos) << err;
        // Blamed on the scene, where the instance is written, not on the prefab.
        EXPECT_EQ(err.rfind("x.json:", 0), 0u) << err;
    }
}

// Faults in the text itself, and numbers no game value can take, are named where they are
// written, and the message is logged once.
TEST_F(Prefabs, FaultsInTheTextAndNumbersOutOfRangeAreNamedWhereTheyAre) {
    // The fault sits after a line break, so the reported line has to be counted within the
    // prefab's text and not within the scene that uses it.
    dir_.write("prefabs/typo.json", "{\"objects\": [\n  {\"id\": \"a\",, }\n]}");
    std::string deep;
    // Builds a value 100000 objects deep. The loader has to stop at its limit of 64 with a
    // message; code that recursed once per level could run out of stack on such input.
    for (int i = 0; i < 100000; ++i) deep += "{\"a\": ";
    deep += "1" + std::string(100000, '}');
    // The numbers fail for different reasons. 1e999 is too large even for a double, and
    // 99999999999 is above the 2147483647 of a 32-bit int. 9.2e18 and -1e30 would both fit a
    // float, so refusing them is a limit the loader sets itself.
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"{\"objects\": [\n{\"id\": \"a\", \"components\": [{\"type\": \"Recorder\", \"speed\": "
         "1e999}]}]}",
         {"s.json (line 2, column", "object \"a\"", "component \"Recorder\"", "field \"speed\"",
          "1e999"}},
        {"{\"settings\": " + deep + ", \"objects\": []}", {"s.json", "nests deeper than 64"}},
        {"{\"objects\": [{\"id\": \"t\", \"prefab\": \"typo\"}]}",
         {"s.json: object \"t\"", "typo.json (line 2, column 15)", "syntax error"}},
        {R"({"objects": [{"id": "a", "components": [{"type": "Recorder", "speed": 9.2e18}]}]})",
         {"object \"a\"", "field \"speed\"", "out of range"}},
        {R"({"objects": [{"id": "a", "components": [{"type": "Recorder", "count": 99999999999}]}]})",
         {"field \"count\"", "99999999999"}},
        {R"({"objects": [{"id": "a", "position": [0, 1e6, 0]}]})",
         {"field \"position\"", "out of range"}},
        {R"({"objects": [{"id": "a", "scale": [2147483648, 1, 1]}]})",
         {"field \"scale\"", "out of range"}},
        {R"({"objects": [{"id": "p", "prefab": "player", "overrides": {"camera": {"Recorder": {"speed": -1e30}}}}]})",
         {"s.json: object \"p/camera\"", "field \"speed\"", "out of range"}},
    };
    for (const auto& [text, mentions] : cases) {
        // A fresh log for each case, so that the count at the end belongs to this load alone.
        engine_.log() = Log{};
        // Set after the assignment above, which replaces the whole log and this flag with it.
        engine_.log().quiet = true;
        std::string err;
        // Only the start of the text is printed on failure, because the deeply nested case is
        // about 700000 characters long.
        EXPECT_FALSE(engine_.loadSceneFromJson("x", text, "s.json", err)) << text.substr(0, 80);
        for (const auto& m : mentions) EXPECT_NE(err.find(m), std::string::npos) << err;
        // Exactly one: the fault must not be reported again by each level it passes through on its
        // way up.
        EXPECT_EQ(engine_.log().warnings().size(), 1u) << err;
    }
}

TEST_F(Prefabs, OverridesSetInnerActiveFlagsAndSwapComponentTypes) {
    dir_.write("prefabs/screen.json", R"({"objects": [
        {"id": "panel"},
        {"id": "rules", "parent": "#panel", "active": false},
        {"id": "hud", "parent": "#panel"}
    ]})");
    // "shown" flips both inner flags, "plain" leaves them as the prefab has them, and "off" sets
    // the root's flag in two places that disagree. "twin" swaps one component's type and disables
    // another.
    loadOrFail(R"({"objects": [
        {"id": "shown", "prefab": "screen", "overrides": {"rules": {"active": true}, "hud": {"active": false}}},
        {"id": "plain", "prefab": "screen"},
        {"id": "off", "prefab": "screen", "active": true, "overrides": {"": {"active": false}}},
        {"id": "twin", "prefab": "player",
         "overrides": {"camera": {"replace": {"Recorder": "Echo"}, "Echo": {"speed": 4},
                                  "Handlers": {"enabled": false}}}}
    ]})");
    EXPECT_TRUE(scene().findById("shown/rules")->activeSelf());
    EXPECT_FALSE(scene().findById("shown/hud")->activeSelf());
    EXPECT_FALSE(scene().findById("plain/rules")->activeSelf());  // the prefab's own flag
    EXPECT_TRUE(scene().findById("off")->activeSelf());  // the instance's key wins for the root

    GameObject* body = scene().findById("twin");
    GameObject* cam = scene().findById("twin/camera");
    // The swap takes the Recorder away; the Echo stands in its place and not beside it.
    EXPECT_EQ(cam->getComponent<Recorder>(), nullptr);
    // The prefab gives this component a label, a target and a speed of 1, and Echo has all three
    // fields. The override then raises the speed to 4.
    auto* echo = cam->getComponent<Echo>();
    ASSERT_NE(echo, nullptr);
    EXPECT_EQ(echo->label, "cam");  // the prefab's fields, read into the new type
    EXPECT_EQ(echo->target, body);
    EXPECT_EQ(echo->speed, 4);  // then the override, named by the new type
    EXPECT_FALSE(cam->getComponent<Handlers>()->enabled());
    // The body's own Recorder is untouched; an inner reference to the swapped one follows it.
    ASSERT_NE(body->getComponent<Recorder>(), nullptr);
    dir_.write("prefabs/pinger.json", R"({"objects": [
        {"id": "root", "components": [{"type": "Recorder", "label": "x"}]},
        {"id": "button", "parent": "#root", "components": [{"type": "Handlers", "click": "#root:Recorder.Ping"}]}
    ]})");
    // This load replaces the scene above, so body, cam and echo must not be used from here on.
    loadOrFail(
        R"({"objects": [{"id": "p", "prefab": "pinger", "overrides": {"": {"replace": {"Recorder": "Echo"}}}}]})");
    // The handler's text still says Recorder, but after the swap the root holds an Echo. Binding
    // has to follow the replaced component and find Ping there.
    Handlers* h = scene().findById("p/button")->getComponent<Handlers>();
    h->click();
    EXPECT_EQ(scene().findById("p")->getComponent<Echo>()->pings, 1);
}

TEST_F(Prefabs, BadInnerOverridesNameTheSceneFileObjectAndField) {
    // Sets "count", a field that Recorder has and Echo lacks, so the swap below has a value it
    // cannot place.
    dir_.write("prefabs/speedy.json", R"({"objects": [
        {"id": "root", "components": [{"type": "Recorder", "count": 2}]}
    ]})");
    // Flags are strict: 0 is refused and not read as false. "replace" has to be an object that
    // maps old type names to new ones, so a list is refused too.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"objects": [{"id": "p", "prefab": "player", "overrides": {"camra": {"active": false}}}]})",
         "no object \"camra\""},
        {R"({"objects": [{"id": "p", "prefab": "player", "overrides": {"camera": {"active": 0}}}]})",
         "field \"active\": must be true or false"},
        {R"({"objects": [{"id": "p", "prefab": "player", "overrides": {"camera": {"replace": {"Plain": "Echo"}}}}]})",
         "no component \"Plain\" to replace"},
        {R"({"objects": [{"id": "p", "prefab": "player", "overrides": {"camera": {"replace": {"Recorder": "Ecco"}}}}]})",
         "unknown component type \"Ecco\""},
        {R"({"objects": [{"id": "p", "prefab": "player", "overrides": {"camera": {"replace": ["Echo"]}}}]})",
         "field \"replace\""},
        // After a swap the old type is gone: its overrides have nothing to land on.
        {R"({"objects": [{"id": "p", "prefab": "player", "overrides": {"camera": {"replace": {"Recorder": "Echo"}, "Recorder": {"speed": 1}}}}]})",
         "component \"Recorder\""},
        // A prefab field the new type lacks.
        {R"({"objects": [{"id": "p", "prefab": "speedy", "overrides": {"": {"replace": {"Recorder": "Echo"}}}}]})",
         "field \"count\""},
    };
    for (auto [text, mention] : cases) {
        std::string err;
        EXPECT_FALSE(engine_.loadSceneFromJson("x", text, "scene.json", err)) << text;
        EXPECT_NE(err.find("object \"p"), std::string::npos) << err;
        EXPECT_NE(err.find(mention), std::string::npos) << err;
    }
    // The file named is the scene's, where the override is written.
    std::string err;
    EXPECT_FALSE(engine_.loadSceneFromJson(
        "x",
        R"({"objects": [{"id": "p", "prefab": "player", "overrides": {"camera": {"active": 1}}}]})",
        "scene.json", err));
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the message begins with the scene's file name.
    EXPECT_EQ(err.rfind("scene.json:", 0), 0u) << err;
}

// Components written on an instance are added to those of the prefab's root and do not replace
// them.
TEST_F(Prefabs, InstanceMayAddComponents) {
    loadOrFail(R"({"objects": [{"id": "p", "prefab": "player",
        "components": [{"type": "Plain", "value": 4}]}]})");
    GameObject* p = scene().findById("p");
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->getComponent<Plain>(), nullptr);
    EXPECT_EQ(p->getComponent<Plain>()->value, 4);
    EXPECT_NE(p->getComponent<Recorder>(), nullptr);
}

TEST_F(EngineTest, ColoursReadFromHexOrLists) {
    struct Case {
        const char* json;
        bool ok;
        Color c;
    };
    // Each pair of hex digits is divided by 255, so "80" gives 128 / 255, and alpha is 1 when left
    // out. "#-12345" and "# 12345" have the right length but hold a sign or a space, which common
    // number parsers would accept, so every character has to be a hex digit.
    const Case cases[] = {
        {R"("#ff8000")", true, {1, 128 / 255.0f, 0, 1}},
        {R"("#00ff0080")", true, {0, 1, 0, 128 / 255.0f}},
        {"[0.5, 0.25, 1]", true, {0.5f, 0.25f, 1, 1}},
        {"[2, 0, 0, -1]", true, {2, 0, 0, -1}},  // kept as written; drawing clamps
        {R"("#-12345")", false, {}},
        {R"("# 12345")", false, {}},
        {R"("#12345g")", false, {}},
        {R"("red")", false, {}},
        {"[1, 0]", false, {}},
    };
    for (const Case& c : cases) {
        std::string err;
        const bool ok = engine_.loadSceneFromJson(
            "c",
            std::string(R"({"objects": [{"id": "a", "components": [{"type": "Plain", "tint": )") +
                c.json + "}]}]}",
            "c.json", err);
        EXPECT_EQ(ok, c.ok) << c.json << " " << err;
        // A failed load leaves no object "a" to read from, so these cases end after the check on
        // the message.
        if (!ok) {
            EXPECT_NE(err.find("field \"tint\""), std::string::npos) << err;
            continue;
        }
        const Color got = scene().findById("a")->getComponent<Plain>()->tint;
        EXPECT_NEAR(got.r, c.c.r, 1e-6f) << c.json;
        EXPECT_NEAR(got.g, c.c.g, 1e-6f) << c.json;
        EXPECT_NEAR(got.b, c.c.b, 1e-6f) << c.json;
        EXPECT_NEAR(got.a, c.c.a, 1e-6f) << c.json;
    }
    // Clamping works on each channel separately, alpha included: 2 becomes 1, -1 and -3 become 0,
    // and 0.5 stays.
    EXPECT_EQ(Color(2, -1, 0.5f, -3).clamped(), vec4(1, 0, 0.5f, 0));
}

// Goes the other way from loading: each field's value is turned back into the form a scene file
// uses. The object refers to itself, so one object is enough to test both kinds of reference.
TEST_F(EngineTest, FieldTablesWriteWhatTheyRead) {
    loadOrFail(R"({"objects": [{"id": "a", "components": [
        {"type": "Recorder", "label": "x", "speed": 1.5, "count": 2, "target": "#a", "peer": "#a:Recorder"}]}]})");
    const ComponentType* t = engine_.registry().find("Recorder");
    Component& c = *scene().findById("a")->components()[0];
    EXPECT_EQ(t->field("label")->write(c), "x");
    EXPECT_EQ(t->field("speed")->write(c), 1.5);
    EXPECT_EQ(t->field("target")->write(c), "#a");
    // The first component of its type is written without an index, the same short form that was
    // read.
    EXPECT_EQ(t->field("peer")->write(c), "#a:Recorder");
    // The flag separates fields that point at other objects from plain values.
    EXPECT_TRUE(t->field("target")->reference);
    EXPECT_FALSE(t->field("speed")->reference);
    EXPECT_EQ(t->field("speed")->type, "float");
}

// Scenes read ahead (while a start makes its window) from a content folder of the test's own.
class SceneReadAhead : public EngineTest {
  protected:
    static EngineConfig config(const test::TempDir& d) {
        EngineConfig c;
        c.contentDir = d.path();
        return c;
    }
    SceneReadAhead() : EngineTest(config(dir_)) {}
    static inline test::TempDir dir_;

    void SetUp() override {
        EngineTest::SetUp();
        // The index maps scene names to files. "gone" is listed but its file is never written,
        // which gives a fault different from that of a name the index lacks.
        dir_.write("scenes/index.json", R"({"one": "one.json", "two": "two.json",
                                            "broken": "broken.json", "gone": "gone.json"})");
        dir_.write("scenes/one.json", R"({"objects": [{"id": "a"}]})");
        dir_.write("scenes/two.json", R"({"objects": [{"id": "b"}]})");
        dir_.write("scenes/broken.json", "{\"objects\": [\n{\"id\": }]}");
        std::string err;
        // The index is read only after it has been written, and the scenes can be loaded by name
        // from here on.
        ASSERT_TRUE(engine_.loadSceneIndex(err)) << err;
    }
    // The result and message of loading `name` after reading `ahead` early ("" for none).
    std::pair<bool, std::string> load(const std::string& ahead, const std::string& name) {
        // Reading ahead returns nothing to the test, so a fault in the file can only show in the
        // load that follows.
        if (!ahead.empty()) engine_.prefetchScene(ahead);
        std::string err;
        const bool ok = engine_.loadSceneNow(name, err);
        return {ok, err};
    }
};

// Guards against two mistakes: using what was read for another scene, and using the same early
// read twice.
TEST_F(SceneReadAhead, ALoadTakesWhatWasReadForItAndOnlyThat) {
    EXPECT_TRUE(load("one", "one").first);
    EXPECT_TRUE(scene().findById("a"));
    // Read ahead for another scene: the load reads its own.
    EXPECT_TRUE(load("one", "two").first);
    EXPECT_TRUE(scene().findById("b"));
    EXPECT_FALSE(scene().findById("a"));
    // Taken once: a later load of the same name reads the file as it is then.
    engine_.prefetchScene("one");
    EXPECT_TRUE(load("", "one").first);
    // The early read was used up by the load just before. If it were kept, the next load would
    // bring back "a" and the lookup of "c" would fail.
    dir_.write("scenes/one.json", R"({"objects": [{"id": "c"}]})");
    EXPECT_TRUE(load("", "one").first);
    EXPECT_TRUE(scene().findById("c"));
    dir_.write("scenes/one.json", R"({"objects": [{"id": "a"}]})");
}

TEST_F(SceneReadAhead, FaultsAreToldAsWithoutIt) {
    // Three separate faults: text that does not parse, a listed file that does not exist, and a
    // name that is not in the index.
    for (const char* name : {"broken", "gone", "nowhere"}) {
        // Loaded without reading ahead first, to have a result and message to compare against.
        const auto plain = load("", name);
        const auto ahead = load(name, name);
        EXPECT_FALSE(plain.first) << name;
        // Compares the result and the full message together, so reading ahead may not change even
        // the wording.
        EXPECT_EQ(ahead, plain) << name;
        EXPECT_EQ(engine_.sceneLoadError(), plain.second) << name;
    }
}

}  // namespace
}  // namespace nw
