#pragma once

namespace nw {

// Game time. The frame time is the real time since the last frame, capped at 1/3 s, times
// the time scale; headless runs use a fixed frame time instead of real time.
struct Time {
    static constexpr float kFixedStep = 0.02f;  // seconds of scaled time per fixed step
    static constexpr float kMaxFrame = 1.0f / 3.0f;

    float deltaTime = 0;          // scaled frame time, seconds
    float unscaledDeltaTime = 0;  // capped real (or fixed) frame time
    float timeScale = 1;          // 0 stops the game: no fixed steps, positive waits stand
    double time = 0;              // scaled game seconds since the scene loaded
    double unscaledTime = 0;      // seconds since the run started
    double fixedAccumulator = 0;
    unsigned long long frameCount = 0;
    int targetFrameRate = 0;  // frames a second; a cap only while vsync is off; 0: none

    float fixedDeltaTime() const { return kFixedStep; }
    // The game is stopped (a time scale of 0: the pause): frames go on, game time does not.
    bool stopped() const { return timeScale == 0; }
};

}  // namespace nw
