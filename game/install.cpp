/*
 * Connects the game to the engine it is given, in two separate steps. One installs the engine's
 * facilities; the other fills the engine's component registry and binds the gamepad to its input.
 * Neither keeps state of its own: the result lives in the engine.
 */
#include "game/install.h"

#include "engine/anim/animation.h"
#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/nav/navigation.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "engine/ui/ui.h"
#include "game/flow/register.h"
#include "game/flow/register_screens_extra.h"
#include "game/items/register.h"
#include "game/player/pad_bindings.h"
#include "game/player/register.h"
#include "game/presentation/register.h"
#include "game/threats/register.h"
#include "game/threats/register_clown.h"
#include "game/world/register.h"
#include "game/world/register_chapter2.h"
#include "game/world/register_zones.h"

namespace nw {

void installFacilities(Engine& engine, bool silentAudio) {
    installPhysics(engine);
    installNavigation(engine);
    installRender(engine);
    installUi(engine);
    installAudio(engine, silentAudio);
    installAnimation(engine);
}

void installGame(Engine& engine) {
    // Held by reference, so the calls below add their types to the engine's own registry. A
    // component type that none of them registers cannot be named in a scene file.
    ComponentRegistry& r = engine.registry();
    registerPresentationComponents(r);
    registerPlayerComponents(r);
    registerItemComponents(r);
    registerWorldComponents(r);
    registerThreatComponents(r);
    registerFlowComponents(r);
    registerChapterEndComponents(r);
    registerZoneComponents(r);
    registerMapAndCutsceneComponents(r);
    registerChapterTwoComponents(r);
    registerClownComponents(r);
    bindGamepad(engine.input());
}

}  // namespace nw
