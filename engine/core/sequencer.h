#pragma once
#include <vector>

#include "engine/core/sequence.h"

namespace nw {

class GameObject;

// Runs the timed sequences of the loaded scene. Owned by the engine.
class Sequencer {
  public:
    Sequencer() = default;
    ~Sequencer() { clear(); }
    Sequencer(const Sequencer&) = delete;
    Sequencer& operator=(const Sequencer&) = delete;

    // Runs the sequence up to its first wait and keeps it if it has not finished.
    void start(Sequence seq, GameObject* owner, const char* name);
    // Frame step 4: resumes every sequence whose wait has ended at this game time and frame.
    void resume(double gameTime, unsigned long long frame);
    // Stops the sequences of this object (deactivated or destroyed); they never resume.
    void stopOwnedBy(const GameObject* owner);
    // Ends every sequence (scene load).
    void clear();

    std::size_t running() const;
    double now() const { return time_; }
    unsigned long long frame() const { return frame_; }
    // Called by the engine at the start of each frame, before any hook runs.
    void setClock(double gameTime, unsigned long long frame) {
        time_ = gameTime;
        frame_ = frame;
    }

  private:
    struct Entry {
        Sequence::Handle handle;
        const GameObject* owner;
        const char* name;
        bool stopped;
    };
    void compact();

    std::vector<Entry> entries_;
    double time_ = 0;
    unsigned long long frame_ = 0;
    int resuming_ = 0;     // > 0 while a resume pass runs
    double lastPass_ = 0;  // game time of the previous resume pass
};

}  // namespace nw
