/*
 * Gives each carried item its own field table, hand pose, physics handling and extra steps on top
 * of the take, hold and drop cycle in CarriedItem. When the camera enters an item's trigger, the
 * base class calls busy(), which reads takeDrop on the other items of the same chapter. TakeBolt
 * and DropBolt run the hooks in a fixed order, and update() holds or releases the item on each
 * frame. Through the hooks the bolt informs the chain and the crowbar informs the boards, while
 * the stone breaks the grate from its trigger hook.
 */
#include "game/items/podbor.h"

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/physics/physics.h"
#include "engine/ui/ui.h"
#include "game/items/cepo4ka.h"
#include "game/world/Doski.h"
#include "game/world/Doski1.h"
#include "game/world/Doski2.h"
#include "game/world/verevka.h"

namespace nw {

// Core fields shared by every member's table, by name; each describe() interleaves them
// with the member's own in the member's documented order.
#define NW_ITEM_FIELD(T, name) t.field(#name, &T::name)
// The macros expect a parameter named t and leave the last semicolon to the caller. This one
// expands to several statements, so it must not be the body of an if without braces. A field is
// named by the member's exact spelling: NW_ITEM_FIELD(podborKey, take) gives t.field("take",
// &podborKey::take), so renaming a member renames its field as well.
#define NW_ITEM_HEAD(T)                  \
    NW_ITEM_FIELD(T, player).required(); \
    NW_ITEM_FIELD(T, take).required();   \
    NW_ITEM_FIELD(T, drop).required();   \
    NW_ITEM_FIELD(T, takeDrop);          \
    NW_ITEM_FIELD(T, dropAudio).required()
#define NW_ITEM_TAIL(T)             \
    NW_ITEM_FIELD(T, e).required(); \
    NW_ITEM_FIELD(T, sitPC);        \
    NW_ITEM_FIELD(T, sound)
// The operation names are the same for every item, so take and drop buttons are bound alike; what
// differs between items sits in the hooks.
#define NW_ITEM_OPS(T)                     \
    t.operation("TakeBolt", &T::TakeBolt); \
    t.operation("DropBolt", &T::DropBolt)
#define NW_ITEM_REF(T, name) NW_ITEM_FIELD(T, name).required()
// An item of the chapter group; left empty when that item is not in the level.
#define NW_ITEM_GROUP(T, name) NW_ITEM_FIELD(T, name)

// --- Door key ------------------------------------------------------------------------
podborKey::podborKey() : CarriedItem(ItemHandling::A, vec3(202, -65, -75)) {}
void podborKey::describe(FieldTable<podborKey>& t) {
    NW_ITEM_HEAD(podborKey);
    NW_ITEM_GROUP(podborKey, bolt);
    NW_ITEM_GROUP(podborKey, stone);
    NW_ITEM_GROUP(podborKey, electro);
    NW_ITEM_GROUP(podborKey, Canistra);
    NW_ITEM_GROUP(podborKey, Autokey);
    NW_ITEM_GROUP(podborKey, Mont);
    NW_ITEM_REF(podborKey, zanyato);
    NW_ITEM_TAIL(podborKey);
    NW_ITEM_OPS(podborKey);
}
// Asked only when the camera enters the trigger, so if another item is dropped while the player
// stands here, this one is not offered until the next entry. An empty reference counts as not
// held, silently; an object without the expected component also counts as not held, but logs a
// warning. The test stops at the first held item: with the bolt in the hand, the other five are
// not looked at.
bool podborKey::busy() const {
    // The string does not choose the object. It goes into the warning's text and its once-only
    // key, so it has to be kept equal to the field name by hand.
    return held<podborBolt>(bolt, "bolt") || held<podborStone>(stone, "stone") ||
           held<podborElectro>(electro, "electro") || held<podborCanistra>(Canistra, "Canistra") ||
           held<podborAutokey>(Autokey, "Autokey") || held<podborMont>(Mont, "Mont");
}

// --- Car key -------------------------------------------------------------------------
podborAutokey::podborAutokey() : CarriedItem(ItemHandling::B, vec3(55, 135, 115)) {}
void podborAutokey::describe(FieldTable<podborAutokey>& t) {
    NW_ITEM_HEAD(podborAutokey);
    NW_ITEM_GROUP(podborAutokey, key);
    NW_ITEM_GROUP(podborAutokey, stone);
    NW_ITEM_GROUP(podborAutokey, electro);
    NW_ITEM_GROUP(podborAutokey, Canistra);
    NW_ITEM_GROUP(podborAutokey, bolt);
    NW_ITEM_GROUP(podborAutokey, Mont);
    NW_ITEM_REF(podborAutokey, zanyato);
    NW_ITEM_TAIL(podborAutokey);
    NW_ITEM_OPS(podborAutokey);
}
// The seven items of this chapter each test the other six, so a further item needs a field and a
// held() test in all of them.
bool podborAutokey::busy() const {
    return held<podborKey>(key, "key") || held<podborStone>(stone, "stone") ||
           held<podborElectro>(electro, "electro") || held<podborCanistra>(Canistra, "Canistra") ||
           held<podborBolt>(bolt, "bolt") || held<podborMont>(Mont, "Mont");
}
// This rotation lasts only until the next update, where hold() applies the hand pose.
void podborAutokey::takeFirst() {
    setWorldEuler(vec3(0, 0, 0));
}
// Under handling B, update() sets the kinematic flag to !comod on each frame. Clearing comod
// therefore keeps the body kinematic for as long as the key is carried.
void podborAutokey::takeAfterHide() {
    comod = false;
}
// Replaces the base step, which would make the body kinematic. Without comod = true the next
// update would freeze the body again and the throw impulse would not move it. The detach belongs
// here because release() does not detach an item under handling B.
void podborAutokey::dropRelease() {
    comod = true;
    if (rig) rig->setKinematic(false);
    detachKeepingWorld();
}

// --- Bolt ----------------------------------------------------------------------------
podborBolt::podborBolt() : CarriedItem(ItemHandling::A, vec3(-44, -63, -138)) {}
void podborBolt::describe(FieldTable<podborBolt>& t) {
    NW_ITEM_HEAD(podborBolt);
    NW_ITEM_GROUP(podborBolt, key);
    NW_ITEM_GROUP(podborBolt, stone);
    NW_ITEM_GROUP(podborBolt, electro);
    NW_ITEM_GROUP(podborBolt, Canistra);
    NW_ITEM_GROUP(podborBolt, Autokey);
    NW_ITEM_GROUP(podborBolt, Mont);
    NW_ITEM_REF(podborBolt, zanyato);
    NW_ITEM_REF(podborBolt, cepo4ka);
    NW_ITEM_TAIL(podborBolt);
    NW_ITEM_OPS(podborBolt);
}
bool podborBolt::busy() const {
    return held<podborKey>(key, "key") || held<podborStone>(stone, "stone") ||
           held<podborElectro>(electro, "electro") || held<podborCanistra>(Canistra, "Canistra") ||
           held<podborAutokey>(Autokey, "Autokey") || held<podborMont>(Mont, "Mont");
}
void podborBolt::takeFirst() {
    // The nw:: prefix is needed because the field cepo4ka hides the class of the same name here.
    // The flag is set during the take itself, so a camera entry into the chain's trigger after
    // that finds it already true.
    if (auto* c = cepo4ka ? cepo4ka->getComponent<nw::cepo4ka>() : nullptr) c->bolt = true;
}
// Clears the flag before the rest of the drop runs, so walking into the chain after a drop no
// longer opens it.
void podborBolt::dropFirst() {
    if (auto* c = cepo4ka ? cepo4ka->getComponent<nw::cepo4ka>() : nullptr) c->bolt = false;
}

// --- Fuel canister -------------------------------------------------------------------
podborCanistra::podborCanistra() : CarriedItem(ItemHandling::A, vec3(18, 229, 11)) {}
void podborCanistra::describe(FieldTable<podborCanistra>& t) {
    // Written out instead of using NW_ITEM_HEAD because PlayerReal stands between player and take;
    // unlike its neighbours it is not required.
    NW_ITEM_FIELD(podborCanistra, player).required();
    NW_ITEM_FIELD(podborCanistra, PlayerReal);
    NW_ITEM_FIELD(podborCanistra, take).required();
    NW_ITEM_FIELD(podborCanistra, drop).required();
    NW_ITEM_FIELD(podborCanistra, takeDrop);
    NW_ITEM_FIELD(podborCanistra, dropAudio).required();
    NW_ITEM_GROUP(podborCanistra, key);
    NW_ITEM_GROUP(podborCanistra, stone);
    NW_ITEM_GROUP(podborCanistra, bolt);
    NW_ITEM_GROUP(podborCanistra, electro);
    NW_ITEM_GROUP(podborCanistra, Autokey);
    NW_ITEM_GROUP(podborCanistra, Mont);
    NW_ITEM_REF(podborCanistra, zanyato);
    NW_ITEM_TAIL(podborCanistra);
    NW_ITEM_OPS(podborCanistra);
}
bool podborCanistra::busy() const {
    return held<podborKey>(key, "key") || held<podborStone>(stone, "stone") ||
           held<podborBolt>(bolt, "bolt") || held<podborElectro>(electro, "electro") ||
           held<podborAutokey>(Autokey, "Autokey") || held<podborMont>(Mont, "Mont");
}
// The scale is set outright, not multiplied, so taking the canister twice gives 0.05 both times
// and not 0.0025.
void podborCanistra::takeFirst() {
    setLocalScale(0.05f);
}
// Runs while the canister is still a child of the hand point; under handling A the detach follows
// in release(), on the next update that finds takeDrop false.
void podborCanistra::dropFirst() {
    setLocalScale(1.0f);
}
// The base class calls this for every collider that enters, after its own camera check. Here it
// only writes a debug line and changes no state.
void podborCanistra::enterExtra(Collider& other) {
    if (other.gameObject().compareTag("tirrain")) engine().log().debug("сыы");
}

// --- Electrical part -----------------------------------------------------------------
podborElectro::podborElectro() : CarriedItem(ItemHandling::A, vec3(10, -106, 17)) {}
void podborElectro::describe(FieldTable<podborElectro>& t) {
    NW_ITEM_HEAD(podborElectro);
    NW_ITEM_GROUP(podborElectro, key);
    NW_ITEM_GROUP(podborElectro, stone);
    NW_ITEM_GROUP(podborElectro, bolt);
    NW_ITEM_GROUP(podborElectro, Canistra);
    NW_ITEM_GROUP(podborElectro, Autokey);
    NW_ITEM_GROUP(podborElectro, Mont);
    NW_ITEM_REF(podborElectro, zanyato);
    NW_ITEM_TAIL(podborElectro);
    NW_ITEM_OPS(podborElectro);
}
bool podborElectro::busy() const {
    return held<podborKey>(key, "key") || held<podborStone>(stone, "stone") ||
           held<podborBolt>(bolt, "bolt") || held<podborCanistra>(Canistra, "Canistra") ||
           held<podborAutokey>(Autokey, "Autokey") || held<podborMont>(Mont, "Mont");
}
// As with the car key, a passing rotation that the hand pose replaces on the next update.
void podborElectro::takeFirst() {
    setWorldEuler(vec3(0, 90, 0));
}

// --- Crowbar -------------------------------------------------------------------------
podborMont::podborMont() : CarriedItem(ItemHandling::A, vec3(-2.897f, 162, 12.788f)) {}
void podborMont::describe(FieldTable<podborMont>& t) {
    NW_ITEM_HEAD(podborMont);
    NW_ITEM_GROUP(podborMont, key);
    NW_ITEM_GROUP(podborMont, stone);
    NW_ITEM_GROUP(podborMont, electro);
    NW_ITEM_GROUP(podborMont, Canistra);
    NW_ITEM_GROUP(podborMont, Autokey);
    NW_ITEM_GROUP(podborMont, bolt);
    NW_ITEM_REF(podborMont, zanyato);
    NW_ITEM_REF(podborMont, doska);
    NW_ITEM_REF(podborMont, doska1);
    NW_ITEM_REF(podborMont, doska2);
    NW_ITEM_TAIL(podborMont);
    NW_ITEM_OPS(podborMont);
}
bool podborMont::busy() const {
    return held<podborKey>(key, "key") || held<podborStone>(stone, "stone") ||
           held<podborElectro>(electro, "electro") || held<podborCanistra>(Canistra, "Canistra") ||
           held<podborAutokey>(Autokey, "Autokey") || held<podborBolt>(bolt, "bolt");
}
// The three boards carry three different component types, so each needs its own lookup. A missing
// object or component is skipped without a warning, and the remaining boards are still marked.
void podborMont::markBoards(bool on) {
    if (auto* d = doska ? doska->getComponent<Doski>() : nullptr) d->Montbool = on;
    if (auto* d = doska1 ? doska1->getComponent<Doski1>() : nullptr) d->Montbool = on;
    if (auto* d = doska2 ? doska2->getComponent<Doski2>() : nullptr) d->Montbool = on;
}
void podborMont::takeFirst() {
    setLocalScale(0.15f);
}
// Runs inside TakeBolt, after takeDrop has been set, so the boards and the item agree by the time
// the take returns.
void podborMont::takeAfterReset() {
    markBoards(true);
}
// The scale goes from 0.15 in the hand to 2.0 on the drop; both are fixed values, so a different
// authored scale is lost at the first take.
void podborMont::dropFirst() {
    setLocalScale(2.0f);
}
// Keeps the base step, which holds the body kinematic until release() makes it dynamic on the next
// update, and adds the boards' reset to it.
void podborMont::dropRelease() {
    CarriedItem::dropRelease();
    markBoards(false);
}

// --- Stone ---------------------------------------------------------------------------
podborStone::podborStone() : CarriedItem(ItemHandling::A, std::nullopt) {}
void podborStone::describe(FieldTable<podborStone>& t) {
    // The shared head is written out here too, since playerReal comes second in this table.
    NW_ITEM_FIELD(podborStone, player).required();
    NW_ITEM_REF(podborStone, playerReal);
    NW_ITEM_FIELD(podborStone, take).required();
    NW_ITEM_FIELD(podborStone, drop).required();
    NW_ITEM_FIELD(podborStone, takeDrop);
    NW_ITEM_FIELD(podborStone, dropAudio).required();
    NW_ITEM_GROUP(podborStone, key);
    NW_ITEM_GROUP(podborStone, bolt);
    NW_ITEM_GROUP(podborStone, electro);
    NW_ITEM_GROUP(podborStone, Canistra);
    NW_ITEM_GROUP(podborStone, Autokey);
    NW_ITEM_GROUP(podborStone, Mont);
    NW_ITEM_REF(podborStone, zanyato);
    NW_ITEM_REF(podborStone, resh);
    NW_ITEM_REF(podborStone, resh1);
    NW_ITEM_REF(podborStone, resh2);
    NW_ITEM_REF(podborStone, resh3);
    NW_ITEM_REF(podborStone, crash);
    NW_ITEM_REF(podborStone, reshCol);
    NW_ITEM_REF(podborStone, reshCol1);
    NW_ITEM_REF(podborStone, reshCol2);
    NW_ITEM_REF(podborStone, reshCol3);
    NW_ITEM_TAIL(podborStone);
    NW_ITEM_OPS(podborStone);
}
void podborStone::onCreate() {
    // The base call fetches the stone's body, collider and audio source; without it rig would stay
    // null and every physics step of the cycle would be skipped.
    CarriedItem::onCreate();
    // The bars stay kinematic, and so in place, until enterExtra() frees them.
    for (Rigidbody* bar : {resh, resh1, resh2, resh3})
        if (bar) bar->setKinematic(true);
}
bool podborStone::busy() const {
    return held<podborKey>(key, "key") || held<podborBolt>(bolt, "bolt") ||
           held<podborElectro>(electro, "electro") || held<podborCanistra>(Canistra, "Canistra") ||
           held<podborAutokey>(Autokey, "Autokey") || held<podborMont>(Mont, "Mont");
}
// A null take button counts as hidden, so in that case the tag alone decides.
void podborStone::enterExtra(Collider& other) {
    // The grate breaks when the thrown stone (take button hidden) hits it; each such entry
    // breaks it again (intended).
    if (!other.gameObject().compareTag("Reshotka") || (take && take->enabled())) return;
    if (crash) crash->play();
    // No longer kinematic, the bars now move under physics.
    for (Rigidbody* bar : {resh, resh1, resh2, resh3})
        if (bar) bar->setKinematic(false);
    PhysicsSystem* physics = physicsOf(engine());
    // Leaving here still lets the bars fall, but they go on colliding with the player.
    if (!physics || !playerReal) return;
    // Only the pairs of playerReal and a bar are ignored, so loose bars do not block the player
    // yet still collide with everything else.
    for (Collider* c : {reshCol, reshCol1, reshCol2, reshCol3})
        if (c) physics->ignoreCollision(*playerReal, *c, true);
}

// --- Chapter-two canister ------------------------------------------------------------
podborCanistra2::podborCanistra2() : CarriedItem(ItemHandling::A, vec3(18, 229, 11)) {}
void podborCanistra2::describe(FieldTable<podborCanistra2>& t) {
    NW_ITEM_HEAD(podborCanistra2);
    NW_ITEM_GROUP(podborCanistra2, Lopata);
    NW_ITEM_GROUP(podborCanistra2, Key2);
    NW_ITEM_GROUP(podborCanistra2, Secator);
    NW_ITEM_GROUP(podborCanistra2, Kran);
    NW_ITEM_REF(podborCanistra2, zanyato);
    NW_ITEM_TAIL(podborCanistra2);
    NW_ITEM_OPS(podborCanistra2);
}
// The five items of this chapter test only one another, four each. The type passed to held() must
// be the chapter-two class: held<podborCanistra>() on this canister's object would find no
// component, log a warning and report it as not in the hand.
bool podborCanistra2::busy() const {
    return held<podborLopata>(Lopata, "Lopata") || held<podborKey2>(Key2, "Key2") ||
           held<podborSecator>(Secator, "Secator") || held<podborKran>(Kran, "Kran");
}
// Uses the same two scales as the chapter-one canister, 0.05 at the take and 1.0 at the drop, so a
// change to one pair has to be repeated in the other to keep them equal.
void podborCanistra2::takeFirst() {
    setLocalScale(0.05f);
}
void podborCanistra2::dropFirst() {
    setLocalScale(1.0f);
}
void podborCanistra2::enterExtra(Collider& other) {
    if (other.gameObject().compareTag("tirrain")) engine().log().debug("сыы");
}

// --- Chapter-two key -----------------------------------------------------------------
podborKey2::podborKey2() : CarriedItem(ItemHandling::C, vec3(202, -65, -75)) {}
void podborKey2::describe(FieldTable<podborKey2>& t) {
    NW_ITEM_HEAD(podborKey2);
    NW_ITEM_GROUP(podborKey2, Secator);
    NW_ITEM_GROUP(podborKey2, Kran);
    NW_ITEM_GROUP(podborKey2, Lopata);
    NW_ITEM_GROUP(podborKey2, Canistra);
    NW_ITEM_REF(podborKey2, zanyato);
    NW_ITEM_TAIL(podborKey2);
    NW_ITEM_REF(podborKey2, verevka);
    NW_ITEM_OPS(podborKey2);
}
// The field Canistra has the same name as in the chapter-one items, but here it is read as a
// podborCanistra2.
bool podborKey2::busy() const {
    return held<podborKran>(Kran, "Kran") || held<podborSecator>(Secator, "Secator") ||
           held<podborLopata>(Lopata, "Lopata") || held<podborCanistra2>(Canistra, "Canistra");
}
// The base class asks this only after busy() has returned false. StartKey is read at the moment
// the camera enters, so a player already standing in the trigger when it turns true has to leave
// and come back to be offered the key.
bool podborKey2::offered() const {
    // The field verevka hides the class name, hence nw:: in the lookup.
    const auto* rope = verevka ? verevka->getComponent<nw::verevka>() : nullptr;
    if (!rope)
        engine().log().warnOnce("item-ref:" + gameObject().name() + ":verevka",
                                "podborKey2 \"" + gameObject().name() +
                                    "\": `verevka` carries no rope; the key is never offered");
    // The null test comes first, so a missing rope gives false and is never dereferenced.
    return rope && rope->StartKey;
}
// Handling C does not make the body kinematic in the hand, so gravity is turned off instead;
// otherwise it would pull a dynamic body down while hold() moves it to the hand point.
void podborKey2::takeAfterReset() {
    comod = false;
    if (rig) rig->setUseGravity(false);
}
// The base call makes the body kinematic and the lines below undo that, so the key leaves the hand
// dynamic and with its gravity back. Under handling C no later update corrects the kinematic flag
// or the parent, so both must be right when this returns.
void podborKey2::dropRelease() {
    CarriedItem::dropRelease();
    comod = true;
    detachKeepingWorld();
    if (rig) {
        rig->setKinematic(false);
        rig->setUseGravity(true);
    }
}

// --- Crank ---------------------------------------------------------------------------
podborKran::podborKran() : CarriedItem(ItemHandling::B, vec3(-2.859f, -297.89f, -105.969f)) {}
void podborKran::describe(FieldTable<podborKran>& t) {
    NW_ITEM_HEAD(podborKran);
    NW_ITEM_GROUP(podborKran, lopata);
    NW_ITEM_GROUP(podborKran, Secator);
    NW_ITEM_GROUP(podborKran, key);
    NW_ITEM_GROUP(podborKran, Canistra);
    NW_ITEM_REF(podborKran, zanyato);
    NW_ITEM_TAIL(podborKran);
    NW_ITEM_FIELD(podborKran, takeKran);
    NW_ITEM_OPS(podborKran);
}
// The field key refers to the chapter-two key here, so it is looked up as podborKey2 and not
// podborKey.
bool podborKran::busy() const {
    return held<podborLopata>(lopata, "lopata") || held<podborSecator>(Secator, "Secator") ||
           held<podborKey2>(key, "key") || held<podborCanistra2>(Canistra, "Canistra");
}
void podborKran::takeFirst() {
    setWorldEuler(vec3(0, 0, 0));
}
// Until the first drop comod is false anyway, which keeps the crank fixed where it was placed;
// from then on this line is what makes it kinematic again.
void podborKran::takeAfterHide() {
    comod = false;
}
// takeKran turns true within the take call itself, whereas sitPC follows a frame later from the
// sequence started just before.
void podborKran::takeLast() {
    takeKran = true;
}
// The body is made dynamic at once instead of at the next update, where the same value follows
// from comod.
void podborKran::dropRelease() {
    comod = true;
    if (rig) rig->setKinematic(false);
    detachKeepingWorld();
}
// The last hook of the drop: takeDrop is already false and the crank already detached when
// takeKran is cleared.
void podborKran::dropLast() {
    takeKran = false;
}

// --- Shovel --------------------------------------------------------------------------
podborLopata::podborLopata() : CarriedItem(ItemHandling::A, vec3(-67.554f, 238.73f, 156.591f)) {}
void podborLopata::describe(FieldTable<podborLopata>& t) {
    NW_ITEM_HEAD(podborLopata);
    NW_ITEM_GROUP(podborLopata, kran);
    NW_ITEM_GROUP(podborLopata, Secator);
    NW_ITEM_GROUP(podborLopata, key);
    NW_ITEM_GROUP(podborLopata, Canistra);
    NW_ITEM_REF(podborLopata, zanyato);
    NW_ITEM_TAIL(podborLopata);
    NW_ITEM_OPS(podborLopata);
}
bool podborLopata::busy() const {
    return held<podborKran>(kran, "kran") || held<podborSecator>(Secator, "Secator") ||
           held<podborKey2>(key, "key") || held<podborCanistra2>(Canistra, "Canistra");
}
// The shovel goes from 0.8 in the hand to 20 on the drop, a factor of 25, so the two values have
// to be tuned as a pair.
void podborLopata::takeFirst() {
    setLocalScale(0.8f);
}
// Runs before takeDrop is cleared, so the size changes first and the release follows.
void podborLopata::dropFirst() {
    setLocalScale(20.0f);
}

// --- Pruning shears ------------------------------------------------------------------
podborSecator::podborSecator() : CarriedItem(ItemHandling::B, vec3(47.915f, -135.946f, 36.899f)) {}
void podborSecator::describe(FieldTable<podborSecator>& t) {
    NW_ITEM_HEAD(podborSecator);
    NW_ITEM_GROUP(podborSecator, lopata);
    NW_ITEM_GROUP(podborSecator, Kran);
    NW_ITEM_GROUP(podborSecator, key);
    NW_ITEM_GROUP(podborSecator, Canistra);
    NW_ITEM_REF(podborSecator, zanyato);
    NW_ITEM_TAIL(podborSecator);
    NW_ITEM_FIELD(podborSecator, takeKran);
    NW_ITEM_OPS(podborSecator);
}
bool podborSecator::busy() const {
    return held<podborLopata>(lopata, "lopata") || held<podborKran>(Kran, "Kran") ||
           held<podborKey2>(key, "key") || held<podborCanistra2>(Canistra, "Canistra");
}
// hold() sets the carrying pose afterwards, so this zero is not the angle seen in the hand.
void podborSecator::takeFirst() {
    setWorldEuler(vec3(0, 0, 0));
}
// Pairs with dropRelease(): this clears comod and the drop sets it, and update() turns that one
// flag into the kinematic state on each frame.
void podborSecator::takeAfterHide() {
    comod = false;
}
void podborSecator::takeLast() {
    takeKran = true;
}
// Follows the crank's order and does not call the base step. Left attached, the shears would keep
// following the hand point after the drop, as handling B detaches nowhere else.
void podborSecator::dropRelease() {
    comod = true;
    if (rig) rig->setKinematic(false);
    detachKeepingWorld();
}
// Undoes takeLast(), so after a complete take and drop the flag is false again.
void podborSecator::dropLast() {
    takeKran = false;
}

}  // namespace nw
