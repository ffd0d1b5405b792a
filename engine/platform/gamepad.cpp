/*
 * Turns SDL's controller events into PadEvents for Input, and with a virtual controller turns
 * PadEvents back into SDL joystick state. Gamepads has to be started before handle sees controller
 * events; handle then opens and closes controllers as they come and go, since SDL reports buttons
 * and axes only for open ones. VirtualPad applies the opposite conversions of sign and range, so a
 * value sent through it comes out of handle nearly unchanged. Each class takes its own hold on
 * SDL's reference-counted controller subsystem and gives it back when destroyed.
 */
#include "engine/platform/gamepad.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace nw {

namespace {

float stickValue(Sint16 v) {
    // The raw range is lopsided: -32768 / 32767 is just below -1, which the clamp cuts off.
    return std::clamp(static_cast<float>(v) / 32767.0f, -1.0f, 1.0f);
}

// SDL's controller buttons and axes in the order of PadButton and PadAxis.
bool padButtonOf(Uint8 sdl, PadButton& out) {
    if (sdl >= static_cast<Uint8>(PadButton::Count)) return false;  // paddles, touchpad...
    // The cast below keeps SDL's number, so PadButton must list its buttons in SDL's order. The
    // assertion checks two of SDL's own values, not the order of PadButton.
    static_assert(SDL_CONTROLLER_BUTTON_A == 0 && SDL_CONTROLLER_BUTTON_DPAD_RIGHT == 14);
    out = static_cast<PadButton>(sdl);
    return true;
}
bool padAxisOf(Uint8 sdl, PadAxis& out) {
    if (sdl >= static_cast<Uint8>(PadAxis::Count)) return false;
    static_assert(SDL_CONTROLLER_AXIS_LEFTX == 0 && SDL_CONTROLLER_AXIS_TRIGGERRIGHT == 5);
    out = static_cast<PadAxis>(sdl);
    return true;
}

bool isYAxis(PadAxis a) {
    return a == PadAxis::LeftY || a == PadAxis::RightY;
}
bool isTriggerAxis(PadAxis a) {
    return a == PadAxis::LeftTrigger || a == PadAxis::RightTrigger;
}

}  // namespace

Gamepads::~Gamepads() {
    // Controllers are closed while the subsystem that owns them still runs.
    for (const Open& o : open_) SDL_GameControllerClose(o.controller);
    // Quitting without a start of our own would give back a hold that belongs to someone else,
    // such as a VirtualPad.
    if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool Gamepads::start(std::string& err) {
    // A second start takes no second hold, so the one quit in the destructor balances it.
    if (started_) return true;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        err = std::string("cannot start SDL's game controllers: ") + SDL_GetError();
        return false;
    }
    started_ = true;
    return true;
}

// True means the event was of a controller kind, even when nothing reached input, as with an
// unmapped button or a controller that did not open.
bool Gamepads::handle(const SDL_Event& e, Input& input) {
    switch (e.type) {
        case SDL_CONTROLLERDEVICEADDED: {
            // `which` is a device index here; the controller is known by its instance id
            // from now on. A controller already open (announced twice) is not counted again.
            const int instance = SDL_JoystickGetDeviceInstanceID(e.cdevice.which);
            if (std::any_of(open_.begin(), open_.end(),
                            [&](const Open& o) { return o.instance == instance; }))
                return true;
            SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which);
            // A controller that fails to open is not listed, so its removal finds no entry and
            // sends no Removed without an Added.
            if (!c) return true;
            open_.push_back(Open{instance, c});
            input.padEvent(PadEvent{PadEvent::Kind::Added});
            return true;
        }
        case SDL_CONTROLLERDEVICEREMOVED: {
            // On removal `which` is already the instance id, unlike on arrival.
            auto it = std::find_if(open_.begin(), open_.end(),
                                   [&](const Open& o) { return o.instance == e.cdevice.which; });
            if (it == open_.end()) return true;
            SDL_GameControllerClose(it->controller);
            open_.erase(it);
            input.padEvent(PadEvent{PadEvent::Kind::Removed});
            return true;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            PadEvent p{PadEvent::Kind::Button};
            if (padButtonOf(e.cbutton.button, p.button)) {
                p.down = e.type == SDL_CONTROLLERBUTTONDOWN;
                input.padEvent(p);
            }
            return true;
        }
        case SDL_CONTROLLERAXISMOTION: {
            PadEvent p{PadEvent::Kind::Axis};
            if (padAxisOf(e.caxis.axis, p.axis)) {
                p.value = stickValue(e.caxis.value);      // triggers come as 0..32767
                if (isYAxis(p.axis)) p.value = -p.value;  // SDL's y grows downward
                input.padEvent(p);
            }
            return true;
        }
        default:
            return false;
    }
}

// --- VirtualPad -------------------------------------------------------------------------

VirtualPad::~VirtualPad() {
    // The joystick goes first, as closing and detaching it need the subsystem running.
    detach();
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool VirtualPad::attach(std::string& err) {
    if (joystick_) return true;
    // A scripted controller drives the game whether or not its window has the focus.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (!subsystem_) {
        // The hold outlives detach, so plugging in again does not take another one.
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
            err = std::string("cannot start SDL's game controllers: ") + SDL_GetError();
            return false;
        }
        subsystem_ = true;
    }
    SDL_VirtualJoystickDesc d;
    // Zeroing leaves the callbacks and whatever else is not set below empty.
    SDL_zero(d);
    d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    // With SDL's full count of axes and buttons, apply can use the number of a PadAxis or
    // PadButton as the joystick's own index.
    d.naxes = SDL_CONTROLLER_AXIS_MAX;
    d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    d.name = "Nightwail virtual controller";
    const int index = SDL_JoystickAttachVirtualEx(&d);
    if (index < 0) {
        err = std::string("cannot attach a virtual controller: ") + SDL_GetError();
        return false;
    }
    joystick_ = SDL_JoystickOpen(index);
    if (!joystick_) {
        err = std::string("cannot open the virtual controller: ") + SDL_GetError();
        // Takes the device out again, so that a failed attach leaves none behind and can be
        // retried.
        SDL_JoystickDetachVirtual(index);
        return false;
    }
    instance_ = SDL_JoystickInstanceID(joystick_);
    // A trigger at rest reads the lowest raw value.
    SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_JOYSTICK_AXIS_MIN);
    // Left at raw 0, the middle of the range, a trigger would read as half pulled.
    SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, SDL_JOYSTICK_AXIS_MIN);
    return true;
}

void VirtualPad::detach() {
    // Makes a second detach harmless, such as the destructor's after an explicit one.
    if (!joystick_) return;
    SDL_JoystickClose(joystick_);
    joystick_ = nullptr;
    // Device indices shift as devices come and go; find ours by its instance id.
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_JoystickGetDeviceInstanceID(i) == instance_ && SDL_JoystickIsVirtual(i)) {
            // The loop ends here because detaching changes the device indices it walks over.
            SDL_JoystickDetachVirtual(i);
            break;
        }
    instance_ = -1;
}

void VirtualPad::apply(const PadEvent& e) {
    switch (e.kind) {
        case PadEvent::Kind::Added: {
            std::string err;
            // There is no caller to return the error to, so it is printed; buttons and axes that
            // follow find no joystick and are dropped.
            if (!attach(err)) std::fprintf(stderr, "nightwail: %s\n", err.c_str());
            break;
        }
        case PadEvent::Kind::Removed:
            detach();
            break;
        case PadEvent::Kind::Button:
            if (joystick_)
                SDL_JoystickSetVirtualButton(joystick_, static_cast<int>(e.button), e.down ? 1 : 0);
            break;
        case PadEvent::Kind::Axis: {
            if (!joystick_) break;
            float v = std::clamp(e.value, -1.0f, 1.0f);
            Sint16 raw;
            // A trigger at 0 gives -32768, at 0.5 gives -1 and at 1 gives 32767; negative values
            // count as released.
            if (isTriggerAxis(e.axis)) {
                // The whole raw range maps onto the trigger's travel.
                raw = static_cast<Sint16>(
                    std::lround(-32768.0f + std::clamp(v, 0.0f, 1.0f) * 65535.0f));
            } else {
                // Undoes the flip in handle: a stick fully up is 1 here, goes out as -32767 and is
                // read back as 1.
                if (isYAxis(e.axis)) v = -v;
                raw = static_cast<Sint16>(std::lround(v * 32767.0f));
            }
            SDL_JoystickSetVirtualAxis(joystick_, static_cast<int>(e.axis), raw);
            break;
        }
    }
}

}  // namespace nw
