#pragma once
// Game controllers through SDL's game-controller database: any controller SDL knows is
// opened when it is plugged in and closed when it goes, and what it does reaches Input as
// PadEvents (sticks from -1 to 1 with y up, triggers from 0 to 1). Several controllers read
// as one pad.
#include <string>
#include <vector>

#include "engine/core/input.h"

union SDL_Event;
struct _SDL_GameController;
struct _SDL_Joystick;

namespace nw {

class Gamepads {
  public:
    Gamepads() = default;
    ~Gamepads();
    Gamepads(const Gamepads&) = delete;
    Gamepads& operator=(const Gamepads&) = delete;

    // Starts SDL's controller subsystem; false with the reason when it cannot (the game
    // then plays without controllers). Controllers already plugged in arrive as events.
    bool start(std::string& err);
    // One SDL event: true when it was a controller's (then fed into input).
    bool handle(const SDL_Event& e, Input& input);
    int count() const { return static_cast<int>(open_.size()); }

  private:
    struct Open {
        int instance;
        _SDL_GameController* controller;
    };
    std::vector<Open> open_;
    bool started_ = false;
};

// An SDL virtual controller: what is done to it comes back through SDL's event queue like a
// real controller's, so it drives the whole path from SDL to the game (tests, and input
// scripts played in a window).
class VirtualPad {
  public:
    VirtualPad() = default;
    ~VirtualPad();
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    bool attach(std::string& err);  // plugs it in
    void detach();                  // pulls it out
    bool attached() const { return joystick_ != nullptr; }
    // Added attaches, Removed detaches, buttons and axes set its state (seen by SDL on its
    // next event poll).
    void apply(const PadEvent& e);

  private:
    _SDL_Joystick* joystick_ = nullptr;
    int instance_ = -1;
    bool subsystem_ = false;
};

}  // namespace nw
